import { useMemo, useState } from "react";
import { useAuthStore } from "../auth";
import { usePlayerStore } from "../player/store/playerStore";
import { DownloadHistoryView } from "./components/DownloadHistoryView";
import { LocalLibraryView } from "./components/LocalLibraryView";
import { LocalTabSwitch } from "./components/LocalTabSwitch";
import { useDownloadHistoryStore } from "./downloadHistoryStore";
import { useLocalScans } from "./useLocalScans";
import { useShownSongs } from "./useShownSongs";
import { GUEST_TIP, type LocalTab } from "./localRules";
import { downloadRecordToSong } from "./localScan";
import { useLocalLibraryStore } from "./localLibraryStore";
import "./localDownloads.css";

export function LocalDownloadsPage() {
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

  return (
    <section className="local-downloads-page">
      <header className="page-header">
        <h1>本地与下载</h1>
      </header>

      <LocalTabSwitch tab={tab} onTab={setTab} />

      {scans.error && <div className="error-panel">{scans.error}</div>}
      {saveFailure && <div className="error-panel">{saveFailure}</div>}
      {scans.success && <div className="success-panel">{scans.success}</div>}
      {!isLoggedIn && <div className="guest-tip">{GUEST_TIP}</div>}

      {tab === "local" ? (
        <LocalLibraryView
          songs={songs}
          shown={shown}
          search={search}
          onSearch={setSearch}
          currentDirectory={currentDirectory}
          currentSong={currentSong}
          busy={scans.busy}
          fileInput={scans.fileInput}
          onPlayAll={() => shown.filtered.length && setQueueAndPlay(shown.filtered, 0)}
          onPickDirectory={() => void scans.pickDirectory()}
          onRescan={() => void scans.rescan()}
          onBrowserFiles={scans.onBrowserFiles}
        />
      ) : (
        <DownloadHistoryView
          records={records}
          currentSong={currentSong}
          onPlay={(index) => setQueueAndPlay(downloadSongs, index)}
          onOpenFolder={(record) => void scans.openFolder(record)}
        />
      )}
    </section>
  );
}
