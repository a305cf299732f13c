import { beforeEach, describe, expect, it, vi } from "vitest";

type Stores = typeof import("./selectionStores");

/** The stores as a fresh page load makes them, from what local storage holds now. */
async function loadStores(): Promise<Stores> {
  vi.resetModules();
  return import("./selectionStores");
}

let stores: Stores;

beforeEach(async () => {
  localStorage.clear();
  stores = await loadStores();
});

describe("stored ids", () => {
  it.each<[string | null, number | null]>([
    [null, null],
    ["0", null],
    ["-3", null],
    ["abc", null],
    ["", null],
    ["Infinity", null],
    ["12", 12],
  ])("music.playlistDetailId %j starts as %j", async (stored, expected) => {
    if (stored !== null) localStorage.setItem("music.playlistDetailId", stored);
    if (stored !== null) localStorage.setItem("music.spaceDetailId", stored);
    const { usePlaylistSelectionStore, useSpaceSelectionStore } = await loadStores();
    expect(usePlaylistSelectionStore.getState().playlistId).toBe(expected);
    expect(useSpaceSelectionStore.getState().spaceId).toBe(expected);
  });

  it("openPlaylist and openSpace store the id as text; clear removes it", async () => {
    stores.usePlaylistSelectionStore.getState().openPlaylist(7);
    stores.useSpaceSelectionStore.getState().openSpace(3);
    expect(localStorage.getItem("music.playlistDetailId")).toBe("7");
    expect(localStorage.getItem("music.spaceDetailId")).toBe("3");
    const { usePlaylistSelectionStore, useSpaceSelectionStore } = await loadStores();
    expect(usePlaylistSelectionStore.getState().playlistId).toBe(7);
    usePlaylistSelectionStore.getState().clear();
    useSpaceSelectionStore.getState().clear();
    expect(localStorage.getItem("music.playlistDetailId")).toBeNull();
    expect(useSpaceSelectionStore.getState().spaceId).toBeNull();
  });
});

describe("search keyword", () => {
  it.each<[string, string, string | null]>([
    ["  夜曲  ", "夜曲", "夜曲"],
    ["   ", "", null],
    ["", "", null],
  ])("setKeyword(%j) sets %j and stores %j", (input, keyword, stored) => {
    localStorage.setItem("music.searchKeyword", "old");
    stores.useSearchKeywordStore.getState().setKeyword(input);
    expect(stores.useSearchKeywordStore.getState().keyword).toBe(keyword);
    expect(localStorage.getItem("music.searchKeyword")).toBe(stored);
  });

  it("is read back as stored", async () => {
    localStorage.setItem("music.searchKeyword", " raw ");
    const { useSearchKeywordStore } = await loadStores();
    expect(useSearchKeywordStore.getState().keyword).toBe(" raw ");
  });
});

describe("library selection", () => {
  it("openAlbum after openSinger leaves only the album, and the other way round", () => {
    const store = stores.useLibrarySelectionStore.getState();
    store.openSinger({ id: 1, name: "s" });
    store.openAlbum({ id: 2, title: "a" });
    expect(stores.useLibrarySelectionStore.getState()).toMatchObject({ singer: null, album: { id: 2 } });
    store.openSinger({ id: 1, name: "s" });
    expect(stores.useLibrarySelectionStore.getState()).toMatchObject({ singer: { id: 1 }, album: null });
  });
});
