/// <reference types="node" />
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { artworkToFile, lyricsToBytes } from "./convert";
import { buildLocalMetadataKey } from "../shared/localFile";
import {
  clearLocalMetadata,
  forgetKnownRecords,
  getCachedLocalMetadata,
  localMetadataStats,
  METADATA_DB_NAME,
  pendingTrim,
  purgeLocalMetadata,
  resolveLocalMetadata,
  resolveLocalTags,
} from "./metadataCache";
import { readEmbeddedTags, resetTagMemoryCache, TAG_HEAD_BYTES } from "./readEmbeddedTags";
import { FIRST_HEAD_READ_BYTES } from "./tagHead";
import { normalizeLyricText } from "./text";
import type { LocalFileRef, LocalMetadataRecord } from "./types";

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
const frame = (id: string, body: number[]) => [...utf8(id), 0, 0, (body.length >> 8) & 0xff, body.length & 0xff, 0, 0, ...body];
function id3(frames: number[][]): Uint8Array {
  const body = frames.flat();
  return new Uint8Array([...utf8("ID3"), 3, 0, 0, ...syncSafe(body.length), ...body]);
}
const title = (t: string) => frame("TIT2", [3, ...utf8(t)]);
const genre = (t: string) => frame("TCON", [3, ...utf8(t)]);
const apic = (bytes: number[]) => frame("APIC", [0, ...utf8("image/png"), 0, 3, 0, ...bytes]);

let dir: string;
let reads: Array<{ path: string; maxBytes: number }>;
let created: string[];
let revoked: string[];

/** The shell's file read, answered from real files on disk. */
function installShell() {
  reads = [];
  window.__ORVALE_SHELL__ = {
    label: "main",
    convertFileSrc: (p: string) => `file://${p}`,
    invoke: async (command: string, args?: Record<string, unknown>) => {
      if (command !== "read_local_file_head_bytes") throw `Command ${command} not found`;
      const { path, maxBytes } = args as { path: string; maxBytes: number };
      reads.push({ path, maxBytes });
      try {
        const bytes = readFileSync(path);
        return { fileName: path.split("/").pop(), bytes: new Uint8Array(bytes.subarray(0, maxBytes)) };
      } catch {
        throw "文件不存在，请重新选择";
      }
    },
  };
}

function writeSong(name: string, bytes: Uint8Array): LocalFileRef {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return { path, fileName: name, fileSize: bytes.length, modifiedAt: 1_700_000_000_000, fileFormat: name.split(".").pop() };
}

function deleteDatabase(): Promise<void> {
  return new Promise((resolve) => {
    const request = indexedDB.deleteDatabase(METADATA_DB_NAME);
    request.onsuccess = request.onerror = request.onblocked = () => resolve();
  });
}

async function allRecords(): Promise<LocalMetadataRecord[]> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(METADATA_DB_NAME, 1);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("metadata")) {
        db.close();
        resolve([]);
        return;
      }
      const request = db.transaction("metadata").objectStore("metadata").getAll();
      request.onsuccess = () => {
        db.close();
        resolve(request.result as LocalMetadataRecord[]);
      };
      request.onerror = () => reject(request.error);
    };
    open.onerror = () => reject(open.error);
  });
}

