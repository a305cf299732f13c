// The local page's state that outlives a render: what it is busy with, its background passes over
// the list, its folder scans and the list the table shows.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { formatErrorMessage } from "../api";
import { invokeCommand, isDesktopShell, type AudioDirectoryScan } from "../native";
import { buildLocalMetadataKey, resolveLocalMetadata } from "../tags";
import type { DownloadRecord } from "./DownloadHistoryStore";
import { useLocalLibraryStore } from "./LocalLibraryStore";
import {
  browserFileRef,
  browserImportText,
  filterSongs,
  pickedFolderText,
  playIndex,
  rescanText,
  searchQuery,
  type LocalBusy,
} from "./localRules";
import { entriesToLocalSongs, fillMissingDurations, needsMetadataRefresh, refreshLocalSongMetadata } from "./localScan";
import { buildLocalSong, playableSource, type LocalSong } from "./localSong";

const NO_SONGS: LocalSong[] = [];

/**
 * The list as the table shows it. The table follows the list and the search a step behind,
 * so that a library of thousands of songs replaced by a scan or a background pass does not hold
 * up typing in the search; the table puts on screen only the rows in view.
 */
export function useShownSongs(songs: LocalSong[], search: string, onPlay: (list: LocalSong[], index: number) => void) {
  const query = searchQuery(search);
  const filtered = useMemo(() => filterSongs(songs, query), [songs, query]);
  const shownSongs = useDeferredValue(songs, NO_SONGS);
  const shownQuery = useDeferredValue(query);
  const shown = useMemo(() => filterSongs(shownSongs, shownQuery), [shownSongs, shownQuery]);
  const settled = shownSongs === songs && shownQuery === query;
  const filteredRef = useRef(filtered);
  filteredRef.current = filtered;
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const onPlayRef = useRef(onPlay);
  onPlayRef.current = onPlay;
  // A double click plays the current filtered list from the song of that row.
  const playShownAt = useCallback((index: number) => {
    const list = filteredRef.current;
    const at = playIndex(list, shownRef.current[index]);
    if (at >= 0) onPlayRef.current(list, at);
  }, []);

  return { query, filtered, rows: shown, anyShown: shown.length > 0, settled, playShownAt };
}

/** What the page is busy with, readable at once by passes that resume later. */
function useBusy(initial: () => LocalBusy) {
  const [busy, setBusy] = useState<LocalBusy>(initial);
  const busyRef = useRef<LocalBusy>(busy);
  const changeBusy = useCallback((next: LocalBusy) => {
    busyRef.current = next;
    setBusy(next);
  }, []);
  return { busy, busyRef, changeBusy };
}

/** Which background passes a list needs: durations to probe, tags to bring up to date. */
function backgroundWork(songs: LocalSong[], inShell: boolean) {
  const needDurations = songs.some((song) => !song.duration && playableSource(song));
  const needTags = inShell && songs.some(needsMetadataRefresh);
  return { needDurations, needTags, any: needDurations || needTags };
}

/** The folder scans, the browser import and the background passes over the list, with their messages. */
export function useLocalScans(songs: LocalSong[], currentDirectory: string) {
  const inShell = isDesktopShell();
  // A page that opens on a list its passes must go over says so in its first render, instead of
  // committing once idle and once more busy as soon as the pass starts.
  const { busy, busyRef, changeBusy } = useBusy(() => (backgroundWork(songs, inShell).any ? "metadata" : "none"));
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const fileInput = useRef<HTMLInputElement | null>(null);

  // Background passes: durations and tags, started again whenever the list changes.
  useEffect(() => {
    const { needDurations, needTags } = backgroundWork(songs, inShell);
    if (!needDurations && !needTags) {
      // A pass dropped because the list changed leaves nothing to wait for.
      if (busyRef.current === "metadata") changeBusy("none");
      return;
    }
    let cancelled = false;
    // The effect's clean-up runs only once React has re-rendered, so a pass may resume after the
    // list was already replaced (a scan): it must then drop its result, never write the old list back.
    const stale = () => cancelled || useLocalLibraryStore.getState().songs !== songs;
    if (busyRef.current === "none") changeBusy("metadata");
    (async () => {
      // Tags first: they come from the cache or one bounded read per file, while probing
      // durations one file at a time can take up to 5 s a file. A changed list is saved at once
      // and the passes start again on it, so covers and titles show without waiting for probes.
      if (needTags) {
        const list = await refreshLocalSongMetadata(songs);
        if (stale()) return;
        if (list !== songs) {
          useLocalLibraryStore.getState().setSongs(list);
          return;
        }
      }
      let list = songs;
      if (needDurations) list = await fillMissingDurations(songs);
      if (stale()) return;
      if (busyRef.current === "metadata") changeBusy("none");
      if (list !== songs) useLocalLibraryStore.getState().setSongs(list);
    })().catch(() => {
      if (!cancelled && busyRef.current === "metadata") changeBusy("none");
    });
    return () => {
      cancelled = true;
    };
  }, [songs, inShell, busyRef, changeBusy]);

  const clearMessages = () => {
    setError("");
    setSuccess("");
  };

  const applyScan = async (scan: AudioDirectoryScan, message: (count: number) => string) => {
    const built = await entriesToLocalSongs(scan.entries);
    useLocalLibraryStore.getState().replaceFromDirectory(built, scan.directory);
    setSuccess(message(built.length));
  };

  const pickDirectory = async () => {
    clearMessages();
    if (!inShell) {
      fileInput.current?.click();
      return;
    }
    changeBusy("pick");
    try {
      const scan = await invokeCommand("select_audio_directory_entries", {});
      if (scan) await applyScan(scan, pickedFolderText);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    } finally {
      changeBusy("none");
    }
  };

  const rescan = async () => {
    if (!currentDirectory) {
      await pickDirectory();
      return;
    }
    clearMessages();
    changeBusy("rescan");
    try {
      const scan = await invokeCommand("scan_audio_directory", { directory: currentDirectory });
      await applyScan(scan, rescanText);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    } finally {
      changeBusy("none");
    }
  };

  const importBrowserFiles = async (files: File[]) => {
    const built = await Promise.all(
      files.map(async (file) => {
        const ref = browserFileRef(file);
        const meta = await resolveLocalMetadata(ref).catch(() => undefined);
        return buildLocalSong(
          file.name,
          file.name,
          file.size,
          ref.fileFormat,
          ref.modifiedAt,
          URL.createObjectURL(file),
          undefined,
          buildLocalMetadataKey(ref),
          meta && { title: meta.title, singer: meta.singer, album: meta.album, lyrics: meta.lyrics, coverUrl: meta.coverUrl },
        );
      }),
    );
    useLocalLibraryStore.getState().appendSongs(built);
    setSuccess(browserImportText(files.length));
  };

  const onBrowserFiles = (files: File[]) => {
    if (files.length) void importBrowserFiles(files).catch((failure) => setError(formatErrorMessage(failure)));
  };

  const openFolder = async (record: DownloadRecord) => {
    try {
      await invokeCommand("open_parent_directory", { path: record.filePath });
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  return { busy, error, success, fileInput, pickDirectory, rescan, onBrowserFiles, openFolder };
}
