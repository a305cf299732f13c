import type { RefObject } from "react";
import type { PlayableSong } from "../../shared/songs";
import { BrowserAudioInput } from "../../shared/components/LocalAudioPick";
import { useLocalLibraryStore } from "../localLibraryStore";
import { formatFolder, totalSize, type LocalBusy } from "../localRules";
import type { LocalSong } from "../localSong";
import type { ShownSongs } from "../useShownSongs";
import { LocalSongTable } from "./LocalSongTable";
import { timeScanWork } from "../../shared/scanProfile";

export interface LocalLibraryViewProps {
  songs: LocalSong[];
  shown: ShownSongs;
  search: string;
  onSearch: (text: string) => void;
  currentDirectory: string;
  currentSong: PlayableSong | null;
  busy: LocalBusy;
  fileInput: RefObject<HTMLInputElement | null>;
  onPlayAll: () => void;
  onPickDirectory: () => void;
  onRescan: () => void;
  onBrowserFiles: (files: File[]) => void;
}

/** The local library: its sums, the folder buttons, the search and the table. */
export function LocalLibraryView({
  songs,
  shown,
  search,
  onSearch,
  currentDirectory,
  currentSong,
  busy,
  fileInput,
  onPlayAll,
  onPickDirectory,
  onRescan,
  onBrowserFiles,
}: LocalLibraryViewProps) {
  const folderBusy = busy === "pick" || busy === "rescan";
  return (
    <>
      <div className="local-summary">
        <span>本地共有 {songs.length} 首音乐</span>
        <span>总大小 {timeScanWork("summary: total size", () => totalSize(songs))}</span>
        {shown.query && <span>当前显示 {shown.filtered.length} 首</span>}
        {busy === "metadata" && <span>正在读取歌曲信息...</span>}
      </div>
      <div className="local-actions">
        <button type="button" className="primary-button" disabled={songs.length === 0} onClick={onPlayAll}>
          播放全部
        </button>
        <button type="button" className="ghost-button" disabled={folderBusy} onClick={onPickDirectory}>
          {busy === "pick" ? "扫描中..." : "选择目录"}
        </button>
        <button type="button" className="ghost-button" disabled={folderBusy} onClick={onRescan}>
          {busy === "rescan" ? "扫描中..." : "重新扫描"}
        </button>
        <span className="local-directory" title={currentDirectory}>
          当前目录：{formatFolder(currentDirectory)}
        </span>
        <button
          type="button"
          className="ghost-button local-clear"
          disabled={songs.length === 0}
          onClick={() => useLocalLibraryStore.getState().clearSongs()}
        >
          清空列表
        </button>
      </div>
      <BrowserAudioInput input={fileInput} testId="local-file-input" onFiles={onBrowserFiles} />
      <input
        className="local-search"
        type="search"
        placeholder="搜索本地歌曲、歌手、专辑"
        value={search}
        onChange={(event) => onSearch(event.target.value)}
      />
      <LocalSongTable
        empty={songs.length === 0}
        rows={shown.rows}
        anyShown={shown.anyShown}
        settled={shown.settled}
        currentSong={currentSong}
        onPlay={shown.playShownAt}
      />
    </>
  );
}