async function seed(records: LocalMetadataRecord[]): Promise<void> {
  await getCachedLocalMetadata({ path: "/none", fileName: "none.mp3" }); // creates the store
  await new Promise<void>((resolve, reject) => {
    const open = indexedDB.open(METADATA_DB_NAME, 1);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("metadata", "readwrite");
      for (const r of records) tx.objectStore("metadata").put(r);
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
}

beforeEach(async () => {
  dir = mkdtempSync(join(tmpdir(), "orvale-tags-"));
  installShell();
  resetTagMemoryCache();
  await clearLocalMetadata().catch(() => undefined);
  await deleteDatabase();
  created = [];
  revoked = [];
  let n = 0;
  URL.createObjectURL = vi.fn(() => {
    const url = `blob:test/${++n}`;
    created.push(url);
    return url;
  });
  URL.revokeObjectURL = vi.fn((url: string) => {
    revoked.push(url);
  });
});

afterEach(() => {
  delete window.__ORVALE_SHELL__;
});

describe("readEmbeddedTags", () => {
  it("reads the head through the shell, a first read of far less than 16 MiB, and by upper-case extension", async () => {
    const file = writeSong("SONG.MP3", id3([title("夜曲")]));
    expect(await readEmbeddedTags({ ...file, fileFormat: "" })).toEqual({ title: "夜曲" });
    expect(reads).toEqual([{ path: file.path, maxBytes: FIRST_HEAD_READ_BYTES }]);
    expect(FIRST_HEAD_READ_BYTES).toBeLessThan(TAG_HEAD_BYTES);
  });

  it("reads on to the end of a tag larger than the first read, and no further", async () => {
    const picture = new Uint8Array(FIRST_HEAD_READ_BYTES).map((_, i) => 1 + (i % 250));
    const apicHead = [...utf8("APIC"), ...[24, 16, 8, 0].map((shift) => ((picture.length + 13) >>> shift) & 0xff), 0, 0];
    const frames = [...title("长"), ...apicHead, 0, ...utf8("image/png"), 0, 3, 0];
    const tagLength = 10 + frames.length + picture.length;
    const bytes = new Uint8Array(tagLength + 2 * FIRST_HEAD_READ_BYTES).fill(0xff);
    bytes.set([...utf8("ID3"), 3, 0, 0, ...syncSafe(tagLength - 10), ...frames]);
    bytes.set(picture, 10 + frames.length);
    const file = writeSong("long.mp3", bytes);
    const tags = await readEmbeddedTags(file);
    expect(tags?.title).toBe("长");
    expect(tags?.artwork?.bytes.length).toBe(picture.length);
    expect(reads.map((r) => r.maxBytes)).toEqual([FIRST_HEAD_READ_BYTES, tagLength]);
  });

  it.each([
    ["a wav file", "a.wav", "wav"],
    ["an m4a file", "a.m4a", ""],
  ])("never reads %s", async (_name, fileName, fileFormat) => {
    expect(await readEmbeddedTags({ path: join(dir, fileName), fileName, fileFormat })).toBeUndefined();
    expect(reads).toHaveLength(0);
  });

  it("sends a FLAC file labelled mp3 to the ID3 reader, which finds nothing", async () => {
    const file = writeSong("a.flac", new Uint8Array([0x66, 0x4c, 0x61, 0x43, 0x84, 0, 0, 0]));
    expect(await readEmbeddedTags({ ...file, fileFormat: "mp3" })).toEqual({});
  });

  it("rejects with the shell's text when the file is gone", async () => {
    await expect(readEmbeddedTags({ path: join(dir, "gone.mp3"), fileName: "gone.mp3" })).rejects.toBe("文件不存在，请重新选择");
  });

  it("gives nothing outside the shell for a file without a browser file", async () => {
    delete window.__ORVALE_SHELL__;
    expect(await readEmbeddedTags({ path: "/x/a.mp3", fileName: "a.mp3" })).toBeUndefined();
  });

  it("keeps 300 results in memory: the 301st read drops the first", async () => {
    const file = writeSong("a.mp3", id3([title("t")]));
    for (let i = 0; i <= 300; i++) await readEmbeddedTags({ ...file, modifiedAt: i });
    expect(reads).toHaveLength(301);
    await readEmbeddedTags({ ...file, modifiedAt: 300 });
    expect(reads).toHaveLength(301);
    await readEmbeddedTags({ ...file, modifiedAt: 0 });
    expect(reads).toHaveLength(302);
  });

  it("reads only the head of a browser-chosen file and never caches it", async () => {
    const tagBytes = id3([title("浏览器")]);
    const big = new Blob([tagBytes as BlobPart, new Uint8Array(TAG_HEAD_BYTES)]);
    const slice = vi.spyOn(big, "slice");
    const ref = { path: "b.mp3", fileName: "b.mp3", browserFile: big };
    expect(await readEmbeddedTags(ref)).toEqual({ title: "浏览器" });
    expect(slice.mock.calls).toEqual([[0, FIRST_HEAD_READ_BYTES]]);
    expect(reads).toHaveLength(0);
    // A file past the 16 MiB head is built in the test environment's Blob: seconds on a busy machine.
  }, 30_000);
});

describe("resolveLocalMetadata", () => {
  it("stores what it read and hands the cached record out without reading again", async () => {
    const file = writeSong("a.mp3", id3([title("晴天"), apic([1, 2, 3])]));
    const first = await resolveLocalMetadata(file);
    expect(first).toEqual({ title: "晴天", coverUrl: "blob:test/1" });
    resetTagMemoryCache();
    const again = await resolveLocalMetadata(file);
    expect(again).toEqual(first);
    expect(reads).toHaveLength(1);
    expect(created).toHaveLength(1); // the cover address is made once and reused
    const [record] = await allRecords();
    expect(record.key).toBe(buildLocalMetadataKey(file));
    expect(Object.prototype.toString.call(record.artwork!.bytes)).toBe("[object Uint8Array]");
  });

  it("keeps what it found in the database for the page, until the record is cleared or purged", async () => {
    const file = writeSong("a.mp3", id3([title("晴天"), apic([1, 2, 3])]));
    const first = await resolveLocalMetadata(file);
    resetTagMemoryCache();
    // The database read itself is not repeated: a blocked database would leave it waiting.
    const open = vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("refused", "UnknownError");
    });
    expect(await resolveLocalMetadata(file)).toEqual(first);
    expect(await getCachedLocalMetadata(file)).toEqual(first);
    open.mockRestore();
    expect(reads).toHaveLength(1);
    await clearLocalMetadata();
    expect(await getCachedLocalMetadata(file)).toBeUndefined();
    expect(await resolveLocalMetadata(file)).toEqual({ title: "晴天", coverUrl: "blob:test/2" });
    expect(reads).toHaveLength(2);

    const old = writeSong("old.mp3", id3([title("old")]));
    await seed([{ ...old, key: buildLocalMetadataKey(old), fileFormat: "mp3", fileSize: old.fileSize!, modifiedAt: old.modifiedAt!, title: "旧", updatedAt: 1 } as LocalMetadataRecord]);
    expect(await getCachedLocalMetadata(old)).toEqual({ title: "旧" });
    await purgeLocalMetadata(1);
    expect(await getCachedLocalMetadata(old)).toBeUndefined();
  });

  it("leaves no record for a file whose only tag is a genre, but stores a picture alone", async () => {
    expect(await resolveLocalMetadata(writeSong("g.mp3", id3([genre("Pop")])))).toBeUndefined();
    expect(await allRecords()).toHaveLength(0);
    expect(await resolveLocalMetadata(writeSong("p.mp3", id3([apic([5])])))).toEqual({ coverUrl: "blob:test/1" });
    expect(await allRecords()).toHaveLength(1);
  });

  it("treats a failed native read as a file without tags", async () => {
    expect(await resolveLocalMetadata({ path: join(dir, "gone.mp3"), fileName: "gone.mp3", fileFormat: "mp3" })).toBeUndefined();
  });

  it("hands a browser file's tags out without storing them", async () => {
    const blob = new Blob([id3([title("预览")]) as BlobPart]);
    expect(await resolveLocalMetadata({ path: "c.mp3", fileName: "c.mp3", browserFile: blob })).toEqual({ title: "预览" });
    expect(await allRecords()).toHaveLength(0);
  });

  it("gives each browser-chosen file its own cover address", async () => {
    const a = new Blob([id3([title("甲"), apic([1])]) as BlobPart]);
    const b = new Blob([id3([title("乙"), apic([2])]) as BlobPart]);
    const first = await resolveLocalMetadata({ path: "a.mp3", fileName: "a.mp3", browserFile: a });
    const second = await resolveLocalMetadata({ path: "b.mp3", fileName: "b.mp3", browserFile: b });
    expect(first?.coverUrl).toBeTruthy();
    expect(second?.coverUrl).toBeTruthy();
    expect(second?.coverUrl).not.toBe(first?.coverUrl);
    await clearLocalMetadata();
    expect(revoked).toEqual(expect.arrayContaining([first!.coverUrl, second!.coverUrl]));
  });

  it("writing the 1,001st record deletes the oldest, without revoking an address a page may still show", async () => {
    const oldest = writeSong("old.mp3", id3([title("old"), apic([7])]));
    await resolveLocalMetadata(oldest); // makes a cover address for it
    const oldKey = buildLocalMetadataKey(oldest);
    const [oldRecord] = await allRecords();
    await seed([{ ...oldRecord, updatedAt: 1 }]);
    const filler = Array.from({ length: 999 }, (_, i) => ({
      key: `k${i}`, path: `/p${i}`, fileSize: 0, modifiedAt: 0, fileFormat: "mp3", title: `t${i}`, updatedAt: 1000 + i,
    }));
    await seed(filler);
    expect(await allRecords()).toHaveLength(1000);
    await resolveLocalMetadata(writeSong("new.mp3", id3([title("new")])));
    await pendingTrim();
    const keys = (await allRecords()).map((r) => r.key);
    expect(keys).toHaveLength(1000);
    expect(keys).not.toContain(oldKey);
    expect(revoked).toEqual([]);
    await clearLocalMetadata();
    expect(revoked).toContain("blob:test/1");
  });
});

