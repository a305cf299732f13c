// The local page's passes over its list in the background: durations to probe, tags to bring up to date.
import { useEffect, type RefObject } from "react";
import { isDesktopShell } from "../native";
import { prepareStoredSongs, useLocalLibraryStore } from "./localLibraryStore";
import type { LocalBusy } from "./localRules";
import { fillMissingDurations, needsMetadataRefresh, refreshLocalSongMetadata, type LocalScanState } from "./localScan";
import { useLocalScanState } from "./localScanContext";
import { playableSource } from "../shared/localFile";
import { nextTask } from "../shared/nextTask";
import { timeScanWork } from "../shared/scanProfile";
import type { LocalSong } from "./localSong";

/** Which background passes a list needs: durations to probe, tags to bring up to date. */
export function backgroundWork(scan: LocalScanState, songs: LocalSong[], inShell: boolean) {
  return timeScanWork("passes: what the list needs", () => {
    const needDurations = songs.some((song) => !song.duration && playableSource(song));
    const needTags = inShell && songs.some((song) => needsMetadataRefresh(scan, song));
    return { needDurations, needTags, any: needDurations || needTags };
  });
}

/**
 * Runs the passes whenever the list changes, saying so through the page's busy state: "metadata"
 * while a pass runs, unless a folder pick or rescan holds the page.
 */
export function useBackgroundPasses(songs: LocalSong[], busyRef: RefObject<LocalBusy>, changeBusy: (next: LocalBusy) => void) {
  const inShell = isDesktopShell();
  const scan = useLocalScanState();
  useEffect(() => {
    let cancelled = false;
    // The effect's clean-up runs only once React has re-rendered, so a pass may resume after the
    // list was already replaced (a scan): it must then drop its result, never write the old list back.
    const stale = () => cancelled || useLocalLibraryStore.getState().songs !== songs;
    (async () => {
      // The effect runs in the task that put the list on screen, which a look over thousands of
      // songs, or a first duration probe (the engine sets up an audio element's player at once),
      // would hold up by tens of milliseconds: the passes look and begin in tasks of their own.
      await nextTask();
      if (stale()) return;
      const { needDurations, needTags } = backgroundWork(scan, songs, inShell);
      if (!needDurations && !needTags) {
        // A pass dropped because the list changed leaves nothing to wait for.
        if (busyRef.current === "metadata") changeBusy("none");
        return;
      }
      if (busyRef.current === "none") changeBusy("metadata");
      await nextTask();
      if (stale()) return;
      // Tags first: they come from the cache or one bounded read per file, while probing
      // durations one file at a time can take up to 5 s a file. A changed list is saved at once
      // and the passes start again on it, so covers and titles show without waiting for probes.
      if (needTags) {
        const list = await refreshLocalSongMetadata(scan, songs);
        if (stale()) return;
        if (list !== songs) {
          await prepareStoredSongs(list);
          if (stale()) return;
          useLocalLibraryStore.getState().setSongs(list);
          return;
        }
      }
      let list = songs;
      if (needDurations) list = await fillMissingDurations(scan, songs);
      if (list !== songs) await prepareStoredSongs(list);
      if (stale()) return;
      if (busyRef.current === "metadata") changeBusy("none");
      if (list !== songs) useLocalLibraryStore.getState().setSongs(list);
    })().catch(() => {
      if (!cancelled && busyRef.current === "metadata") changeBusy("none");
    });
    return () => {
      cancelled = true;
    };
  }, [scan, songs, inShell, busyRef, changeBusy]);
}
