/// <reference types="node" />
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LocalAudioEntry } from "../native";
import { installFakeShell, removeFakeShell } from "../native/testing";
import { buildLocalMetadataKey } from "../shared/localFile";
import { stripRuntimeFields } from "../shared/songs";
import { clearLocalMetadata } from "../tags/metadataCache";
import { METADATA_DB_NAME, pendingMetadataWrites, pendingTrim, trimLocalMetadata } from "../tags/metadataDatabase";
import { allRecords, seed } from "../tags/testing";
import { readLocalLibrary, useLocalLibraryStore } from "./localLibraryStore";
import { backgroundWork } from "./useBackgroundPasses";
import { createTagState, type TagState } from "../tags/tagState";
import {
  createLocalScanState,
  downloadRecordToSong,
  entriesToLocalSongs,
  fillMissingDurations,
  needsMetadataRefresh,
  refreshLocalSongMetadata,
  type LocalScanState,
} from "./localScan";
import type { LocalSong } from "./localSong";

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
const frame = (id: string, body: number[]) => [...utf8(id), 0, 0, (body.length >> 8) & 0xff, body.length & 0xff, 0, 0, ...body];
const id3 = (frames: number[][]) => {
  const body = frames.flat();
  return new Uint8Array([...utf8("ID3"), 3, 0, 0, ...syncSafe(body.length), ...body]);
};

let dir: string;
let reads: string[];
let lyricReads: string[];
let tags: TagState;
let scan: LocalScanState;

