import { create } from "zustand";
import { isObjectAddress, stripRuntimeFields } from "../shared/songs";
import type { LocalSong } from "./localSong";
import { readJson } from "../native/storage";
import { writeJson } from "../shared/listStorage";

export const LOCAL_LIBRARY_KEY = "music.localMusic";

interface LocalLibraryState {
  songs: LocalSong[];
  currentDirectory: string;
  /** Why the last write did not reach storage; empty when it did. */
  saveFailure: string;
  setSongs(songs: LocalSong[]): void;
  replaceFromDirectory(songs: LocalSong[], directory: string): void;
  appendSongs(songs: LocalSong[]): void;
  clearRuntimeMetadata(): void;
  clearSongs(): void;
}

export function readLocalLibrary(): { songs: LocalSong[]; currentDirectory: string } {
  const stored = readJson(LOCAL_LIBRARY_KEY) as { songs?: unknown; currentDirectory?: unknown } | undefined;
  if (!stored || typeof stored !== "object") return { songs: [], currentDirectory: "" };
  const songs = Array.isArray(stored.songs)
    ? (stored.songs.filter((song) => song && typeof song === "object") as LocalSong[])
    : [];
  const currentDirectory = typeof stored.currentDirectory === "string" ? stored.currentDirectory : "";
  return { songs, currentDirectory };
}

function persist(songs: LocalSong[], currentDirectory: string): string {
  return writeJson(LOCAL_LIBRARY_KEY, { songs: songs.map((song) => stripRuntimeFields(song)), currentDirectory });
}

export const useLocalLibraryStore = create<LocalLibraryState>((set, get) => ({
  ...readLocalLibrary(),
  saveFailure: "",
  setSongs(songs) {
    set({ songs, saveFailure: persist(songs, get().currentDirectory) });
  },
  replaceFromDirectory(songs, directory) {
    set({ songs, currentDirectory: directory, saveFailure: persist(songs, directory) });
  },
  appendSongs(songs) {
    const known = new Set(get().songs.map((song) => song.localPath ?? song.id));
    const added: LocalSong[] = [];
    for (const song of songs) {
      const key = song.localPath ?? song.id;
      if (known.has(key)) continue;
      known.add(key);
      added.push(song);
    }
    const next = [...get().songs, ...added];
    set({ songs: next, saveFailure: persist(next, get().currentDirectory) });
  },
  clearRuntimeMetadata() {
    const next = get().songs.map((song) => {
      const copy = { ...song };
      delete copy.lyricText;
      delete copy.localMetadataKey;
      if (isObjectAddress(copy.coverUrl)) delete copy.coverUrl;
      if (isObjectAddress(copy.fullCoverUrl)) delete copy.fullCoverUrl;
      return copy;
    });
    set({ songs: next, saveFailure: persist(next, get().currentDirectory) });
  },
  clearSongs() {
    set({ songs: [], currentDirectory: "", saveFailure: persist([], "") });
  },
}));
