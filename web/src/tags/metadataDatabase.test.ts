import { describe, expect, it, vi } from "vitest";
import { buildLocalMetadataKey } from "../shared/localFile";
import { clearLocalMetadata, getCachedLocalMetadata, resolveLocalMetadata } from "./metadataCache";
import { getRecords, localMetadataStats, METADATA_DB_NAME, pendingTrim, purgeLocalMetadata } from "./metadataDatabase";
import { allRecords, apic, frame, id3, revoked, seed, setUpTagFiles, title, utf8, writeSong, tagState } from "./testing";

setUpTagFiles();

describe("the trim after a burst of writes", () => {
  it("still deletes as many of the oldest records as were written past 1,000", async () => {
    const filler = Array.from({ length: 1000 }, (_, i) => ({
      key: `k${i}`,
      path: `/p${i}`,
      fileSize: 0,
      modifiedAt: 0,
      fileFormat: "mp3",
      title: `t${i}`,
      updatedAt: 1000 + i,
    }));
    await seed(filler);
    const files = Array.from({ length: 6 }, (_, i) => writeSong(`n${i}.mp3`, id3([title(`n${i}`)])));
    await Promise.all(files.map((file) => resolveLocalMetadata(tagState, file)));
    await pendingTrim(tagState.database);
    const keys = (await allRecords()).map((r) => r.key);
    expect(keys).toHaveLength(1000);
    expect(keys.filter((k) => /^k[0-5]$/.test(k))).toEqual([]);
    expect(keys).toContain("k6");
    for (const file of files) expect(keys).toContain(buildLocalMetadataKey(file));
  });
});

describe("looking up many records at once", () => {
  it("finds every stored one of a lookup placed over many slices, and none of the others", async () => {
    await seed(
      Array.from({ length: 40 }, (_, i) => ({
        key: `k${i}`,
        path: `/p${i}`,
        fileSize: 0,
        modifiedAt: 0,
        fileFormat: "mp3",
        title: `t${i}`,
        updatedAt: i,
      })),
    );
    // A clock that moves 5 ms at each look: a slice places two or three requests.
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (now += 5));
    const keys = Array.from({ length: 60 }, (_, i) => `k${59 - i}`);
    const found = await getRecords(tagState.database, keys);
    vi.restoreAllMocks();
    expect([...found.keys()].sort()).toEqual(Array.from({ length: 40 }, (_, i) => `k${i}`).sort());
    expect(found.get("k7")?.title).toBe("t7");
  });
});

describe("purge, clear and statistics", () => {
  it("purge with 0 days deletes what was written more than one day ago and revokes its cover", async () => {
    const now = Date.now();
    const recent = writeSong("r.mp3", id3([title("recent"), apic([1])]));
    await resolveLocalMetadata(tagState, recent);
    await seed([
      { key: "old", path: "/old", fileSize: 0, modifiedAt: 0, fileFormat: "", title: "old", updatedAt: now - 2 * 86_400_000 },
      { key: "edge", path: "/edge", fileSize: 0, modifiedAt: 0, fileFormat: "", title: "edge", updatedAt: now - 86_400_000 - 5_000 },
    ]);
    await purgeLocalMetadata(tagState.database, 0);
    expect((await allRecords()).map((r) => r.title)).toEqual(["recent"]);
    expect(revoked).toEqual([]);
  });

  it("counts records, picture bytes and UTF-8 lyric bytes, and clears everything", async () => {
    const lyricFrame = frame("USLT", [3, ...utf8("eng"), 0, ...utf8("歌词")]);
    await resolveLocalMetadata(tagState, writeSong("a.mp3", id3([title("a"), apic([1, 2, 3, 4]), lyricFrame])));
    await resolveLocalMetadata(tagState, writeSong("b.mp3", id3([title("b")])));
    expect(await localMetadataStats(tagState.database)).toEqual({ count: 2, artworkBytes: 4, lyricBytes: 6, totalBytes: 10 });
    await clearLocalMetadata(tagState);
    expect(revoked).toEqual(["blob:test/1"]);
    expect(await localMetadataStats(tagState.database)).toEqual({ count: 0, artworkBytes: 0, lyricBytes: 0, totalBytes: 0 });
  });
});

describe("the database connection", () => {
  it("serves a run of reads and writes over one connection instead of one per operation", async () => {
    const files = Array.from({ length: 12 }, (_, i) => writeSong(`s${i}.mp3`, id3([title(`t${i}`)])));
    const open = vi.spyOn(indexedDB, "open");
    try {
      const resolved = await Promise.all(files.map((file) => resolveLocalMetadata(tagState, file)));
      await pendingTrim(tagState.database);
      const cached = await Promise.all(files.map((file) => getCachedLocalMetadata(tagState, file)));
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
    await resolveLocalMetadata(tagState, writeSong("a.mp3", id3([title("a")])));
    const outcome = await new Promise<string>((resolve) => {
      const request = indexedDB.deleteDatabase(METADATA_DB_NAME);
      request.onsuccess = () => resolve("deleted");
      request.onblocked = () => resolve("blocked");
      request.onerror = () => resolve("failed");
    });
    expect(outcome).toBe("deleted");
    tagState.parsed.clear();
    expect(await getCachedLocalMetadata(tagState, writeSong("a.mp3", id3([title("a")])))).toBeUndefined();
    expect(await resolveLocalMetadata(tagState, writeSong("b.mp3", id3([title("b")])))).toEqual({ title: "b" });
    expect((await allRecords()).map((r) => r.title)).toEqual(["b"]);
  });

  it("hands tags out unstored while the database cannot be opened, and opens it again next time", async () => {
    const open = vi.spyOn(indexedDB, "open").mockImplementation(() => {
      throw new DOMException("refused", "UnknownError");
    });
    const file = writeSong("a.mp3", id3([title("离线")]));
    expect(await resolveLocalMetadata(tagState, file)).toEqual({ title: "离线" });
    await expect(localMetadataStats(tagState.database)).rejects.toThrow("refused");
    await expect(purgeLocalMetadata(tagState.database)).rejects.toThrow("refused");
    open.mockRestore();
    expect(await getCachedLocalMetadata(tagState, file)).toBeUndefined();
    tagState.parsed.clear();
    expect(await resolveLocalMetadata(tagState, file)).toEqual({ title: "离线" });
    expect(await allRecords()).toHaveLength(1);
  });
});