beforeEach(async () => {
  dir = mkdtempSync(join(tmpdir(), "orvale-local-"));
  reads = [];
  lyricReads = [];
  localStorage.clear();
  tags = createTagState();
  scan = createLocalScanState(tags);
  await clearLocalMetadata(tags).catch(() => undefined);
  await new Promise<void>((resolve) => {
    const r = indexedDB.deleteDatabase(METADATA_DB_NAME);
    r.onsuccess = r.onerror = r.onblocked = () => resolve();
  });
  let n = 0;
  URL.createObjectURL = vi.fn(() => `blob:cover/${++n}`);
  URL.revokeObjectURL = vi.fn();
  installFakeShell({
    handlers: {
      read_local_file_head_bytes: (args) => {
        const path = String(args.path);
        reads.push(path);
        return { fileName: path, bytes: new Uint8Array(readFileSync(path)).subarray(0, Number(args.maxBytes)) };
      },
      read_local_file_bytes: (args) => {
        const path = String(args.path);
        lyricReads.push(path);
        try {
          return { fileName: path, bytes: new Uint8Array(readFileSync(path)) };
        } catch {
          throw "文件不存在，请重新选择";
        }
      },
    },
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  removeFakeShell();
});

function entry(relative: string, bytes: Uint8Array, extra: Partial<LocalAudioEntry> = {}): LocalAudioEntry {
  const path = join(dir, relative);
  mkdirSync(join(path, ".."), { recursive: true });
  writeFileSync(path, bytes);
  const fileName = relative.split("/").pop()!;
  return {
    path,
    fileName,
    fileSize: bytes.length,
    modifiedAt: 1_700_000_000_000,
    fileFormat: fileName.split(".").pop()!,
    lyricPath: null,
    lyricBytes: null,
    title: null,
    singer: null,
    album: null,
    ...extra,
  };
}

const tagged = id3([
  frame("TIT2", [3, ...utf8("晴天")]),
  frame("USLT", [3, ...utf8("chi"), 0, ...utf8("[00:01]故事的小黄花")]),
  frame("APIC", [0, ...utf8("image/png"), 0, 3, 0, 1, 2, 3]),
]);

describe("entriesToLocalSongs", () => {
  it("builds songs from tags, names and lyric files, ignoring the entry's own text fields", async () => {
    const songs = await entriesToLocalSongs(scan, [
      entry("周杰伦/叶惠美/a.mp3", tagged, { title: "template title", singer: "template singer" }),
      entry("x/歌手 - 歌名.mp3", new Uint8Array([0, 1, 2]), { lyricBytes: [0xc4, 0xe3, 0xba, 0xc3] }),
      entry("x/song.wav", new Uint8Array([0])),
    ]);
    expect(songs.map((s) => [s.title, s.singerName, s.albumTitle, s.lyricText])).toEqual([
      ["晴天", "周杰伦", "叶惠美", "[00:01]故事的小黄花"],
      ["歌名", "歌手", "x", "你好"],
      // No tags, no dash: the grandparent folder (the temporary folder here) names the singer.
      ["song", dir.split("/").pop(), "x", undefined],
    ]);
    expect(songs[0].coverUrl).toBe("blob:cover/1");
    expect(songs[0].localAssetUrl).toBe(`file://${join(dir, "周杰伦/叶惠美/a.mp3")}`);
    expect(reads.some((p) => p.endsWith(".wav"))).toBe(false);
  });

  it.each([
    ["in the same page load", false],
    ["after a reload, with only the metadata cache left", true],
  ])("rescans files whose path, size and time are cached without reading a byte of them, %s", async (_name, reload) => {
    const entries = [
      entry("周杰伦/叶惠美/a.mp3", tagged),
      entry("周杰伦/叶惠美/b.mp3", id3([frame("TIT2", [3, ...utf8("七里香")])])),
      entry("周杰伦/叶惠美/c.flac", new Uint8Array([0x66, 0x4c, 0x61, 0x43, 0x84, 0, 0, 4, 3, 0, 0, 0])),
    ];
    const first = await entriesToLocalSongs(scan, entries);
    expect(reads).toHaveLength(3);
    if (reload) {
      tags.parsed.clear();
      tags.records.known.clear();
    }
    reads.length = 0;
    const tagged2 = entries.slice(0, 2);
    const again = await entriesToLocalSongs(scan, tagged2);
    expect(reads).toEqual([]);
    expect(again).toEqual(first.slice(0, 2));
    // A file whose time changed is read again.
    await entriesToLocalSongs(scan, [{ ...entries[1], modifiedAt: entries[1].modifiedAt + 1 }]);
    expect(reads).toEqual([entries[1].path]);
  });
});

describe("a scan over the list it replaces", () => {
  const lrc = (text: string) => utf8(text);
  const folder = () => [
    entry("s/a/one.mp3", tagged, { lyricPath: join(dir, "s/a/one.lrc"), lyricBytes: lrc("[00:01]one") }),
    entry("s/a/two.mp3", id3([frame("TIT2", [3, ...utf8("二")])]), { lyricPath: join(dir, "s/a/two.lrc"), lyricBytes: lrc("[00:01]two") }),
    entry("s/a/three.mp3", new Uint8Array([1, 2, 3])),
  ];

  // What a new page load forgets: the songs this page built and what the passes settled.
  const forgetWhatThisPageBuilt = () => {
    scan.settled.clear();
    scan.sidecarTexts.clear();
  };

  it("keeps the songs of unchanged files as the list has them, durations and all, reading nothing", async () => {
    const first = await entriesToLocalSongs(scan, folder());
    const shown = first.map((song) => ({ ...song, duration: 180 }));
    reads.length = 0;
    const again = await entriesToLocalSongs(scan, folder(), shown);
    expect(reads).toEqual([]);
    again.forEach((song, i) => expect(song).toBe(shown[i]));
  });

  it.each<[string, (entries: LocalAudioEntry[]) => LocalAudioEntry[], string[]]>([
    ["a file written again", (e) => [{ ...e[0], modifiedAt: e[0].modifiedAt + 1 }, e[1], e[2]], ["one.mp3"]],
    ["a file of another size", (e) => [e[0], e[1], { ...e[2], fileSize: 4 }], ["three.mp3"]],
    ["a lyric file with another text", (e) => [e[0], { ...e[1], lyricBytes: lrc("[00:01]new") }, e[2]], ["two.mp3"]],
    ["a lyric file gone", (e) => [{ ...e[0], lyricPath: null, lyricBytes: null }, e[1], e[2]], ["one.mp3"]],
    [
      "a lyric file that appeared",
      (e) => [e[0], e[1], { ...e[2], lyricPath: join(dir, "s/a/three.lrc"), lyricBytes: lrc("[00:01]three") }],
      ["three.mp3"],
    ],
  ])("builds anew only the song of %s", async (_name, change, rebuilt) => {
    const shown = await entriesToLocalSongs(scan, folder());
    const entries = change(folder());
    const again = await entriesToLocalSongs(scan, entries, shown);
    expect(again.filter((song, i) => song !== shown[i]).map((song) => song.localPath!.split("/").pop())).toEqual(rebuilt);
    // A rebuilt song is what a scan without a list before it makes.
    forgetWhatThisPageBuilt();
    expect(again).toEqual(await entriesToLocalSongs(scan, entries));
  });

  it("builds every song anew after a reload, when the list has lost its covers and lyric texts", async () => {
    const stored = (await entriesToLocalSongs(scan, folder())).map((song) => stripRuntimeFields(song) as LocalSong);
    forgetWhatThisPageBuilt();
    const again = await entriesToLocalSongs(scan, folder(), stored);
    expect(again.map((song) => [song.coverUrl !== undefined, song.lyricText])).toEqual([
      [true, "[00:01]故事的小黄花"],
      [false, "[00:01]two"],
      [false, undefined],
    ]);
  });

  it("leaves the stored list alone when a rescan keeps every song of the same folder", async () => {
    const songs = await entriesToLocalSongs(scan, folder());
    const store = useLocalLibraryStore.getState();
    store.replaceFromDirectory(songs, dir);
    const write = vi.spyOn(Storage.prototype, "setItem");
    store.replaceFromDirectory(await entriesToLocalSongs(scan, folder(), songs), dir);
    expect(write).not.toHaveBeenCalled();
    expect(useLocalLibraryStore.getState().songs).toBe(songs);
    // Another folder, or one song fewer, is a new list.
    store.replaceFromDirectory(songs, `${dir}/s`);
    store.replaceFromDirectory(songs.slice(1), `${dir}/s`);
    expect(write).toHaveBeenCalledTimes(2);
    expect(readLocalLibrary()).toMatchObject({ currentDirectory: `${dir}/s`, songs: [{ id: songs[1].id }, { id: songs[2].id }] });
  });
});

describe("entriesToLocalSongs writing the metadata cache", () => {
  it("stores a scan's new records in a few transactions, not one per song, and finds them all again", async () => {
    const entries = Array.from({ length: 40 }, (_, i) =>
      entry(`a/b/${i}.mp3`, id3([frame("TIT2", [3, ...utf8(`歌${i}`)]), frame("APIC", [0, ...utf8("image/png"), 0, 3, 0, i, 1])])),
    );
    const putsByTransaction = new Map<IDBTransaction, number>();
    const put = IDBObjectStore.prototype.put;
    const spy = vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (this: IDBObjectStore, ...args) {
      putsByTransaction.set(this.transaction, (putsByTransaction.get(this.transaction) ?? 0) + 1);
      return put.apply(this, args);
    });
    const songs = await entriesToLocalSongs(scan, entries);
    await pendingMetadataWrites(tags.database);
    spy.mockRestore();
    expect(songs.map((s) => s.title)).toEqual(entries.map((_, i) => `歌${i}`));
    expect([...putsByTransaction.values()].reduce((a, b) => a + b, 0)).toBe(40);
    expect(putsByTransaction.size).toBeLessThanOrEqual(2);
    // A new page load finds every record in the database without reading a file.
    tags.parsed.clear();
    tags.records.known.clear();
    reads.length = 0;
    const again = await entriesToLocalSongs(scan, entries);
    expect(reads).toEqual([]);
    expect(again.map((s) => [s.title, Boolean(s.coverUrl)])).toEqual(songs.map((s) => [s.title, true]));
  });

  it.each([
    ["in one slice", 0],
    // Every put uses up a slice: each one after the first is placed from the success of the last.
    ["one put a slice", 20],
  ])("writes nothing while the scan's files are still being read, then every record (%s)", async (_, msPerCall) => {
    const entries = Array.from({ length: 40 }, (_, i) =>
      entry(`a/h/${i}.mp3`, id3([frame("TIT2", [3, ...utf8(`段${i}`)]), frame("APIC", [0, ...utf8("image/png"), 0, 3, 0, i, 2])])),
    );
    const readsAtPut: number[] = [];
    const put = IDBObjectStore.prototype.put;
    const spy = vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (this: IDBObjectStore, ...args) {
      readsAtPut.push(reads.length);
      return put.apply(this, args);
    });
    let clock = 0;
    const now = msPerCall ? vi.spyOn(performance, "now").mockImplementation(() => (clock += msPerCall)) : undefined;
    try {
      await entriesToLocalSongs(scan, entries);
      await pendingMetadataWrites(tags.database);
    } finally {
      spy.mockRestore();
      now?.mockRestore();
    }
    expect(readsAtPut).toEqual(entries.map(() => entries.length));
    expect((await allRecords()).map((r) => r.title).sort()).toEqual(entries.map((_, i) => `段${i}`).sort());
  });

  it("clearing the cache while a scan's last records are still being written leaves none of them known", async () => {
    const entries = Array.from({ length: 40 }, (_, i) => entry(`a/c/${i}.mp3`, id3([frame("TIT2", [3, ...utf8(`曲${i}`)])])));
    await entriesToLocalSongs(scan, entries);
    await clearLocalMetadata(tags);
    tags.parsed.clear();
    reads.length = 0;
    await entriesToLocalSongs(scan, entries);
    expect(reads).toEqual(entries.map((e) => e.path));
  });

  it("reads a file listed twice once", async () => {
    const one = entry("a/b/twice.mp3", tagged);
    const songs = await entriesToLocalSongs(scan, [one, one]);
    expect(reads).toEqual([one.path]);
    expect(songs[0]).toEqual(songs[1]);
  });
});

