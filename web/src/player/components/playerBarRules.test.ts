import { barProgress, songMetaLine } from "./playerBarRules";

describe("barProgress", () => {
  it.each([
    { name: "halfway through a known length", time: 60, duration: 120, want: { shownDuration: 120, position: 60, percent: 50 } },
    { name: "unknown length shows the time and an empty slider", time: 42, duration: 0, want: { shownDuration: 0, position: 42, percent: 0 } },
    { name: "a negative length counts as unknown", time: 5, duration: -1, want: { shownDuration: 0, position: 5, percent: 0 } },
    { name: "a time past the end stops at the end", time: 130, duration: 120, want: { shownDuration: 120, position: 120, percent: 100 } },
    { name: "at the start", time: 0, duration: 200, want: { shownDuration: 200, position: 0, percent: 0 } },
  ])("$name", ({ time, duration, want }) => {
    expect(barProgress(time, duration)).toEqual(want);
  });
});

describe("songMetaLine", () => {
  const withSinger = { id: 1, singerId: 7, singerName: "林乔" };
  it.each([
    { name: "a notice wins over the song", notice: "已下载", song: withSinger, want: "notice" },
    { name: "a notice shows without a song", notice: "下载失败", song: null, want: "notice" },
    { name: "no song shows the hint", notice: "", song: null, want: "hint" },
    { name: "a singer with id and name is a link", notice: "", song: withSinger, want: "singerLink" },
    { name: "singer id 0 still links", notice: "", song: { id: 1, singerId: 0, singerName: "群星" }, want: "singerLink" },
    { name: "a name without an id is text", notice: "", song: { id: "/music/a.flac", singerName: "林乔" }, want: "singer" },
    { name: "an id without a name is text", notice: "", song: { id: 1, singerId: 7, singerName: "" }, want: "singer" },
  ])("$name", ({ notice, song, want }) => {
    expect(songMetaLine(notice, song)).toBe(want);
  });
});
