import { afterEach, describe, expect, it } from "vitest";
import { downloadFileName } from "./downloads";
import { buildLocalSong, formatFileSize, formatFolder, playableSource } from "./localSong";
import { decodeLyricBytes } from "./lyricBytes";
import { mapWithConcurrency } from "./mapWithConcurrency";
import { installFakeShell, removeFakeShell } from "../native/testing";

afterEach(() => {
  removeFakeShell();
});

describe("buildLocalSong without tags", () => {
  it.each([
    ["singer - title in an album folder", "周杰伦 - 晴天.mp3", "/music/周杰伦/叶惠美/周杰伦 - 晴天.mp3", "晴天", "周杰伦", "叶惠美"],
    ["the same file in a folder named like the title", "周杰伦 - 晴天.mp3", "/music/x/晴天/周杰伦 - 晴天.mp3", "晴天", "周杰伦", "本地音乐"],
    ["no dash, two segments", "song.mp3", "/music/song.mp3", "song", "本地音乐", "music"],
    ["no dash, three or more segments", "song.flac", "D:\\歌手\\专辑\\song.flac", "song", "歌手", "专辑"],
    ["a dash at the start belongs to the stem", "-intro.mp3", "/a/b/c/-intro.mp3", "-intro", "b", "c"],
    ["a dash at the end belongs to the stem", "intro-.mp3", "/intro-.mp3", "intro-", "本地音乐", "本地音乐"],
    ["blank around the dash", "A  -  B-C.mp3", "/x/A  -  B-C.mp3", "B-C", "A", "x"],
  ])("%s", (_name, fileName, path, title, singer, album) => {
    const song = buildLocalSong(fileName, path, 10, "mp3", 5, undefined, undefined, "k", undefined);
    expect({ title: song.title, singer: song.singerName, album: song.albumTitle }).toEqual({ title, singer, album });
    expect(song).toMatchObject({ id: path, localPath: path, sourceType: "local", localMetadataKey: "k" });
  });

  it("prefers trimmed tags, then the lyric file, and takes the cover address", () => {
    const song = buildLocalSong("a - b.mp3", "/x/y/a - b.mp3", 1, "mp3", 0, undefined, "sidecar", "k", {
      title: " 标题 ",
      singer: " ",
      album: "专辑",
      lyrics: "  ",
      coverUrl: "blob:c",
    });
    expect(song).toMatchObject({ title: "标题", singerName: "a", albumTitle: "专辑", lyricText: "sidecar", coverUrl: "blob:c" });
  });

  it("plays inside the shell from the shell's address, outside only from an object address", () => {
    const outside = buildLocalSong("a.mp3", "/m/a.mp3", 1, "mp3", 0, undefined, undefined, undefined, undefined);
    expect(playableSource(outside)).toBe("");
    expect(playableSource({ ...outside, browserObjectUrl: "blob:x" })).toBe("blob:x");
    installFakeShell();
    const inside = buildLocalSong("a.mp3", "/m/a.mp3", 1, "mp3", 0, undefined, undefined, undefined, undefined);
    expect(inside.localAssetUrl).toBe("file:///m/a.mp3");
    expect(playableSource({ ...outside })).toBe("file:///m/a.mp3");
  });
});

describe("decodeLyricBytes", () => {
  const gbk = [0xc4, 0xe3, 0xba, 0xc3]; // 你好 in GBK
  it.each([
    ["nothing", null, undefined],
    ["UTF-8 with a mark", [0xef, 0xbb, 0xbf, 0xe4, 0xbd, 0xa0], "你"],
    ["UTF-16LE with FF FE", [0xff, 0xfe, 0x60, 0x4f], "你"],
    ["UTF-16BE with FE FF", [0xfe, 0xff, 0x4f, 0x60], "你"],
    ["plain UTF-8", Array.from(new TextEncoder().encode("[00:01]歌")), "[00:01]歌"],
    ["GBK without a mark, through GB18030", gbk, "你好"],
    ["a Uint8Array", new Uint8Array(gbk), "你好"],
  ])("%s", (_name, bytes, expected) => {
    expect(decodeLyricBytes(bytes as number[] | null)).toBe(expected);
  });
});

describe("downloadFileName", () => {
  it.each([
    ["晴天", "mp3", "晴天.mp3"],
    ["", "", "music.mp3"],
    [null, null, "music.mp3"],
    ['\\/:*?"<>|', "flac", "_________.flac"],
    ["a/b", ".flac", "a_b.flac"],
    ["  spaced  ", " .wav", "spaced..wav"],
    ["   ", "ogg", "music.ogg"],
    ["x", " ", "x.mp3"],
  ])("(%j, %j) gives %j", (title, format, expected) => {
    expect(downloadFileName(title, format)).toBe(expected);
  });
});

describe("mapWithConcurrency", () => {
  it("keeps list order, runs at most `limit` at once and takes items in order", async () => {
    let running = 0;
    let peak = 0;
    const started: number[] = [];
    const delays = [30, 5, 20, 1, 10, 2];
    const out = await mapWithConcurrency(delays, 2, async (ms, i) => {
      started.push(i);
      running++;
      peak = Math.max(peak, running);
      await new Promise((r) => setTimeout(r, ms));
      running--;
      return ms * 2;
    });
    expect(out).toEqual(delays.map((d) => d * 2));
    expect(peak).toBe(2);
    expect(started).toEqual([0, 1, 2, 3, 4, 5]);
  });

  it("rejects with the first failure and resolves [] for no items", async () => {
    await expect(mapWithConcurrency([1, 2, 3], 4, async (n) => {
      if (n === 2) throw new Error("two");
      return n;
    })).rejects.toThrow("two");
    expect(await mapWithConcurrency([], 4, async () => 1)).toEqual([]);
  });
});

describe("page rules", () => {
  it.each([
    [0, "-"],
    [undefined, "-"],
    [1_048_576, "1.0 MB"],
    [5_500_000, "5.2 MB"],
  ])("size of %j is %j", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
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
});