describe("refreshLocalSongMetadata", () => {
  it("after a reload restores cover and lyrics from the cache without reading the file", async () => {
    const [song] = await entriesToLocalSongs(scan, [entry("a/b/c.mp3", tagged)]);
    const reloaded = JSON.parse(JSON.stringify(stripRuntimeFields(song))) as LocalSong;
    expect(reloaded.coverUrl).toBeUndefined();
    expect(reloaded.lyricText).toBeUndefined();
    reads.length = 0;
    const [restored] = await refreshLocalSongMetadata(scan, [reloaded]);
    expect(restored.coverUrl).toBe("blob:cover/1");
    expect(restored.lyricText).toBe("[00:01]故事的小黄花");
    expect(reads).toEqual([]);
  });

  it("has nothing to do on a list a scan has just built, before or after its durations are probed", async () => {
    // Most real songs lack a cover or an embedded lyric: the pass has nothing to add to them.
    const songs = await entriesToLocalSongs(scan, [
      entry("a/b/cover-only.mp3", id3([frame("TIT2", [3, ...utf8("晴天")]), frame("APIC", [0, ...utf8("image/png"), 0, 3, 0, 1, 2, 3])])),
      entry("a/b/lyric-only.mp3", id3([frame("USLT", [3, ...utf8("chi"), 0, ...utf8("[00:01]词")])])),
      entry("a/b/歌手 - 无标签.mp3", new Uint8Array([1, 2, 3]), { lyricBytes: Array.from(new TextEncoder().encode("[00:02]旁")) }),
      entry("a/b/bare.flac", new Uint8Array([0])),
    ]);
    const withDurations = songs.map((song) => ({ ...song, duration: 180 }));
    // Even with the page's memory of the cache gone, nothing is looked up in the database.
    tags.records.known.clear();
    const lookups = vi.spyOn(IDBObjectStore.prototype, "get");
    reads.length = 0;
    for (const list of [songs, withDurations]) {
      expect(list.map((song) => needsMetadataRefresh(scan, song))).toEqual([false, false, false, false]);
      expect(await refreshLocalSongMetadata(scan, list)).toBe(list);
    }
    expect(lookups).not.toHaveBeenCalled();
    expect(reads).toEqual([]);
    lookups.mockRestore();
    // Restored from storage (a reload), a song has lost its cover address and is looked up again.
    const reloaded = JSON.parse(JSON.stringify(stripRuntimeFields(songs[0]))) as LocalSong;
    expect(needsMetadataRefresh(scan, reloaded)).toBe(true);
  });

  it("gives the same list back when nothing changed", async () => {
    const songs = await entriesToLocalSongs(scan, [entry("a/b/c.mp3", tagged)]);
    expect(await refreshLocalSongMetadata(scan, songs)).toBe(songs);
  });

  it("reads a changed file again and keeps a file without tags under its new key", async () => {
    const [song] = await entriesToLocalSongs(scan, [entry("a/b/c.mp3", tagged)]);
    const changed = { ...song, fileSize: 999, coverUrl: undefined };
    const bare = { ...(await entriesToLocalSongs(scan, [entry("a/b/plain.mp3", new Uint8Array([1]))]))[0], modifiedAt: 5 };
    const [a, b] = await refreshLocalSongMetadata(scan, [changed, bare]);
    expect(a.localMetadataKey).toBe(`${song.localPath}:999:1700000000000:mp3`);
    expect(a.title).toBe("晴天");
    expect(a.coverUrl).toBe("blob:cover/2");
    expect(b.title).toBe("plain");
    expect(b.localMetadataKey).toBe(`${bare.localPath}:1:5:mp3`);
  });

  it("leaves browser-chosen files alone", async () => {
    const browser = { id: "x.mp3", sourceType: "local" as const, localPath: "x.mp3", browserObjectUrl: "blob:x", title: "x" };
    const list = [browser];
    expect(await refreshLocalSongMetadata(scan, list)).toBe(list);
    expect(reads).toEqual([]);
  });
});

