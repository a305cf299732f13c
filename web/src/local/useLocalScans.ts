// The local page's folder scans, its browser import and its download-folder opening, with what the
// page is busy with and the messages they leave.
import { useCallback, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { formatErrorMessage } from "../api";
import { isDesktopShell } from "../native";
import { useLocalAudioPick } from "../shared/components/LocalAudioPick";
import { markScan, timeScanWork } from "../shared/scanProfile";
import type { DownloadRecord } from "../downloads/downloadHistoryStore";
import { prepareStoredSongs, useLocalLibraryStore } from "./localLibraryStore";
import { browserFilesToLocalSongs, openDownloadFolder, pickLocalFolder, rescanLocalFolder, type ScannedFolder } from "./localQueries";
import { browserImportText, keepKnownDurations, pickedFolderText, rescanText, type LocalBusy } from "./localRules";
import type { LocalSong } from "./localSong";
import { backgroundWork, useBackgroundPasses } from "./useBackgroundPasses";
import { useLocalScanState } from "./localScanContext";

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

/** The folder scans, the browser import and the background passes over the list, with their messages. */
export function useLocalScans(songs: LocalSong[], currentDirectory: string) {
  // A page that opens on a list its passes must go over says so in its first render, instead of
  // committing once idle and once more busy as soon as the pass starts.
  const local = useLocalScanState();
  const { busy, busyRef, changeBusy } = useBusy(() => (backgroundWork(local, songs, isDesktopShell()).any ? "metadata" : "none"));
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  useBackgroundPasses(songs, busyRef, changeBusy);

  const clearMessages = () => {
    setError("");
    setSuccess("");
  };

  /** A folder scan holding the page busy as `kind`; its songs replace the list. Nothing comes of a cancelled picker. */
  const scanFolder = async (kind: "pick" | "rescan", scan: () => Promise<ScannedFolder | null>, message: (count: number) => string) => {
    changeBusy(kind);
    let outcome: (() => void) | undefined;
    try {
      const scanned = await scan();
      if (scanned) {
        const previous = useLocalLibraryStore.getState().songs;
        const next = keepKnownDurations(previous, scanned.songs);
        await prepareStoredSongs(next);
        timeScanWork("list update (store and its storage)", () => {
          const library = useLocalLibraryStore.getState();
          // A pass that saved the list meanwhile may have found durations the new list keeps.
          const songs = library.songs === previous ? next : keepKnownDurations(library.songs, scanned.songs);
          library.replaceFromDirectory(songs, scanned.directory);
        });
        markScan("listed");
        outcome = () => setSuccess(message(scanned.songs.length));
      }
    } catch (failure) {
      outcome = () => setError(formatErrorMessage(failure));
    } finally {
      // The message and the freed buttons are committed in the task the scan ended in. Left to
      // React's scheduler they would wait for a task of their own, queued behind whatever the page
      // and the engine queued meanwhile; a rescan that changes nothing commits nothing else.
      flushSync(() => {
        outcome?.();
        changeBusy("none");
      });
    }
  };
  const { input: fileInput, pick } = useLocalAudioPick(() => scanFolder("pick", () => pickLocalFolder(local), pickedFolderText));

  const pickDirectory = async () => {
    clearMessages();
    await pick();
  };

  const rescan = async () => {
    if (!currentDirectory) {
      await pickDirectory();
      return;
    }
    clearMessages();
    await scanFolder("rescan", () => rescanLocalFolder(local, currentDirectory), rescanText);
  };

  const importBrowserFiles = async (files: File[]) => {
    useLocalLibraryStore.getState().appendSongs(await browserFilesToLocalSongs(local.tags, files));
    setSuccess(browserImportText(files.length));
  };

  const onBrowserFiles = (files: File[]) => {
    if (files.length) void importBrowserFiles(files).catch((failure) => setError(formatErrorMessage(failure)));
  };

  const openFolder = async (record: DownloadRecord) => {
    try {
      await openDownloadFolder(record);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  return { busy, error, success, fileInput, pickDirectory, rescan, onBrowserFiles, openFolder };
}
