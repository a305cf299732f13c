// The local page's state and actions, composed once for the page: its tab and search, the library
// and the download history, the list the table shows, and the scans with their messages.
import { useMemo, useState } from "react";
import { useAuthStore } from "../auth";
import { usePlayerStore } from "../player/store/playerStore";
import { useDownloadHistoryStore } from "../downloads/downloadHistoryStore";
import { useLocalLibraryStore } from "./localLibraryStore";
import type { LocalTab } from "./localRules";
import { downloadRecordToSong } from "./localScan";
import { useLocalScans } from "./useLocalScans";
import { useShownSongs } from "./useShownSongs";

export function useLocalDownloadsPage() {
  const [tab, setTab] = useState<LocalTab>("local");
  const [search, setSearch] = useState("");

  const songs = useLocalLibraryStore((s) => s.songs);
  const currentDirectory = useLocalLibraryStore((s) => s.currentDirectory);
  const librarySaveFailure = useLocalLibraryStore((s) => s.saveFailure);
  const records = useDownloadHistoryStore((s) => s.records);
  const historySaveFailure = useDownloadHistoryStore((s) => s.saveFailure);
  const isLoggedIn = useAuthStore((s) => s.isLoggedIn);
  const currentSong = usePlayerStore((s) => s.currentSong);
  const setQueueAndPlay = usePlayerStore((s) => s.setQueueAndPlay);

  const shown = useShownSongs(songs, search, setQueueAndPlay);
  const scans = useLocalScans(songs, currentDirectory);
  const downloadSongs = useMemo(() => records.map(downloadRecordToSong), [records]);
  const saveFailure = tab === "local" ? librarySaveFailure : historySaveFailure;

  return {
    tab,
    setTab,
    search,
    setSearch,
    songs,
    currentDirectory,
    records,
    isLoggedIn,
    currentSong,
    shown,
    scans,
    saveFailure,
    playAll: () => shown.filtered.length && setQueueAndPlay(shown.filtered, 0),
    playDownload: (index: number) => setQueueAndPlay(downloadSongs, index),
  };
}
