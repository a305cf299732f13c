import { describe, expect, it } from "vitest";
import {
  baseNameWithoutExtension,
  BROWSER_AUDIO_ACCEPT,
  browserFileRef,
  buildLocalMetadataKey,
  fileExtension,
  fileIdentityKey,
  fileStem,
  formatFileSize,
  formatMegabytes,
  lastPathSegment,
  mapWithConcurrency,
  pathFileName,
  pathSegments,
  songFileRef,
  stripExtension,
} from "./localFile";

describe("path text", () => {
  // The upload queue's stem drops any final extension; the base name keeps a leading "." whole.
  it.each([
    ["D:\\Music\\a.b.mp3", "a.b", "a.b.mp3", "a.b.mp3", "a.b"],
    ["/home/u/noext", "noext", "noext", "noext", "noext"],
    ["river.mp3", "river", "river.mp3", "river.mp3", "river"],
    [".hidden", "", ".hidden", ".hidden", ".hidden"],
    ["/music/album/", "/music/album/", "/music/album/", "", ""],
    ["C:\\Music\\", "C:/Music/", "C:/Music/", "", ""],
  ])("%s: stem %j, name %j, last segment %j, base name %j", (path, stem, name, last, base) => {
    expect(fileStem(path)).toBe(stem);
    expect(pathFileName(path)).toBe(name);
    expect(lastPathSegment(path)).toBe(last);
    expect(baseNameWithoutExtension(path)).toBe(base);
  });

  it.each([
    ["/music/周杰伦/叶惠美/晴天.mp3", ["music", "周杰伦", "叶惠美", "晴天.mp3"]],
    ["D:\\歌手\\专辑\\song.flac", ["D:", "歌手", "专辑", "song.flac"]],
    ["//server\\\\share//a.mp3", ["server", "share", "a.mp3"]],
    ["", []],
  ])("segments of %j", (path, segments) => {
    expect(pathSegments(path)).toEqual(segments);
  });

  it.each([
    ["a.FLAC", "FLAC", "a"],
    ["a", "", "a"],
    ["a.b.c", "c", "a.b"],
    ["-intro.mp3", "mp3", "-intro"],
    [".mp3", "mp3", ".mp3"],
    ["a.", "", "a"],
  ])("%s: extension %j, without it %j", (name, extension, stripped) => {
    expect(fileExtension(name)).toBe(extension);
    expect(stripExtension(name)).toBe(stripped);
  });

  it("offers the same audio types to every browser file input", () => {
    expect(BROWSER_AUDIO_ACCEPT).toBe(".mp3,.flac,.wav,.m4a,.aac,.ogg");
  });
});

describe("keys and references", () => {
  it.each([
    ["every field", { path: "/m/a.MP3", fileSize: 10, modifiedAt: 5, fileFormat: "MP3" }, "/m/a.MP3:10:5:mp3"],
    ["absent size, time and format", { path: "/m/a.mp3" }, "/m/a.mp3:0:0:"],
    ["null size and time", { path: "a", fileSize: null, modifiedAt: null, fileFormat: null }, "a:0:0:"],
  ])("the metadata key with %s", (_name, file, key) => {
    expect(buildLocalMetadataKey(file)).toBe(key);
  });

  it("an identity key takes the format it is given, as it is", () => {
    expect(fileIdentityKey({ path: "/m/a", fileSize: 1 }, "flac")).toBe("/m/a:1:0:flac");
  });

  it.each([
    ["a.b.mp3", 0, "mp3", 0],
    ["noextension", 1_700_000_000_000, "", 1_700_000_000_000],
  ])("a browser file %s", (name, lastModified, format, modifiedAt) => {
    const file = new File([new Uint8Array(3)], name, { lastModified });
    expect(browserFileRef(file)).toEqual({ path: name, fileName: name, fileSize: 3, modifiedAt, fileFormat: format, browserFile: file });
    expect(browserFileRef(file, "own").fileFormat).toBe("own");
  });

  it.each([
    [
      "a song with a path and its own format",
      { id: "/m/x.mp3", localPath: "/m/a/晴天.flac", title: "晴天", fileSize: 3, modifiedAt: 4, fileFormat: "FLAC" },
      { path: "/m/a/晴天.flac", fileName: "晴天.flac", fileSize: 3, modifiedAt: 4, fileFormat: "FLAC" },
    ],
    [
      "a song known only by its id, without a format",
      { id: "D:\\m\\b.mp3", title: "b" },
      { path: "D:\\m\\b.mp3", fileName: "b.mp3", fileSize: 0, modifiedAt: 0, fileFormat: "mp3" },
    ],
    [
      "a path ending in a separator names the file by the title",
      { localPath: "/m/dir/", title: "标题" },
      { path: "/m/dir/", fileName: "标题", fileSize: 0, modifiedAt: 0, fileFormat: "" },
    ],
    ["a cloud song has no file", { id: 7, title: "云" }, { path: "", fileName: "云", fileSize: 0, modifiedAt: 0, fileFormat: "" }],
  ])("%s", (_name, song, ref) => {
    expect(songFileRef(song)).toEqual(ref);
  });
});

describe("sizes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "1.5 KB"],
    [2_621_440, "2.5 MB"],
    [3 * 1024 ** 3, "3.00 GB"],
  ])("%d bytes read %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it.each([
    [0, "-"],
    [undefined, "-"],
    [1_048_576, "1.0 MB"],
    [5_500_000, "5.2 MB"],
  ])("%j bytes in megabytes read %j", (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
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
    await expect(
      mapWithConcurrency([1, 2, 3], 4, async (n) => {
        if (n === 2) throw new Error("two");
        return n;
      }),
    ).rejects.toThrow("two");
    expect(await mapWithConcurrency([], 4, async () => 1)).toEqual([]);
  });
});
