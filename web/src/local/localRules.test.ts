/// <reference types="node" />
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import {
  browserImportText,
  filterSongs,
  formatDownloadedAt,
  formatFolder,
  keepKnownDurations,
  nextRowLimit,
  FIRST_ROWS,
  ROWS_PER_FRAME,
  localTableHeight,
  localBrowserFileRef,
  pickedFolderText,
  playIndex,
  rescanText,
  searchQuery,
  songMatches,
  totalSize,
} from "./localRules";
import { localSong } from "../player/store/testing";
import type { LocalSong } from "./localSong";

const song = (path: string, extra: Partial<LocalSong> = {}) =>
  localSong(path, { singerName: "歌手", albumTitle: "专辑", ...extra }) as LocalSong;

describe("the search", () => {
  const tagged = song("/m/周杰伦/晴天.FLAC", { title: "晴天", singerName: "周杰伦", albumTitle: "叶惠美", fileFormat: "FLAC" });
  it.each([
    ["the title", "晴天", true],
    ["the singer", "周杰伦", true],
    ["the album", "叶惠美", true],
    ["the format in any case", "flac", true],
    ["the path", "/m/周", true],
    ["nothing of it", "夜曲", false],
  ])("finds a song by %s", (_name, query, found) => {
    expect(songMatches(tagged, query)).toBe(found);
  });

  it("reads the typed text trimmed and in lower case, and keeps the list when empty", () => {
    const songs = [tagged, song("/m/other.mp3")];
    expect(searchQuery("  FLAC ")).toBe("flac");
    expect(filterSongs(songs, searchQuery(" FLAC "))).toEqual([tagged]);
    expect(filterSongs(songs, searchQuery("   "))).toBe(songs);
  });

  it("an album name counts where the album title is missing", () => {
    expect(songMatches(song("/a.mp3", { albumTitle: undefined, albumName: "夜航" }), "夜航")).toBe(true);
  });
});

describe("sums and times", () => {
  it.each([
    ["nothing", [], "0 MB"],
    ["two files", [{ fileSize: 1_048_576 }, { fileSize: 1_048_576 }], "2.0 MB"],
    ["files without a size", [{ fileSize: null }, {}], "-"],
    ["a size that is no number", [{ fileSize: Number.NaN }, { fileSize: 1_048_576 }], "1.0 MB"],
  ])("total size of %s", (_name, items: Array<{ fileSize?: number | null }>, text) => {
    expect(totalSize(items)).toBe(text);
  });

  it.each([
    ["", "未选择目录"],
    ["/a/b", "/a/b"],
    ["/a/b/c", "/a/b/c"],
    ["/home/u/Music/x.mp3", ".../u/Music/x.mp3"],
    ["C:\\Users\\u\\Music\\x.mp3", ".../u/Music/x.mp3"],
  ])("folder of %j is %j", (path, text) => {
    expect(formatFolder(path)).toBe(text);
  });

  it("a record without a time shows a dash", () => {
    expect(formatDownloadedAt(undefined)).toBe("-");
    expect(formatDownloadedAt(0)).toBe("-");
    expect(formatDownloadedAt(1_700_000_000_000)).toBe(new Date(1_700_000_000_000).toLocaleString());
  });
});

describe("playIndex", () => {
  const list = [song("/a.mp3"), song("/b.mp3"), { ...song("x"), localPath: undefined, id: "x" }];
  it.each([
    ["a song of the list, by its path", song("/b.mp3", { title: "改名" }), 1],
    ["a song without a path, by its id", { ...song("y"), localPath: undefined, id: "x" }, 2],
    ["a song that left the list", song("/c.mp3"), -1],
    ["no row", undefined, -1],
  ])("%s", (_name, picked, index) => {
    expect(playIndex(list, picked)).toBe(index);
  });
});

describe("texts and files of the scans", () => {
  it("counts the songs a scan or an import found", () => {
    expect([pickedFolderText(3), rescanText(0), browserImportText(2)]).toEqual([
      "已扫描 3 首本地歌曲。",
      "重新扫描完成，共 0 首本地歌曲。",
      "已导入 2 首本地歌曲。当前是浏览器预览模式，桌面版会读取真实文件路径。",
    ]);
  });

  it.each([
    ["a.b.mp3", 0, "mp3", 0],
    ["noextension", 1_700_000_000_000, "noextension", 1_700_000_000_000],
  ])("a browser file %s", (name, lastModified, format, modifiedAt) => {
    const file = new File([new Uint8Array(3)], name, { lastModified });
    expect(localBrowserFileRef(file)).toEqual({
      path: name,
      fileName: name,
      fileSize: 3,
      modifiedAt,
      fileFormat: format,
      browserFile: file,
    });
  });
});

