/// <reference types="node" />
import { describe, expect, it, vi } from "vitest";
import { join } from "node:path";
import { buildLocalMetadataKey } from "../shared/localFile";
import { clearLocalMetadata, getCachedLocalMetadata, resolveLocalMetadata, resolveLocalTags } from "./metadataCache";
import { pendingTrim, purgeLocalMetadata } from "./metadataDatabase";
import { allRecords, apic, created, dir, genre, id3, reads, revoked, seed, setUpTagFiles, title, writeSong, tagState } from "./testing";
import type { LocalFileRef, LocalMetadataRecord } from "./types";

setUpTagFiles();

describe("resolveLocalMetadata", () => {
  it("stores what it read and hands the cached record out without reading again", async () => {
    const file = writeSong("a.mp3", id3([title("晴天"), apic([1, 2, 3])]));
    const first = await resolveLocalMetadata(tagState, file);
    expect(first).toEqual({ title: "晴天", coverUrl: "blob:test/1" });
    tagState.parsed.clear();
    const again = await resolveLocalMetadata(tagState, file);
    expect(again).toEqual(first);
    expect(reads).toHaveLength(1);
    expect(created).toHaveLength(1); // the cover address is made once and reused
    const [record] = await allRecords();
    expect(record.key).toBe(buildLocalMetadataKey(file));
    expect(Object.prototype.toString.call(record.artwork!.bytes)).toBe("[object Uint8Array]");
  });

  it("keeps what it found in the database for the page, until the record is cleared or purged", async () => {
    const file = writeSong("a.mp3", id3([title("晴天"), apic([1, 2, 3])]));
    const first = await resolveLocalMetadata(tagState, file);
    tagState.parsed.clear();
    // The database read itself is not repeated: a blocked database would leave it waiting.
    const open = vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("refused", "UnknownError");
    });
    expect(await resolveLocalMetadata(tagState, file)).toEqual(first);
    expect(await getCachedLocalMetadata(tagState, file)).toEqual(first);
    open.mockRestore();
    expect(reads).toHaveLength(1);
    await clearLocalMetadata(tagState);
    expect(await getCachedLocalMetadata(tagState, file)).toBeUndefined();
    expect(await resolveLocalMetadata(tagState, file)).toEqual({ title: "晴天", coverUrl: "blob:test/2" });
    expect(reads).toHaveLength(2);

    const old = writeSong("old.mp3", id3([title("old")]));
    await seed([
      {
        ...old,
        key: buildLocalMetadataKey(old),
        fileFormat: "mp3",
        fileSize: old.fileSize!,
        modifiedAt: old.modifiedAt!,
        title: "旧",
        updatedAt: 1,
      } as LocalMetadataRecord,
    ]);
    expect(await getCachedLocalMetadata(tagState, old)).toEqual({ title: "旧" });
    await purgeLocalMetadata(tagState.database, 1);
    expect(await getCachedLocalMetadata(tagState, old)).toBeUndefined();
  });

  it("leaves no record for a file whose only tag is a genre, but stores a picture alone", async () => {
    expect(await resolveLocalMetadata(tagState, writeSong("g.mp3", id3([genre("Pop")])))).toBeUndefined();
    expect(await allRecords()).toHaveLength(0);
    expect(await resolveLocalMetadata(tagState, writeSong("p.mp3", id3([apic([5])])))).toEqual({ coverUrl: "blob:test/1" });
    expect(await allRecords()).toHaveLength(1);
  });

  it("treats a failed native read as a file without tags", async () => {
    expect(await resolveLocalMetadata(tagState, { path: join(dir, "gone.mp3"), fileName: "gone.mp3", fileFormat: "mp3" })).toBeUndefined();
  });

  it("hands a browser file's tags out without storing them", async () => {
    const blob = new Blob([id3([title("预览")]) as BlobPart]);
    expect(await resolveLocalMetadata(tagState, { path: "c.mp3", fileName: "c.mp3", browserFile: blob })).toEqual({ title: "预览" });
    expect(await allRecords()).toHaveLength(0);
  });

  it("gives each browser-chosen file its own cover address", async () => {
    const a = new Blob([id3([title("甲"), apic([1])]) as BlobPart]);
    const b = new Blob([id3([title("乙"), apic([2])]) as BlobPart]);
    const first = await resolveLocalMetadata(tagState, { path: "a.mp3", fileName: "a.mp3", browserFile: a });
    const second = await resolveLocalMetadata(tagState, { path: "b.mp3", fileName: "b.mp3", browserFile: b });
    expect(first?.coverUrl).toBeTruthy();
    expect(second?.coverUrl).toBeTruthy();
    expect(second?.coverUrl).not.toBe(first?.coverUrl);
    await clearLocalMetadata(tagState);
    expect(revoked).toEqual(expect.arrayContaining([first!.coverUrl, second!.coverUrl]));
  });

  it("writing the 1,001st record deletes the oldest, without revoking an address a page may still show", async () => {
    const oldest = writeSong("old.mp3", id3([title("old"), apic([7])]));
    await resolveLocalMetadata(tagState, oldest); // makes a cover address for it
    const oldKey = buildLocalMetadataKey(oldest);
    const [oldRecord] = await allRecords();
    await seed([{ ...oldRecord, updatedAt: 1 }]);
    const filler = Array.from({ length: 999 }, (_, i) => ({
      key: `k${i}`,
      path: `/p${i}`,
      fileSize: 0,
      modifiedAt: 0,
      fileFormat: "mp3",
      title: `t${i}`,
      updatedAt: 1000 + i,
    }));
    await seed(filler);
    expect(await allRecords()).toHaveLength(1000);
    await resolveLocalMetadata(tagState, writeSong("new.mp3", id3([title("new")])));
    await pendingTrim(tagState.database);
    const keys = (await allRecords()).map((r) => r.key);
    expect(keys).toHaveLength(1000);
    expect(keys).not.toContain(oldKey);
    expect(revoked).toEqual([]);
    await clearLocalMetadata(tagState);
    expect(revoked).toContain("blob:test/1");
  });
});

