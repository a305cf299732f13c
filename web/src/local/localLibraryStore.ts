import { create } from "zustand";
import { isObjectAddress, stripRuntimeFields } from "../shared/songs";
import type { LocalSong } from "./localSong";
import { readJson } from "../native/storage";
import { writeJsonText } from "../shared/listStorage";
import { afterNextPaint, mapInSlices } from "../shared/yieldToFrame";
import { sameSongs } from "./localRules";
import { timeScanWork } from "../shared/scanProfile";
import { onPageEnd } from "../shared/pageEnd";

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
  const songs = Array.isArray(stored.songs) ? (stored.songs.filter((song) => song && typeof song === "object") as LocalSong[]) : [];
  const currentDirectory = typeof stored.currentDirectory === "string" ? stored.currentDirectory : "";
  return { songs, currentDirectory };
}

/**
 * Each song's stored text, made once per song object. The list's songs are replaced, never changed
 * in place, so a write after a pass that changed a few songs of a long list encodes only those.
 */
const storedTexts = new WeakMap<LocalSong, string>();

function storedText(song: LocalSong): string {
  let text = storedTexts.get(song);
  if (text === undefined) {
    text = JSON.stringify(stripRuntimeFields(song));
    storedTexts.set(song, text);
  }
  return text;
}

/**
 * Encodes the stored texts of songs about to be written, a slice at a time, so that the write of a
 * long new list (a scan's, a pass's) does not encode thousands of songs in the task that shows it.
 */
export async function prepareStoredSongs(songs: readonly LocalSong[]): Promise<void> {
  await mapInSlices(songs, storedText);
}

/** The stored record: `{ songs, currentDirectory }` as JSON, each song without its runtime fields. */
function persist(songs: LocalSong[], currentDirectory: string): string {
  return timeScanWork("stored list write", () =>
    writeJsonText(
      LOCAL_LIBRARY_KEY,
      () => `{"songs":[${songs.map(storedText).join(",")}],"currentDirectory":${JSON.stringify(currentDirectory)}}`,
    ),
  );
}

/**
 * A list longer than this is written in a task of its own once the page has painted it: storing a
 * record of thousands of songs holds the page's thread for tens of milliseconds, which the task
 * that puts a new list on screen has no room for. A shorter one is written with the change.
 */
export const LIBRARY_WRITE_AT_ONCE_MAX = 200;

/** The write still to come of the list in memory, if any; it writes the list as it is by then. */
let cancelPendingWrite: (() => void) | null = null;

/** Writes the list in memory now when a write of it is still to come (set up with the store). */
let settleLibrary: () => void = () => undefined;

function dropPendingWrite(): void {
  cancelPendingWrite?.();
  cancelPendingWrite = null;
}

export const useLocalLibraryStore = create<LocalLibraryState>((set, get) => {
  /** Writes the list in memory, as it is now, to storage; a write still to come is then not needed. */
  const writeNow = () => {
    dropPendingWrite();
    const { songs, currentDirectory } = get();
    set({ saveFailure: persist(songs, currentDirectory) });
  };
  /** Takes a new list (and folder) in memory and writes it: at once when short, else after the paint. */
  const change = (songs: LocalSong[], currentDirectory = get().currentDirectory) => {
    set({ songs, currentDirectory });
    if (songs.length <= LIBRARY_WRITE_AT_ONCE_MAX) writeNow();
    else if (!cancelPendingWrite) cancelPendingWrite = afterNextPaint(writeNow);
  };
  settleLibrary = () => {
    if (cancelPendingWrite) writeNow();
  };
  return {
    ...readLocalLibrary(),
    saveFailure: "",
    setSongs(songs) {
      change(songs);
    },
    replaceFromDirectory(songs, directory) {
      // A rescan that found every file as it was changes nothing: what is stored (or about to be)
      // is this list already.
      const now = get();
      if (now.currentDirectory === directory && !now.saveFailure && sameSongs(now.songs, songs)) return;
      change(songs, directory);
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
      change([...get().songs, ...added]);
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
      change(next);
    },
    clearSongs() {
      change([], "");
    },
  };
});

/** Writes the list in memory now when a write of it is still to come: the page may be about to go away. */
export function settleLocalLibrary(): void {
  settleLibrary();
}

// For as long as the page lives: the list is only held in memory between a change and its write.
onPageEnd(settleLocalLibrary);
