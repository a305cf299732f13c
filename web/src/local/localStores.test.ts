import { beforeEach, describe, expect, it, vi } from "vitest";
import { DOWNLOAD_HISTORY_KEY, useDownloadHistoryStore, type NewDownloadRecord } from "../downloads/downloadHistoryStore";
import {
  LIBRARY_WRITE_AT_ONCE_MAX,
  LOCAL_LIBRARY_KEY,
  prepareStoredSongs,
  readLocalLibrary,
  useLocalLibraryStore,
} from "./localLibraryStore";
import { CLOSE_REQUESTED_EVENT, SHELL_EVENT_DOM_NAME } from "../native";
import { stripRuntimeFields } from "../shared/songs";
import type { LocalSong } from "./localSong";
import { STORAGE_FULL_TEXT } from "../shared/listStorage";

const song = (path: string, extra: Partial<LocalSong> = {}): LocalSong => ({
  id: path,
  localPath: path,
  sourceType: "local",
  title: path,
  ...extra,
});
const record = (filePath: string): NewDownloadRecord => ({ songId: 1, title: "t", fileName: "t.mp3", filePath, fileSize: 3 });

beforeEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  useLocalLibraryStore.getState().clearSongs();
  useDownloadHistoryStore.getState().clearRecords();
});

describe("LocalLibraryStore", () => {
  it.each([
    ["missing", null, { songs: [], currentDirectory: "" }],
    ["unreadable", "{not json", { songs: [], currentDirectory: "" }],
    ["songs not a list", JSON.stringify({ songs: 5, currentDirectory: "/m" }), { songs: [], currentDirectory: "/m" }],
    ["no folder", JSON.stringify({ songs: [{ id: "/a" }] }), { songs: [{ id: "/a" }], currentDirectory: "" }],
  ])("reads a %s value", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(LOCAL_LIBRARY_KEY, stored);
    expect(readLocalLibrary()).toEqual(expected);
  });

  it("stores songs without runtime fields but keeps them in memory", () => {
    const withRuntime = song("/m/a.mp3", { browserObjectUrl: "blob:1", lyricText: "l", coverUrl: "blob:2", fullCoverUrl: "http://c" });
    useLocalLibraryStore.getState().replaceFromDirectory([withRuntime], "/m");
    const stored = JSON.parse(localStorage.getItem(LOCAL_LIBRARY_KEY)!);
    expect(stored).toEqual({
      songs: [{ id: "/m/a.mp3", localPath: "/m/a.mp3", sourceType: "local", title: "/m/a.mp3", fullCoverUrl: "http://c" }],
      currentDirectory: "/m",
    });
    expect(useLocalLibraryStore.getState().songs[0].lyricText).toBe("l");
  });

  it("stores each write's list as it is, also when a later write replaces a few songs of it", async () => {
    const store = useLocalLibraryStore.getState();
    const songs = [song("/m/a.mp3", { coverUrl: "blob:1" }), song("/m/b.mp3"), song("/m/c.mp3", { lyricText: "l" })];
    await prepareStoredSongs(songs);
    store.replaceFromDirectory(songs, '/m/"x"');
    const stored = () => JSON.parse(localStorage.getItem(LOCAL_LIBRARY_KEY)!);
    expect(stored()).toEqual({ songs: songs.map((s) => stripRuntimeFields(s)), currentDirectory: '/m/"x"' });
    // A pass replaces one song by a copy with its duration; a song the list no longer has is gone.
    store.setSongs([songs[0], { ...songs[1], duration: 180 }]);
    expect(stored().songs).toEqual([stripRuntimeFields(songs[0]), { ...songs[1], duration: 180 }]);
    // A song that cannot be written as JSON is refused as storage refuses it, and the list stays in memory.
    store.setSongs([song("/m/d.mp3", { duration: 1n as unknown as number })]);
    expect(useLocalLibraryStore.getState()).toMatchObject({ saveFailure: STORAGE_FULL_TEXT, songs: [{ id: "/m/d.mp3" }] });
  });

  it("appends only songs whose path is new", () => {
    const store = useLocalLibraryStore.getState();
    store.setSongs([song("a"), song("b")]);
    store.appendSongs([song("b"), song("c"), song("c")]);
    expect(useLocalLibraryStore.getState().songs.map((s) => s.id)).toEqual(["a", "b", "c"]);
  });

  it("clearRuntimeMetadata drops lyrics, keys and object covers", () => {
    useLocalLibraryStore
      .getState()
      .setSongs([song("a", { lyricText: "x", localMetadataKey: "k", coverUrl: "blob:c", fullCoverUrl: "https://x" })]);
    useLocalLibraryStore.getState().clearRuntimeMetadata();
    expect(useLocalLibraryStore.getState().songs[0]).toEqual(song("a", { fullCoverUrl: "https://x" }));
  });

  it("keeps the list in memory and reports a full storage instead of throwing", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => useLocalLibraryStore.getState().setSongs([song("a")])).not.toThrow();
    expect(useLocalLibraryStore.getState().songs).toHaveLength(1);
    expect(useLocalLibraryStore.getState().saveFailure).toBe(STORAGE_FULL_TEXT);
    vi.restoreAllMocks();
    useLocalLibraryStore.getState().setSongs([song("a")]);
    expect(useLocalLibraryStore.getState().saveFailure).toBe("");
  });
});