describe("resolveLocalTags", () => {
  const picture = (bytes: number[]) => ({ bytes, mimeType: "image/png", fileName: "a-cover.png" });
  /** The picture's bytes as numbers: a typed array back from the database is of another realm. */
  const resolved = async (file: LocalFileRef) => {
    const tags = await resolveLocalTags(file);
    return tags?.artwork ? { ...tags, artwork: { ...tags.artwork, bytes: Array.from(tags.artwork.bytes) } } : tags;
  };

  it("reads a file once: later, and after a reload, its tags and picture bytes come from the record", async () => {
    const file = writeSong("a.mp3", id3([title("晴天"), apic([1, 2, 3])]));
    const expected = { title: "晴天", artwork: picture([1, 2, 3]) };
    expect(await resolved(file)).toEqual(expected);
    expect(await allRecords()).toHaveLength(1);
    resetTagMemoryCache();
    forgetKnownRecords();
    expect(await resolved(file)).toEqual(expected);
    expect(reads).toHaveLength(1);
  });

  it("takes the record the local page stored, the picture's bytes from the database", async () => {
    const withPicture = writeSong("a.mp3", id3([title("晴天"), apic([7, 8])]));
    const plain = writeSong("b.mp3", id3([title("七里香")]));
    await resolveLocalMetadata(withPicture);
    await resolveLocalMetadata(plain);
    resetTagMemoryCache();
    expect(await resolved(withPicture)).toEqual({ title: "晴天", artwork: picture([7, 8]) });
    // A record the page knows to have no picture needs no database: a refused one changes nothing.
    const open = vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("refused", "UnknownError");
    });
    expect(await resolveLocalTags(plain)).toEqual({ title: "七里香" });
    open.mockRestore();
    expect(reads).toHaveLength(2);
  });

  it.each([
    ["a genre alone, handed out but not stored", () => writeSong("g.mp3", id3([genre("Pop")])), { genre: "Pop" }, 1],
    ["a format without tags, neither read nor looked up", () => writeSong("w.wav", id3([title("无")])), undefined, 0],
    ["a browser-chosen file, read but not stored", () => ({ path: "c.mp3", fileName: "c.mp3", browserFile: new Blob([id3([title("预览")]) as BlobPart]) }), { title: "预览" }, 0],
  ])("%s", async (_name, make, expected, shellReads) => {
    expect(await resolveLocalTags(make())).toEqual(expected);
    expect(reads).toHaveLength(shellReads);
    expect(await allRecords()).toHaveLength(0);
  });

  it("rejects with the shell's text when a file it has to read is gone", async () => {
    await expect(resolveLocalTags({ path: join(dir, "gone.mp3"), fileName: "gone.mp3", fileFormat: "mp3" })).rejects.toBe("文件不存在，请重新选择");
  });
});