describe("resolveLocalTags", () => {
  const picture = (bytes: number[]) => ({ bytes, mimeType: "image/png", fileName: "a-cover.png" });
  /** The picture's bytes as numbers: a typed array back from the database is of another realm. */
  const resolved = async (file: LocalFileRef) => {
    const tags = await resolveLocalTags(tagState, file);
    return tags?.artwork ? { ...tags, artwork: { ...tags.artwork, bytes: Array.from(tags.artwork.bytes) } } : tags;
  };

  it("reads a file once: later, and after a reload, its tags and picture bytes come from the record", async () => {
    const file = writeSong("a.mp3", id3([title("晴天"), apic([1, 2, 3])]));
    const expected = { title: "晴天", artwork: picture([1, 2, 3]) };
    expect(await resolved(file)).toEqual(expected);
    expect(await allRecords()).toHaveLength(1);
    tagState.parsed.clear();
    tagState.records.known.clear();
    expect(await resolved(file)).toEqual(expected);
    expect(reads).toHaveLength(1);
  });

  it("takes the record the local page stored, the picture's bytes from the database", async () => {
    const withPicture = writeSong("a.mp3", id3([title("晴天"), apic([7, 8])]));
    const plain = writeSong("b.mp3", id3([title("七里香")]));
    await resolveLocalMetadata(tagState, withPicture);
    await resolveLocalMetadata(tagState, plain);
    tagState.parsed.clear();
    expect(await resolved(withPicture)).toEqual({ title: "晴天", artwork: picture([7, 8]) });
    // A record the page knows to have no picture needs no database: a refused one changes nothing.
    const open = vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("refused", "UnknownError");
    });
    expect(await resolveLocalTags(tagState, plain)).toEqual({ title: "七里香" });
    open.mockRestore();
    expect(reads).toHaveLength(2);
  });

  it.each([
    ["a genre alone, handed out but not stored", () => writeSong("g.mp3", id3([genre("Pop")])), { genre: "Pop" }, 1],
    ["a format without tags, neither read nor looked up", () => writeSong("w.wav", id3([title("无")])), undefined, 0],
    [
      "a browser-chosen file, read but not stored",
      () => ({ path: "c.mp3", fileName: "c.mp3", browserFile: new Blob([id3([title("预览")]) as BlobPart]) }),
      { title: "预览" },
      0,
    ],
  ])("%s", async (_name, make, expected, shellReads) => {
    expect(await resolveLocalTags(tagState, make())).toEqual(expected);
    expect(reads).toHaveLength(shellReads);
    expect(await allRecords()).toHaveLength(0);
  });

  it("rejects with the shell's text when a file it has to read is gone", async () => {
    await expect(resolveLocalTags(tagState, { path: join(dir, "gone.mp3"), fileName: "gone.mp3", fileFormat: "mp3" })).rejects.toBe(
      "文件不存在，请重新选择",
    );
  });
});