const run = (command: string, args: string[]) => execFileSync(command, args, { stdio: ["ignore", "pipe", "pipe"] });
const ffprobe = (path: string) =>
  Number(run("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path]).toString());

/** An entry of a real file that `make` writes at its path. */
function madeEntry(relative: string, make: (path: string) => void, extra: Partial<LocalAudioEntry> = {}): LocalAudioEntry {
  const path = join(dir, relative);
  mkdirSync(join(path, ".."), { recursive: true });
  make(path);
  return entry(relative, new Uint8Array(readFileSync(path)), extra);
}

describe("durations from the head", () => {
  it("a scan gives mp3 and FLAC songs their durations with their tags, leaving only the others to probe", async () => {
    const wav = join(dir, "src.wav");
    run("sox", ["-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "4.5", "pinknoise"]);
    const entries = [
      madeEntry("a/b/vbr.mp3", (out) => run("lame", ["-S", "-V", "4", "--tt", "晴天", "--add-id3v2", wav, out])),
      madeEntry("a/b/cbr_untagged.mp3", (out) => run("lame", ["-S", "-t", "-b", "128", wav, out])),
      madeEntry("a/b/song.flac", (out) => run("flac", ["-s", "-f", "-T", "TITLE=夜曲", wav, "-o", out])),
      madeEntry("a/b/song.wav", (out) => run("sox", [wav, out])),
    ];
    const songs = await entriesToLocalSongs(scan, entries);
    expect(songs.map((s) => s.title)).toEqual(["晴天", "cbr_untagged", "夜曲", "song"]);
    for (const [i, song] of songs.slice(0, 3).entries()) expect(Math.abs(song.duration! - ffprobe(entries[i].path))).toBeLessThan(1);
    expect(songs[3].duration).toBeUndefined();
    // Only the wav is left to a media element.
    expect(backgroundWork(scan, songs, true).needDurations).toBe(true);
    expect(backgroundWork(scan, songs.slice(0, 3), true)).toEqual({ needDurations: false, needTags: false, any: false });
    // The duration stays with the list through a restart, and with the cached record for a new scan.
    useLocalLibraryStore.getState().replaceFromDirectory(songs, dir);
    expect(readLocalLibrary().songs.map((s) => s.duration)).toEqual(songs.map((s) => s.duration));
    tags.parsed.clear();
    tags.records.known.clear();
    reads.length = 0;
    const again = await entriesToLocalSongs(scan, entries.slice(0, 1));
    expect(reads).toEqual([]);
    expect(again[0].duration).toBe(songs[0].duration);
  });

  it("the probe pass takes the duration from the head of a file whose cached record has none, before any media element", async () => {
    const wav = join(dir, "src.wav");
    run("sox", ["-n", "-r", "16000", "-b", "16", "-c", "1", wav, "synth", "3.7", "pinknoise"]);
    // A CBR stream without a count header: a media element of the engine gives it no finite length.
    const file = madeEntry("old/晴天.mp3", (out) => run("lame", ["-S", "-t", "-b", "32", "--tt", "晴天", "--add-id3v2", wav, out]));
    // Its record was written before records held durations.
    await seed([
      {
        key: buildLocalMetadataKey(file),
        path: file.path,
        fileSize: file.fileSize,
        modifiedAt: file.modifiedAt,
        fileFormat: "mp3",
        title: "晴天",
        updatedAt: Date.now(),
      },
    ]);
    tags.records.known.clear();
    const [song] = await entriesToLocalSongs(scan, [file]);
    expect(song.duration).toBeUndefined();
    expect(reads).toEqual([]);
    const created = vi.spyOn(document, "createElement");
    const [filled] = await fillMissingDurations(scan, [song]);
    expect(Math.abs(filled.duration! - ffprobe(file.path))).toBeLessThan(1);
    expect(created).not.toHaveBeenCalledWith("audio");
    expect(reads).toEqual([file.path]);
  });
});

describe("nothing a scan found is lost at a restart", () => {
  /** The list as the next page load finds it: written by the store, read back from storage, with this page's memory gone. */
  function restart(songs: LocalSong[]): LocalSong[] {
    useLocalLibraryStore.getState().replaceFromDirectory(songs, dir);
    tags.parsed.clear();
    tags.records.known.clear();
    scan.settled.clear();
    reads.length = 0;
    lyricReads.length = 0;
    return readLocalLibrary().songs;
  }

  it("a lyric file's text is read again from the path kept with the song", async () => {
    const lyricPath = join(dir, "x/歌手 - 歌名.lrc");
    const gbkLyric = [0x5b, 0x30, 0x30, 0x3a, 0x30, 0x31, 0x5d, 0xc4, 0xe3, 0xba, 0xc3]; // "[00:01]你好" in GBK
    const songs = await entriesToLocalSongs(scan, [
      entry("x/歌手 - 歌名.mp3", new Uint8Array([0, 1, 2]), { lyricPath, lyricBytes: gbkLyric }),
      // Tags give the lyric here: the file beside it is not read again.
      entry("x/tagged.mp3", tagged, { lyricPath: join(dir, "x/tagged.lrc"), lyricBytes: utf8("[00:09]旁") }),
      // A lyric file too large to come with the scan has no text to come back.
      entry("x/big.mp3", new Uint8Array([0]), { lyricPath: join(dir, "x/big.lrc"), lyricBytes: null }),
    ]);
    mkdirSync(join(dir, "x"), { recursive: true });
    writeFileSync(lyricPath, new Uint8Array(gbkLyric));
    const restored = restart(songs);
    expect(restored.map((s) => s.lyricText)).toEqual([undefined, undefined, undefined]);
    const refreshed = await refreshLocalSongMetadata(scan, restored);
    expect(refreshed.map((s) => s.lyricText)).toEqual(["[00:01]你好", "[00:01]故事的小黄花", undefined]);
    expect(lyricReads).toEqual([lyricPath]);
    expect(reads).toEqual([]);
    // A lyric file gone since leaves the song as it was, and the pass does not try again for it.
    const again = restart(songs);
    writeFileSync(lyricPath, new Uint8Array(0));
    const emptied = await refreshLocalSongMetadata(scan, again);
    expect(emptied[0].lyricText).toBeUndefined();
    expect(needsMetadataRefresh(scan, emptied[0])).toBe(false);
  });

  it("a song whose record the cache trimmed reads its file again for its cover and lyrics", async () => {
    const songs = await entriesToLocalSongs(scan, [
      entry("t/tagged.mp3", tagged),
      entry("t/lyriconly.mp3", id3([frame("USLT", [3, ...utf8("chi"), 0, ...utf8("[00:01]词")])])),
      entry("t/untagged.mp3", new Uint8Array([1, 2, 3])),
    ]);
    await pendingMetadataWrites(tags.database);
    // A thousand newer records push the scan's two out, as a larger library's would; the records
    // written again after the restart are newer still.
    const scannedAt = Math.max(...(await allRecords()).map((r) => r.updatedAt));
    await seed(
      Array.from({ length: 1000 }, (_, i) => ({
        key: `/other/${i}.mp3:1:1:mp3`,
        path: `/other/${i}.mp3`,
        fileSize: 1,
        modifiedAt: 1,
        fileFormat: "mp3",
        title: `${i}`,
        updatedAt: scannedAt + 1,
      })),
    );
    await trimLocalMetadata(tags.database);
    expect((await allRecords()).some((r) => r.path.startsWith(dir))).toBe(false);
    vi.spyOn(Date, "now").mockReturnValue(scannedAt + 2);
    const restored = restart(songs);
    expect(restored.map((s) => [Boolean(s.coverUrl), s.lyricText])).toEqual([
      [false, undefined],
      [false, undefined],
      [false, undefined],
    ]);
    const refreshed = await refreshLocalSongMetadata(scan, restored);
    expect(refreshed.map((s) => [s.title, Boolean(s.coverUrl), s.lyricText])).toEqual([
      ["晴天", true, "[00:01]故事的小黄花"],
      ["lyriconly", false, "[00:01]词"],
      ["untagged", false, undefined],
    ]);
    // The two files are read once each; the file known to have no tags is not read again.
    expect(reads.sort()).toEqual([join(dir, "t/lyriconly.mp3"), join(dir, "t/tagged.mp3")]);
    await pendingTrim(tags.database);
    // Their records are back (the limit trimmed others), so the next page load needs no file.
    const next = restart(refreshed);
    expect((await refreshLocalSongMetadata(scan, next)).map((s) => Boolean(s.coverUrl))).toEqual([true, false, false]);
    expect(reads).toEqual([]);
  });

  it("a song stored before the no-tags mark existed is read once, then marked", async () => {
    const [song] = await entriesToLocalSongs(scan, [entry("m/plain.mp3", new Uint8Array([1, 2, 3]))]);
    const old = { ...song };
    delete old.noEmbeddedTags;
    const restored = restart([old]);
    const refreshed = await refreshLocalSongMetadata(scan, restored);
    expect(reads).toEqual([song.localPath]);
    expect(refreshed[0].noEmbeddedTags).toBe(true);
    const next = restart(refreshed);
    await refreshLocalSongMetadata(scan, next);
    expect(reads).toEqual([]);
  });
});

describe("downloadRecordToSong", () => {
  it("plays a download from its file and finds its cover and lyric by the cloud id", () => {
    const song = downloadRecordToSong({
      id: "/d/a.flac-1",
      songId: 7,
      title: "a",
      singerName: "",
      fileName: "a.flac",
      filePath: "/d/a.flac",
      fileSize: 10,
      downloadedAt: 1,
      lyricText: "[00:01]x",
    });
    expect(song).toMatchObject({
      id: "/d/a.flac",
      localPath: "/d/a.flac",
      cloudSongId: 7,
      sourceType: "local",
      singerName: "下载音乐",
      albumTitle: "下载音乐",
      fileFormat: "flac",
      localAssetUrl: "file:///d/a.flac",
      lyricText: "[00:01]x",
    });
  });
});