describe("the trim after a burst of writes", () => {
  it("still deletes as many of the oldest records as were written past 1,000", async () => {
    const filler = Array.from({ length: 1000 }, (_, i) => ({
      key: `k${i}`, path: `/p${i}`, fileSize: 0, modifiedAt: 0, fileFormat: "mp3", title: `t${i}`, updatedAt: 1000 + i,
    }));
    await seed(filler);
    const files = Array.from({ length: 6 }, (_, i) => writeSong(`n${i}.mp3`, id3([title(`n${i}`)])));
    await Promise.all(files.map((file) => resolveLocalMetadata(file)));
    await pendingTrim();
    const keys = (await allRecords()).map((r) => r.key);
    expect(keys).toHaveLength(1000);
    expect(keys.filter((k) => /^k[0-5]$/.test(k))).toEqual([]);
    expect(keys).toContain("k6");
    for (const file of files) expect(keys).toContain(buildLocalMetadataKey(file));
  });
});

describe("purge, clear and statistics", () => {
  it("purge with 0 days deletes what was written more than one day ago and revokes its cover", async () => {
    const now = Date.now();
    const recent = writeSong("r.mp3", id3([title("recent"), apic([1])]));
    await resolveLocalMetadata(recent);
    await seed([
      { key: "old", path: "/old", fileSize: 0, modifiedAt: 0, fileFormat: "", title: "old", updatedAt: now - 2 * 86_400_000 },
      { key: "edge", path: "/edge", fileSize: 0, modifiedAt: 0, fileFormat: "", title: "edge", updatedAt: now - 86_400_000 - 5_000 },
    ]);
    await purgeLocalMetadata(0);
    expect((await allRecords()).map((r) => r.title)).toEqual(["recent"]);
    expect(revoked).toEqual([]);
  });

  it("counts records, picture bytes and UTF-8 lyric bytes, and clears everything", async () => {
    const lyricFrame = frame("USLT", [3, ...utf8("eng"), 0, ...utf8("歌词")]);
    await resolveLocalMetadata(writeSong("a.mp3", id3([title("a"), apic([1, 2, 3, 4]), lyricFrame])));
    await resolveLocalMetadata(writeSong("b.mp3", id3([title("b")])));
    expect(await localMetadataStats()).toEqual({ count: 2, artworkBytes: 4, lyricBytes: 6, totalBytes: 10 });
    await clearLocalMetadata();
    expect(revoked).toEqual(["blob:test/1"]);
    expect(await localMetadataStats()).toEqual({ count: 0, artworkBytes: 0, lyricBytes: 0, totalBytes: 0 });
  });
});

