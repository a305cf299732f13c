// Small stores through which one page hands the chosen item to the page that shows it.
import { create } from "zustand";
import type { Album, Singer } from "../../api/records";
import { readItem, removeItem, writeItem } from "../../native/storage";

export const PLAYLIST_DETAIL_KEY = "music.playlistDetailId";
export const SPACE_DETAIL_KEY = "music.spaceDetailId";
export const SEARCH_KEYWORD_KEY = "music.searchKeyword";

/** A stored id counts only when it is a finite number above 0. */
export function readStoredId(key: string): number | null {
  const text = readItem(key);
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) && value > 0 ? value : null;
}

export interface LibrarySelectionState {
  singer: Singer | null;
  album: Album | null;
  openSinger(singer: Singer): void;
  openAlbum(album: Album): void;
  clear(): void;
}

export const useLibrarySelectionStore = create<LibrarySelectionState>()((set) => ({
  singer: null,
  album: null,
  openSinger: (singer) => set({ singer, album: null }),
  openAlbum: (album) => set({ album, singer: null }),
  clear: () => set({ singer: null, album: null }),
}));

export interface PlaylistSelectionState {
  playlistId: number | null;
  openPlaylist(id: number): void;
  clear(): void;
}

export const usePlaylistSelectionStore = create<PlaylistSelectionState>()((set) => ({
  playlistId: readStoredId(PLAYLIST_DETAIL_KEY),
  openPlaylist: (id) => {
    writeItem(PLAYLIST_DETAIL_KEY, String(id));
    set({ playlistId: id });
  },
  clear: () => {
    removeItem(PLAYLIST_DETAIL_KEY);
    set({ playlistId: null });
  },
}));

export interface SpaceSelectionState {
  spaceId: number | null;
  openSpace(id: number): void;
  clear(): void;
}

export const useSpaceSelectionStore = create<SpaceSelectionState>()((set) => ({
  spaceId: readStoredId(SPACE_DETAIL_KEY),
  openSpace: (id) => {
    writeItem(SPACE_DETAIL_KEY, String(id));
    set({ spaceId: id });
  },
  clear: () => {
    removeItem(SPACE_DETAIL_KEY);
    set({ spaceId: null });
  },
}));

export interface SearchKeywordState {
  keyword: string;
  setKeyword(keyword: string): void;
  clear(): void;
}

export const useSearchKeywordStore = create<SearchKeywordState>()((set) => ({
  keyword: readItem(SEARCH_KEYWORD_KEY) ?? "",
  setKeyword: (keyword) => {
    const trimmed = (keyword ?? "").trim();
    if (trimmed) writeItem(SEARCH_KEYWORD_KEY, trimmed);
    else removeItem(SEARCH_KEYWORD_KEY);
    set({ keyword: trimmed });
  },
  clear: () => {
    removeItem(SEARCH_KEYWORD_KEY);
    set({ keyword: "" });
  },
}));

export interface AlbumUploadIntent {
  type: "album";
  albumId: number;
  albumTitle: string;
  singerId: number;
  singerName: string;
}

export interface UploadIntentState {
  intent: AlbumUploadIntent | null;
  setAlbumIntent(intent: AlbumUploadIntent): void;
  clearIntent(): void;
}

export const useUploadIntentStore = create<UploadIntentState>()((set) => ({
  intent: null,
  setAlbumIntent: (intent) => set({ intent }),
  clearIntent: () => set({ intent: null }),
}));
