import { beforeEach, describe, expect, it } from "vitest";
import {
  COMMAND_KEY,
  DEFAULT_SNAPSHOT,
  SNAPSHOT_KEY,
  buildDesktopLyricsSnapshot,
  describeShellError,
  desktopLyricsSongKey,
  initialHandledCommandId,
  postDesktopLyricsCommand,
  readDesktopLyricsCommand,
  readDesktopLyricsSnapshot,
  snapshotNeedsWrite,
  takeDesktopLyricsCommand,
  writeDesktopLyricsSnapshot,
  type DesktopLyricsCommand,
} from "./desktopLyricsChannel";

beforeEach(() => localStorage.clear());

describe("song keys", () => {
  it.each([
    ["cloud song", { id: 42, sourceType: "cloud", title: "晴天" }, "cloud:42"],
    ["id 0 keys by the id, not path or title", { id: 0, sourceType: "cloud", localPath: "/a.mp3", title: "t" }, "cloud:0"],
    ["local song (its path is its id)", { id: "/music/a b.flac", sourceType: "local" }, "local:/music/a b.flac"],
    ["no source type", { id: 7 }, "song:7"],
    ["no id: the local path", { sourceType: "local", localPath: "/x.mp3", title: "t" }, "local:/x.mp3"],
    ["no id nor path: the title", { title: "只有标题" }, "song:只有标题"],
  ])("%s", (_name, song, key) => {
    expect(desktopLyricsSongKey(song)).toBe(key);
  });

  it("no song gives an empty key", () => {
    expect(desktopLyricsSongKey(null)).toBe("");
  });
});

describe("snapshot", () => {
  it("builds from the player state", () => {
    const snapshot = buildDesktopLyricsSnapshot(
      {
        open: true,
        playing: true,
        currentTime: 12.5,
        song: { id: 3, sourceType: "cloud", title: "歌", singerName: "", lyricText: "[00:01]a" },
      },
      1000,
    );
    expect(snapshot).toEqual({
      open: true,
      playing: true,
      currentTime: 12.5,
      songKey: "cloud:3",
      title: "歌",
      artist: "未知歌手",
      lyricText: "[00:01]a",
      updatedAt: 1000,
    });
  });

  it("without a song the texts are empty", () => {
    const snapshot = buildDesktopLyricsSnapshot({ open: false, playing: false, currentTime: 0, song: null }, 5);
    expect(snapshot).toMatchObject({ songKey: "", title: "", artist: "", lyricText: "" });
  });

  it("writes and reads back", () => {
    const snapshot = buildDesktopLyricsSnapshot({ open: true, playing: false, currentTime: 3, song: { id: 1, title: "x" } }, 9);
    writeDesktopLyricsSnapshot(snapshot);
    expect(readDesktopLyricsSnapshot()).toEqual(snapshot);
  });

  it.each([
    ["absent", null],
    ["not JSON", "{oops"],
    ["an array", "[1,2]"],
    ["null", "null"],
  ])("%s reads as the defaults", (_name, stored) => {
    if (stored !== null) localStorage.setItem(SNAPSHOT_KEY, stored);
    expect(readDesktopLyricsSnapshot()).toEqual(DEFAULT_SNAPSHOT);
  });

  it("missing or mistyped fields take their defaults", () => {
    localStorage.setItem(SNAPSHOT_KEY, JSON.stringify({ open: true, currentTime: "12", title: "t" }));
    expect(readDesktopLyricsSnapshot()).toEqual({ ...DEFAULT_SNAPSHOT, open: true, title: "t" });
  });
});

