import { Download, FolderOpen, Music, Trash2 } from "lucide-react";
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { formatErrorMessage } from "../api";
import { useAuthStore } from "../auth";
import { invokeCommand, isDesktopShell, type AudioDirectoryScan } from "../native";
import { usePlayerStore } from "../player/store/playerStore";
import { ArtworkImage } from "../shared/components/ArtworkImage";
import { formatDuration } from "../shared/format";
import { songCoverPath } from "../shared/playerHelpers";
import { cachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { buildLocalMetadataKey, resolveLocalMetadata } from "../tags";
import { useDownloadHistoryStore, type DownloadRecord } from "./DownloadHistoryStore";
import { useLocalLibraryStore } from "./LocalLibraryStore";
import { downloadRecordToSong, entriesToLocalSongs, fillMissingDurations, needsMetadataRefresh, refreshLocalSongMetadata } from "./localScan";
import { buildLocalSong, formatFileSize, formatFolder, playableSource, type LocalSong } from "./localSong";
import "./localDownloads.css";

type Tab = "local" | "downloads";
type Busy = "none" | "pick" | "rescan" | "metadata";

const NO_SONGS: LocalSong[] = [];
const ROW_BATCH = 400;
const BROWSER_AUDIO_ACCEPT = ".mp3,.flac,.wav,.m4a,.aac,.ogg";
const GUEST_TIP = "当前是未登录模式。你可以先试听和整理本地音乐，云端空间、歌单和上传能力登录后再接入。";

function matches(song: LocalSong, query: string): boolean {
  return [song.title, song.singerName, song.albumTitle, song.albumName, song.fileFormat, song.localPath].some(
    (field) => typeof field === "string" && field.toLowerCase().includes(query),
  );
}

function totalSize(items: Array<{ fileSize?: number | null }>): string {
  if (items.length === 0) return "0 MB";
  return formatFileSize(items.reduce((sum, item) => sum + (Number(item.fileSize) || 0), 0));
}

function LocalCover({ song }: { song: LocalSong }) {
  return (
    <span className="local-cover">
      <ArtworkImage src={song.coverUrl || song.fullCoverUrl || ""} kind="song" text={String(song.title ?? "")} />
    </span>
  );
}

/**
 * One row of the local table. Rows re-render only when their own song, place or mark changes, so a
 * background pass that changes a few songs of a long list does not rebuild every row.
 */
const LocalRow = memo(function LocalRow({
  song,
  index,
  active,
  onPlay,
}: {
  song: LocalSong;
  index: number;
  active: boolean;
  onPlay: (index: number) => void;
}) {
  return (
    <div
      role="row"
      className={`local-row${active ? " active" : ""}`}
      title={`${song.localPath || song.title}\n双击播放`}
      onDoubleClick={() => onPlay(index)}
    >
      <span className="local-title-cell">
        <LocalCover song={song} />
        <span className="local-title-text">
          <strong>{String(song.title ?? "")}</strong>
          <span>{song.singerName || "未知歌手"}</span>
        </span>
      </span>
      <span className="local-ellipsis">{String(song.albumTitle || song.albumName || "本地音乐")}</span>
      <span>{formatDuration(song.duration)}</span>
      <span>{formatFileSize(song.fileSize)}</span>
    </div>
  );
});

function DownloadCover({ record }: { record: DownloadRecord }) {
  const cached = cachedMediaUrl(songCoverPath({ id: record.songId, sourceType: "cloud" }));
  return (
    <span className="local-cover">
      <ArtworkImage src={cached || record.fullCoverUrl || record.coverUrl || ""} kind="song" text={record.title} />
    </span>
  );
}

function formatDownloadedAt(time?: number): string {
  if (!time) return "-";
  return new Date(time).toLocaleString();
}

export function LocalDownloadsPage() {
  const [tab, setTab] = useState<Tab>("local");
  const [search, setSearch] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [busy, setBusy] = useState<Busy>("none");
  const busyRef = useRef<Busy>("none");
  const fileInput = useRef<HTMLInputElement | null>(null);

  const songs = useLocalLibraryStore((s) => s.songs);
  const currentDirectory = useLocalLibraryStore((s) => s.currentDirectory);
  const librarySaveFailure = useLocalLibraryStore((s) => s.saveFailure);
  const records = useDownloadHistoryStore((s) => s.records);
  const historySaveFailure = useDownloadHistoryStore((s) => s.saveFailure);
  const isLoggedIn = useAuthStore((s) => s.isLoggedIn);
  const currentSong = usePlayerStore((s) => s.currentSong);
  const setQueueAndPlay = usePlayerStore((s) => s.setQueueAndPlay);
  const inShell = isDesktopShell();

  const changeBusy = (next: Busy) => {
    busyRef.current = next;
    setBusy(next);
  };

  const query = search.trim().toLowerCase();
  const filtered = useMemo(() => (query ? songs.filter((song) => matches(song, query)) : songs), [songs, query]);
  const downloadSongs = useMemo(() => records.map(downloadRecordToSong), [records]);
  // The table follows the list and the search a step behind, rendered in slices that let the page
  // answer between them: a library of thousands of songs replaced by a scan or a background pass
  // would otherwise be rebuilt in one long task.
  const shownSongs = useDeferredValue(songs, NO_SONGS);
  const shownQuery = useDeferredValue(query);
  const shown = useMemo(
    () => (shownQuery ? shownSongs.filter((song) => matches(song, shownQuery)) : shownSongs),
    [shownSongs, shownQuery],
  );
  const tableSettled = shownSongs === songs && shownQuery === query;
  // A long table is put on screen a batch of rows at a time, the page answering between batches.
  const [rowLimit, setRowLimit] = useState(ROW_BATCH);
  useEffect(() => {
    if (rowLimit >= shown.length) return;
    const timer = setTimeout(() => setRowLimit((limit) => limit + ROW_BATCH), 0);
    return () => clearTimeout(timer);
  }, [rowLimit, shown.length]);
  const filteredRef = useRef(filtered);
  filteredRef.current = filtered;
  const shownRef = useRef(shown);
  shownRef.current = shown;
  // A double click plays the current filtered list from the song of that row.
  const playFilteredAt = useCallback(
    (index: number) => {
      const list = filteredRef.current;
      const picked = shownRef.current[index];
      const at = picked ? list.findIndex((song) => (song.localPath ?? song.id) === (picked.localPath ?? picked.id)) : -1;
      if (at >= 0) setQueueAndPlay(list, at);
    },
    [setQueueAndPlay],
  );

  // Background passes: durations and tags, started again whenever the list changes.
  useEffect(() => {
    const needDurations = songs.some((song) => !song.duration && playableSource(song));
    const needTags = inShell && songs.some(needsMetadataRefresh);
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
  }, [songs, inShell]);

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
      if (scan) await applyScan(scan, (count) => `已扫描 ${count} 首本地歌曲。`);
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
      await applyScan(scan, (count) => `重新扫描完成，共 ${count} 首本地歌曲。`);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    } finally {
      changeBusy("none");
    }
  };

  const importBrowserFiles = async (files: File[]) => {
    const built = await Promise.all(
      files.map(async (file) => {
        const dot = file.name.lastIndexOf(".");
        const ref = {
          path: file.name,
          fileName: file.name,
          fileSize: file.size,
          modifiedAt: file.lastModified || 0,
          fileFormat: dot >= 0 ? file.name.slice(dot + 1) : file.name,
          browserFile: file,
        };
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
    setSuccess(`已导入 ${files.length} 首本地歌曲。当前是浏览器预览模式，桌面版会读取真实文件路径。`);
  };

  const openFolder = async (record: DownloadRecord) => {
    try {
      await invokeCommand("open_parent_directory", { path: record.filePath });
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const folderBusy = busy === "pick" || busy === "rescan";
  const saveFailure = tab === "local" ? librarySaveFailure : historySaveFailure;

  return (
    <section className="local-downloads-page">
      <header className="page-header">
        <h1>本地与下载</h1>
      </header>

      <div className="local-tab-switch" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "local"} className={tab === "local" ? "active" : ""} onClick={() => setTab("local")}>
          <Music size={16} />
          本地音乐
        </button>
        <button type="button" role="tab" aria-selected={tab === "downloads"} className={tab === "downloads" ? "active" : ""} onClick={() => setTab("downloads")}>
          <Download size={16} />
          下载音乐
        </button>
      </div>

      {error && <div className="error-panel">{error}</div>}
      {saveFailure && <div className="error-panel">{saveFailure}</div>}
      {success && <div className="success-panel">{success}</div>}
      {!isLoggedIn && <div className="guest-tip">{GUEST_TIP}</div>}

      {tab === "local" ? (
        <>
          <div className="local-summary">
            <span>本地共有 {songs.length} 首音乐</span>
            <span>总大小 {totalSize(songs)}</span>
            {query && <span>当前显示 {filtered.length} 首</span>}
            {busy === "metadata" && <span>正在读取歌曲信息...</span>}
          </div>
          <div className="local-actions">
            <button type="button" className="primary-button" disabled={songs.length === 0} onClick={() => filtered.length && setQueueAndPlay(filtered, 0)}>
              播放全部
            </button>
            <button type="button" className="ghost-button" disabled={folderBusy} onClick={pickDirectory}>
              {busy === "pick" ? "扫描中..." : "选择目录"}
            </button>
            <button type="button" className="ghost-button" disabled={folderBusy} onClick={rescan}>
              {busy === "rescan" ? "扫描中..." : "重新扫描"}
            </button>
            <span className="local-directory" title={currentDirectory}>
              当前目录：{formatFolder(currentDirectory)}
            </span>
            <button type="button" className="ghost-button local-clear" disabled={songs.length === 0} onClick={() => useLocalLibraryStore.getState().clearSongs()}>
              清空列表
            </button>
          </div>
          <input
            ref={fileInput}
            type="file"
            multiple
            accept={BROWSER_AUDIO_ACCEPT}
            hidden
            data-testid="local-file-input"
            onChange={(event) => {
              const files = Array.from(event.target.files ?? []);
              event.target.value = "";
              if (files.length) void importBrowserFiles(files).catch((failure) => setError(formatErrorMessage(failure)));
            }}
          />
          <input
            className="local-search"
            type="search"
            placeholder="搜索本地歌曲、歌手、专辑"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          <div className="local-table" role="table">
            <div className="local-row table-head" role="row">
              <span>歌曲</span>
              <span>专辑</span>
              <span>时长</span>
              <span>大小</span>
            </div>
            {songs.length === 0 ? (
              <div className="empty-panel">暂无本地音乐，请先选择音乐文件夹。</div>
            ) : shown.length === 0 ? (
              tableSettled ? <div className="empty-panel">没有匹配的本地音乐。</div> : null
            ) : (
              shown.slice(0, rowLimit).map((song, index) => (
                <LocalRow
                  key={String(song.localPath ?? song.id)}
                  song={song}
                  index={index}
                  active={currentSong?.sourceType === "local" && currentSong.id === song.id}
                  onPlay={playFilteredAt}
                />
              ))
            )}
          </div>
        </>
      ) : (
        <>
          <div className="local-summary">
            <span>最近下载 {records.length} 首</span>
            <span>总大小 {totalSize(records)}</span>
          </div>
          <div className="local-actions">
            <button type="button" className="primary-button" disabled={records.length === 0} onClick={() => setQueueAndPlay(downloadSongs, 0)}>
              播放全部
            </button>
            <button type="button" className="ghost-button local-clear" disabled={records.length === 0} onClick={() => useDownloadHistoryStore.getState().clearRecords()}>
              清空记录
            </button>
          </div>
          {records.length === 0 ? (
            <div className="download-empty">
              <Download size={28} />
              <strong>下载音乐</strong>
              <span>在沉浸页点击“下载”并保存到本地后，会在这里显示最近下载记录。</span>
            </div>
          ) : (
            <div className="download-table" role="table">
              <div className="download-row table-head" role="row">
                <span>歌曲</span>
                <span>保存位置</span>
                <span>大小</span>
                <span>下载时间</span>
                <span />
              </div>
              {records.map((record, index) => (
                <div
                  key={record.id}
                  role="row"
                  className={`download-row${currentSong?.id === record.filePath ? " active" : ""}`}
                  title={`${record.filePath}\n双击播放`}
                  onDoubleClick={() => setQueueAndPlay(downloadSongs, index)}
                >
                  <span className="local-title-cell">
                    <DownloadCover record={record} />
                    <span className="local-title-text">
                      <strong>{record.title}</strong>
                      <span>
                        {record.singerName || "未知歌手"}
                        {record.albumTitle ? ` · ${record.albumTitle}` : ""}
                      </span>
                    </span>
                  </span>
                  <span className="local-ellipsis">{formatFolder(record.filePath)}</span>
                  <span>{formatFileSize(record.fileSize)}</span>
                  <span>{formatDownloadedAt(record.downloadedAt)}</span>
                  <span className="download-actions" onDoubleClick={(event) => event.stopPropagation()}>
                    <button type="button" className="row-icon-button" title="打开所在目录" aria-label="打开所在目录" onClick={(event) => {
                      event.stopPropagation();
                      void openFolder(record);
                    }}>
                      <FolderOpen size={15} />
                    </button>
                    <button type="button" className="row-icon-button danger-inline" title="移除记录" aria-label="移除记录" onClick={(event) => {
                      event.stopPropagation();
                      useDownloadHistoryStore.getState().removeRecord(record.id);
                    }}>
                      <Trash2 size={15} />
                    </button>
                  </span>
                </div>
              ))}
            </div>
          )}
        </>
      )}
    </section>
  );
}
