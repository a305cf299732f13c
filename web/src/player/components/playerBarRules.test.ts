import { barProgress, filledPixel, songMetaLine } from "./playerBarRules";

describe("barProgress", () => {
  it.each([
    { name: "halfway through a known length", time: 60, duration: 120, want: { shownDuration: 120, position: 60, percent: 50 } },
    {
      name: "unknown length shows the time and an empty slider",
      time: 42,
      duration: 0,
      want: { shownDuration: 0, position: 42, percent: 0 },
    },
    { name: "a negative length counts as unknown", time: 5, duration: -1, want: { shownDuration: 0, position: 5, percent: 0 } },
    { name: "a time past the end stops at the end", time: 130, duration: 120, want: { shownDuration: 120, position: 120, percent: 100 } },
    { name: "at the start", time: 0, duration: 200, want: { shownDuration: 200, position: 0, percent: 0 } },
  ])("$name", ({ time, duration, want }) => {
    expect(barProgress(time, duration)).toEqual(want);
  });
});

describe("filledPixel", () => {
  it.each([
    { name: "half of a 400 px slider", percent: 50, width: 400, ratio: 1, want: 200 },
    { name: "device pixels on a doubled screen", percent: 50, width: 400, ratio: 2, want: 400 },
    { name: "a move under half a pixel draws the same pixel", percent: 50.1, width: 400, ratio: 1, want: 200 },
    { name: "a move past half a pixel draws the next", percent: 50.13, width: 400, ratio: 1, want: 201 },
    { name: "past the end stays at the end", percent: 120, width: 400, ratio: 1, want: 400 },
    { name: "below the start stays at the start", percent: -5, width: 400, ratio: 1, want: 0 },
    { name: "a slider not laid out yet has no pixels", percent: 50, width: 0, ratio: 1, want: 0 },
    { name: "an unknown pixel ratio counts as one", percent: 25, width: 400, ratio: 0, want: 100 },
  ])("$name", ({ percent, width, ratio, want }) => {
    expect(filledPixel(percent, width, ratio)).toBe(want);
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