describe("command poll", () => {
  const poll = (last: number, stored: DesktopLyricsCommand | null) => takeDesktopLyricsCommand(last, stored);

  it.each([
    ["nothing stored", 0, null, null, 0],
    ["a new command", 0, { id: 10, command: "next" }, "next", 10],
    ["the same id again acts no more", 10, { id: 10, command: "next" }, null, 10],
    ["an unknown name is remembered and ignored", 10, { id: 11, command: "dance" }, null, 11],
  ] as const)("%s", (_name, last, stored, command, handled) => {
    expect(poll(last, stored)).toEqual({ command, handledId: handled });
  });

  it("two commands posted inside one poll carry out only the last", () => {
    postDesktopLyricsCommand("next", 100);
    postDesktopLyricsCommand("prev", 101);
    const first = poll(0, readDesktopLyricsCommand());
    expect(first.command).toBe("prev");
    expect(poll(first.handledId, readDesktopLyricsCommand()).command).toBeNull();
  });

  it("two presses of next within one poll act once", () => {
    postDesktopLyricsCommand("next", 200);
    postDesktopLyricsCommand("next", 201);
    const first = poll(0, readDesktopLyricsCommand());
    expect(first.command).toBe("next");
    expect(poll(first.handledId, readDesktopLyricsCommand()).command).toBeNull();
  });

  it("a command left by an earlier run counts as handled at start", () => {
    postDesktopLyricsCommand("close", 77);
    const start = initialHandledCommandId();
    expect(poll(start, readDesktopLyricsCommand()).command).toBeNull();
    postDesktopLyricsCommand("next", 78);
    expect(poll(start, readDesktopLyricsCommand()).command).toBe("next");
  });

  it.each([
    ["not JSON", "nope"],
    ["no id", JSON.stringify({ command: "next" })],
    ["id as text", JSON.stringify({ id: "1", command: "next" })],
  ])("unreadable command (%s) reads as none", (_name, stored) => {
    localStorage.setItem(COMMAND_KEY, stored);
    expect(readDesktopLyricsCommand()).toBeNull();
    expect(initialHandledCommandId()).toBe(0);
  });
});

describe("describeShellError", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    ["nothing", undefined, "未知错误"],
    ["null", null, "未知错误"],
    ["a text", "window exists", "window exists"],
    ["an error", new Error("boom"), "boom"],
    ["a record", { code: 1 }, '{"code":1}'],
    ["a number", 5, "5"],
    ["not writable as JSON", circular, "[object Object]"],
  ])("%s", (_name, failure, text) => {
    expect(describeShellError(failure)).toBe(text);
  });
});

describe("when the bridge writes the snapshot", () => {
  const shown = {
    ...DEFAULT_SNAPSHOT,
    open: true,
    playing: true,
    currentTime: 10,
    songKey: "cloud:1",
    title: "歌",
    artist: "人",
    lyricText: "[00:01]一",
    updatedAt: 1,
  };
  it.each([
    ["nothing written yet", null, { ...shown, open: false }, false, true],
    ["switched on", { ...shown, open: false }, shown, false, true],
    ["switched off", shown, { ...shown, open: false }, true, true],
    ["off: a new song", { ...shown, open: false }, { ...shown, open: false, songKey: "cloud:2", title: "别的歌" }, true, false],
    ["off: the position", { ...shown, open: false }, { ...shown, open: false, currentTime: 11 }, true, false],
    ["open, lyrics with lines: the position", shown, { ...shown, currentTime: 10.25 }, true, true],
    ["open, no lines: the position", shown, { ...shown, currentTime: 10.25 }, false, false],
    ["open: only the write time", shown, { ...shown, updatedAt: 2 }, true, false],
    ["open: paused", shown, { ...shown, playing: false }, false, true],
    ["open: another song", shown, { ...shown, songKey: "cloud:2" }, false, true],
    ["open: the title", shown, { ...shown, title: "新名" }, false, true],
    ["open: the singer", shown, { ...shown, artist: "新人" }, false, true],
    ["open: the lyric arrived", { ...shown, lyricText: "" }, shown, true, true],
  ])("%s", (_name, last, next, hasLines, write) => {
    expect(snapshotNeedsWrite(last, next, hasLines)).toBe(write);
  });
});
