import { DownloadHistoryView } from "./components/DownloadHistoryView";
import { LocalLibraryView } from "./components/LocalLibraryView";
import { LocalTabSwitch } from "./components/LocalTabSwitch";
import { GUEST_TIP } from "./localRules";
import { useLocalDownloadsPage } from "./useLocalDownloadsPage";
import "./localDownloads.css";

export function LocalDownloadsPage() {
  const page = useLocalDownloadsPage();
  const { scans } = page;

  return (
    <section className="local-downloads-page">
      <header className="page-header">
        <h1>本地与下载</h1>
      </header>

      <LocalTabSwitch tab={page.tab} onTab={page.setTab} />

      {scans.error && <div className="error-panel">{scans.error}</div>}
      {page.saveFailure && <div className="error-panel">{page.saveFailure}</div>}
      {scans.success && <div className="success-panel">{scans.success}</div>}
      {!page.isLoggedIn && <div className="guest-tip">{GUEST_TIP}</div>}

      {page.tab === "local" ? (
        <LocalLibraryView
          songs={page.songs}
          shown={page.shown}
          search={page.search}
          onSearch={page.setSearch}
          currentDirectory={page.currentDirectory}
          currentSong={page.currentSong}
          busy={scans.busy}
          fileInput={scans.fileInput}
          onPlayAll={page.playAll}
          onPickDirectory={() => void scans.pickDirectory()}
          onRescan={() => void scans.rescan()}
          onBrowserFiles={scans.onBrowserFiles}
        />
      ) : (
        <DownloadHistoryView
          records={page.records}
          currentSong={page.currentSong}
          onPlay={page.playDownload}
          onOpenFolder={(record) => void scans.openFolder(record)}
        />
      )}
    </section>
  );
}