describe("converters", () => {
  it.each([
    [undefined, ""],
    ["\uFEFF  a\r\nb\rc  ", "a\nb\nc"],
    ["\uFEFF\uFEFFx", "x"],
  ])("normalizeLyricText(%j) = %j", (input, expected) => {
    expect(normalizeLyricText(input)).toBe(expected);
  });

  it.each([
    ["\r\n\n\r", undefined],
    ["词", [0xe8, 0xaf, 0x8d]],
  ])("lyricsToBytes(%j)", (input, expected) => {
    expect(lyricsToBytes(input)).toEqual(expected);
  });

  it("turns artwork into a named file, with defaults", async () => {
    expect(artworkToFile({ bytes: new Uint8Array(0), mimeType: "image/png", fileName: "x.png" })).toBeUndefined();
    const file = artworkToFile({ bytes: new Uint8Array([1, 2]), mimeType: "", fileName: "" })!;
    expect(file.name).toBe("cover.jpg");
    expect(file.type).toBe("image/jpeg");
    expect(file.size).toBe(2);
  });
});

describe("the database connection", () => {
  it("serves a run of reads and writes over one connection instead of one per operation", async () => {
    const files = Array.from({ length: 12 }, (_, i) => writeSong(`s${i}.mp3`, id3([title(`t${i}`)])));
    const open = vi.spyOn(indexedDB, "open");
    try {
      const resolved = await Promise.all(files.map((file) => resolveLocalMetadata(file)));
      await pendingTrim();
      const cached = await Promise.all(files.map((file) => getCachedLocalMetadata(file)));
      expect(open.mock.calls.length).toBeLessThanOrEqual(1);
      // Reads and writes that shared a transaction each got their own record back.
      const titles = files.map((_, i) => `t${i}`);
      expect(resolved.map((meta) => meta?.title)).toEqual(titles);
      expect(cached.map((meta) => meta?.title)).toEqual(titles);
    } finally {
      open.mockRestore();
    }
    expect(await allRecords()).toHaveLength(12);
  });

  it("lets another party delete the database while it is in use, then works on a fresh one", async () => {
    await resolveLocalMetadata(writeSong("a.mp3", id3([title("a")])));
    const outcome = await new Promise<string>((resolve) => {
      const request = indexedDB.deleteDatabase(METADATA_DB_NAME);
      request.onsuccess = () => resolve("deleted");
      request.onblocked = () => resolve("blocked");
      request.onerror = () => resolve("failed");
    });
    expect(outcome).toBe("deleted");
    resetTagMemoryCache();
    expect(await getCachedLocalMetadata(writeSong("a.mp3", id3([title("a")])))).toBeUndefined();
    expect(await resolveLocalMetadata(writeSong("b.mp3", id3([title("b")])))).toEqual({ title: "b" });
    expect((await allRecords()).map((r) => r.title)).toEqual(["b"]);
  });

  it("hands tags out unstored while the database cannot be opened, and opens it again next time", async () => {
    const open = vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("refused", "UnknownError");
    });
    const file = writeSong("a.mp3", id3([title("离线")]));
    expect(await resolveLocalMetadata(file)).toEqual({ title: "离线" });
    await expect(localMetadataStats()).rejects.toThrow("refused");
    await expect(purgeLocalMetadata()).rejects.toThrow("refused");
    open.mockRestore();
    expect(await getCachedLocalMetadata(file)).toBeUndefined();
    resetTagMemoryCache();
    expect(await resolveLocalMetadata(file)).toEqual({ title: "离线" });
    expect(await allRecords()).toHaveLength(1);
  });
});
