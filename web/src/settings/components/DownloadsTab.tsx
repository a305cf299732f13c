import { useDownloadHistoryStore } from "../../downloads/downloadHistoryStore";
import { usePlayerStore } from "../../player/store/playerStore";
import { CustomSelect } from "../../shared/components/CustomSelect";
import { clearMediaCache } from "../../shared/media/useCachedMediaUrl";
import {
  CACHE_LIMIT_CHOICES,
  DOWNLOAD_RECORDS_CLEARED_TEXT,
  FOLDER_RESET_TEXT,
  RUNTIME_CACHE_CLEARED_TEXT,
  STORED_SETTINGS,
  SYSTEM_MUSIC_DIR_MARKER,
  canResetDownloadFolder,
  shownCacheLimit,
} from "../settingsRules";
import { useStoredSetting } from "../useStoredSetting";
import type { SettingsPageModel } from "../useSettingsPage";
import { StoredToggle } from "./PlaybackTab";

export function DownloadsTab({ downloads, toast }: { downloads: SettingsPageModel["downloads"]; toast: (text: string) => void }) {
  const { folder, setFolder, choosing } = downloads;
  const [cacheLimit, setCacheLimit] = useStoredSetting(STORED_SETTINGS.cacheLimit);
  const chooseFolder = () => void downloads.choose();

  const resetFolder = () => {
    setFolder(SYSTEM_MUSIC_DIR_MARKER);
    toast(FOLDER_RESET_TEXT);
  };

  const clearRuntimeCache = () => {
    clearMediaCache();
    usePlayerStore.getState().clearPlaybackCache();
    toast(RUNTIME_CACHE_CLEARED_TEXT);
  };

  const clearDownloadRecords = () => {
    useDownloadHistoryStore.getState().clearRecords();
    toast(DOWNLOAD_RECORDS_CLEARED_TEXT);
  };

  return (
    <section className="settings-card">
      <h2>下载与缓存</h2>
      <div className="settings-field">
        下载目录
        <div className="settings-folder-row">
          <input readOnly value={folder} title={folder} aria-label="下载目录" />
          <button type="button" className="ghost-button" disabled={choosing} onClick={chooseFolder}>
            {choosing ? "选择中..." : "选择目录"}
          </button>
          <button type="button" className="ghost-button" disabled={!canResetDownloadFolder(folder)} onClick={resetFolder}>
            恢复默认
          </button>
        </div>
      </div>
      <div className="settings-form-grid">
        <div className="settings-field">
          缓存上限
          <CustomSelect
            value={shownCacheLimit(cacheLimit)}
            options={CACHE_LIMIT_CHOICES.map((choice) => ({ value: choice.value, label: choice.label }))}
            onChange={setCacheLimit}
            ariaLabel="缓存上限"
          />
        </div>
      </div>
      <div className="settings-row-stack">
        <StoredToggle setting="downloadLyrics" label="下载歌曲时同步保存歌词" />
        <StoredToggle setting="autoCleanCache" label="启动时自动清理过期缓存" />
      </div>
      <div className="settings-actions">
        <button type="button" className="ghost-button" onClick={clearRuntimeCache}>
          清理运行缓存
        </button>
        <button type="button" className="ghost-button" onClick={clearDownloadRecords}>
          清空下载记录
        </button>
      </div>
    </section>
  );
}