describe("the local table's box", () => {
  // The table puts on screen the rows of the box's height before it is laid out: a height other
  // than the one the style gives it puts other rows on screen, corrected by a second render at once.
  const style = readFileSync(`${__dirname}/localDownloads.css`, "utf8");
  const rule = /\.local-table-body\s*\{[^}]*max-height:\s*max\((\d+)px,\s*calc\(100vh - (\d+)px\)\)/.exec(style);
  it.each([400, 620, 800, 1080])("is as high as the style makes it in a window %i px high", (windowHeight) => {
    expect(rule, "the max-height of .local-table-body").not.toBeNull();
    const [, floor, margin] = rule!.map(Number);
    expect(localTableHeight(windowHeight)).toBe(Math.max(floor, windowHeight - margin));
  });
});

describe("durations across a rescan", () => {
  const key = (path: string, size = 100, time = 1) => `${path}:${size}:${time}:mp3`;
  // A scan builds its songs without a duration.
  const scanned = (path: string, extra: Partial<LocalSong> = {}) => song(path, { duration: undefined, ...extra });
  const before = [
    song("/m/a.mp3", { duration: 181.5, localMetadataKey: key("/m/a.mp3") }),
    song("/m/b.mp3", { duration: 200, localMetadataKey: key("/m/b.mp3") }),
    scanned("/m/c.mp3", { localMetadataKey: key("/m/c.mp3") }),
    song("/m/d.mp3", { duration: 90 }),
  ];
  it.each([
    ["an unchanged file keeps its duration", scanned("/m/a.mp3", { localMetadataKey: key("/m/a.mp3") }), 181.5],
    ["a file changed on disk is probed again", scanned("/m/b.mp3", { localMetadataKey: key("/m/b.mp3", 120, 2) }), undefined],
    ["a file never probed stays without one", scanned("/m/c.mp3", { localMetadataKey: key("/m/c.mp3") }), undefined],
    ["a new file has none", scanned("/m/e.mp3", { localMetadataKey: key("/m/e.mp3") }), undefined],
    ["a song without a key takes nothing", scanned("/m/d.mp3"), undefined],
    ["a duration of the scan's own stays", scanned("/m/a.mp3", { duration: 60, localMetadataKey: key("/m/a.mp3") }), 60],
  ])("%s", (_name, scanned, duration) => {
    expect(keepKnownDurations(before, [scanned])[0].duration).toBe(duration);
  });

  it("hands back the scan's own list when the old one knows no duration", () => {
    const list = [scanned("/m/a.mp3", { localMetadataKey: key("/m/a.mp3") })];
    expect(keepKnownDurations([], list)).toBe(list);
  });
});

describe("the rows of a table shown anew", () => {
  it.each([
    ["grows by a step while rows in view are still off", 1, 30, 4, 5],
    ["takes a last step past the rows in view", 29, 30, 4, 33],
    ["has no limit once every row in view is on", 33, 30, 4, Infinity],
    ["has no limit once exactly the rows in view are on", 30, 30, 4, Infinity],
    ["has no limit for a table that wants no row", 1, 0, 4, Infinity],
    ["stays without a limit", Infinity, 30, 4, Infinity],
  ])("%s", (_name, limit, inView, step, next) => {
    expect(nextRowLimit(limit, inView, step)).toBe(next);
  });

  it("reaches every row of a full view in a few frames, one step each", () => {
    const inView = 30;
    const limits = [FIRST_ROWS];
    while (limits.at(-1)! < Infinity) limits.push(nextRowLimit(limits.at(-1)!, inView));
    const finite = limits.filter(Number.isFinite);
    expect(finite.at(-1)).toBeGreaterThanOrEqual(inView);
    expect(finite.slice(1).every((limit, i) => limit - finite[i] === ROWS_PER_FRAME)).toBe(true);
  });
});