describe("LocalLibraryStore with a long list", () => {
  const longList = (tag: string) => Array.from({ length: LIBRARY_WRITE_AT_ONCE_MAX + 1 }, (_, i) => song(`/m/${tag}${i}.mp3`));
  const storedPaths = () =>
    (JSON.parse(localStorage.getItem(LOCAL_LIBRARY_KEY) ?? "{}") as { songs?: LocalSong[] }).songs?.map((s) => s.id);

  it("shows the list at once and writes it after the paint, once, as it stands by then", async () => {
    const writes = vi.spyOn(Storage.prototype, "setItem");
    const store = useLocalLibraryStore.getState();
    const first = longList("a");
    const second = longList("b");
    store.replaceFromDirectory(first, "/m");
    store.setSongs(second);
    expect(useLocalLibraryStore.getState().songs).toBe(second);
    expect(storedPaths()).toEqual([]);
    await vi.waitFor(() => expect(storedPaths()).toEqual(second.map((s) => s.id)));
    expect(writes.mock.calls.filter(([key]) => key === LOCAL_LIBRARY_KEY)).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(LOCAL_LIBRARY_KEY)!).currentDirectory).toBe("/m");
  });

  it.each([
    [
      "the page is hidden",
      () => {
        vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
        document.dispatchEvent(new Event("visibilitychange"));
      },
    ],
    ["the page is left", () => window.dispatchEvent(new Event("pagehide"))],
    [
      "the window is asked to close",
      () => window.dispatchEvent(new CustomEvent(SHELL_EVENT_DOM_NAME, { detail: { event: CLOSE_REQUESTED_EVENT, payload: null } })),
    ],
  ])("writes a list still to be written at once when %s", (_when, end) => {
    const songs = longList("a");
    useLocalLibraryStore.getState().replaceFromDirectory(songs, "/m");
    end();
    expect(storedPaths()).toEqual(songs.map((s) => s.id));
  });

  it("lets a shorter list written at once stand: the long list's write to come is called off", async () => {
    const store = useLocalLibraryStore.getState();
    store.replaceFromDirectory(longList("a"), "/m");
    store.clearSongs();
    expect(JSON.parse(localStorage.getItem(LOCAL_LIBRARY_KEY)!)).toEqual({ songs: [], currentDirectory: "" });
    // A long list after it is written in its turn, and nothing of the first comes back.
    const next = longList("b");
    store.setSongs(next);
    await vi.waitFor(() => expect(storedPaths()).toEqual(next.map((s) => s.id)));
  });

  it("reports a refused write of a long list once it was tried", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    useLocalLibraryStore.getState().setSongs(longList("a"));
    await vi.waitFor(() => expect(useLocalLibraryStore.getState().saveFailure).toBe(STORAGE_FULL_TEXT));
    expect(useLocalLibraryStore.getState().songs).toHaveLength(LIBRARY_WRITE_AT_ONCE_MAX + 1);
  });
});

describe("DownloadHistoryStore", () => {
  it("puts a record first with its id and time, replacing one with the same path", () => {
    vi.spyOn(Date, "now").mockReturnValueOnce(100).mockReturnValueOnce(200).mockReturnValueOnce(300);
    const store = useDownloadHistoryStore.getState();
    store.addRecord(record("/d/a.mp3"));
    store.addRecord(record("/d/a (1).mp3"));
    store.addRecord(record("/d/a.mp3"));
    const records = useDownloadHistoryStore.getState().records;
    expect(records.map((r) => [r.id, r.downloadedAt])).toEqual([
      ["/d/a.mp3-300", 300],
      ["/d/a (1).mp3-200", 200],
    ]);
    expect(JSON.parse(localStorage.getItem(DOWNLOAD_HISTORY_KEY)!)).toHaveLength(2);
  });

  it("keeps 200 records: the 201st download drops the oldest", () => {
    const store = useDownloadHistoryStore.getState();
    for (let i = 0; i <= 200; i++) store.addRecord(record(`/d/${i}.mp3`));
    const records = useDownloadHistoryStore.getState().records;
    expect(records).toHaveLength(200);
    expect(records[0].filePath).toBe("/d/200.mp3");
    expect(records.some((r) => r.filePath === "/d/0.mp3")).toBe(false);
  });

  it("removes one record and clears all", () => {
    const store = useDownloadHistoryStore.getState();
    const a = store.addRecord(record("/a"));
    store.addRecord(record("/b"));
    store.removeRecord(a.id);
    expect(useDownloadHistoryStore.getState().records.map((r) => r.filePath)).toEqual(["/b"]);
    store.clearRecords();
    expect(useDownloadHistoryStore.getState().records).toEqual([]);
  });
});
