// The settings page's tabs, stored settings and the texts its actions report. Each stored key
// keeps its owner module (the reader of the setting); this module only collects them.
import { formatFileSize } from "../shared/localFile";
import { CACHE_LIMIT_KEY, mediaCacheLimit } from "../shared/media/mediaCache";
import { DOWNLOAD_DIR_KEY, DOWNLOAD_LYRICS_KEY, SYSTEM_MUSIC_DIR_MARKER } from "../downloads/downloads";
import { AUTO_OPEN_QUEUE_KEY, RESUME_PLAYBACK_KEY, RESUME_PROGRESS_KEY } from "../player/store/persistence";
import {
  DEFAULT_LYRIC_FONT_SIZE,
  DEFAULT_LYRIC_POSITION,
  FONT_SIZE_KEY,
  MAX_LYRIC_FONT_SIZE,
  MIN_LYRIC_FONT_SIZE,
  POSITION_KEY,
  type LyricPosition,
} from "../shared/lyricDisplaySettings";
import { AUTO_CLEAN_CACHE_KEY, SETTINGS_TAB_KEY } from "./settingsKeys";

export type SettingsTab = "server" | "playback" | "lyrics" | "downloads" | "feedback" | "account" | "maintenance" | "about";

export const SETTINGS_TABS: ReadonlyArray<{ id: SettingsTab; label: string }> = [
  { id: "server", label: "服务连接" },
  { id: "playback", label: "播放" },
  { id: "lyrics", label: "桌面歌词" },
  { id: "downloads", label: "下载与缓存" },
  { id: "feedback", label: "意见反馈" },
  { id: "account", label: "账号安全" },
  { id: "maintenance", label: "维护工具" },
  { id: "about", label: "关于" },
];

/** The tab a stored text or an event's detail names; null for anything else. */
export function settingsTabOf(value: unknown): SettingsTab | null {
  return SETTINGS_TABS.some((tab) => tab.id === value) ? (value as SettingsTab) : null;
}

/** The first tab when the page opens: the stored one, else the server tab. */
export function initialSettingsTab(stored: string | null): SettingsTab {
  return settingsTabOf(stored) ?? "server";
}

export interface StoredSettingDefinition {
  key: string;
  defaultValue: string;
}

/** Every setting the page edits, with the text it reads as while unset. */
export const STORED_SETTINGS = {
  resumePlayback: { key: RESUME_PLAYBACK_KEY, defaultValue: "true" },
  resumeProgress: { key: RESUME_PROGRESS_KEY, defaultValue: "true" },
  autoOpenQueue: { key: AUTO_OPEN_QUEUE_KEY, defaultValue: "false" },
  lyricFontSize: { key: FONT_SIZE_KEY, defaultValue: String(DEFAULT_LYRIC_FONT_SIZE) },
  lyricPosition: { key: POSITION_KEY, defaultValue: DEFAULT_LYRIC_POSITION },
  downloadDir: { key: DOWNLOAD_DIR_KEY, defaultValue: SYSTEM_MUSIC_DIR_MARKER },
  cacheLimit: { key: CACHE_LIMIT_KEY, defaultValue: "1gb" },
  downloadLyrics: { key: DOWNLOAD_LYRICS_KEY, defaultValue: "true" },
  autoCleanCache: { key: AUTO_CLEAN_CACHE_KEY, defaultValue: "true" },
  activeTab: { key: SETTINGS_TAB_KEY, defaultValue: "server" },
} as const satisfies Record<string, StoredSettingDefinition>;

/** A stored setting's text: the stored one, or the default when it is missing or empty. */
export function storedSettingText(stored: string | null, defaultValue: string): string {
  return stored === null || stored === "" ? defaultValue : stored;
}

/** A switch shows ticked exactly for "true"; it stores "true" or "false". */
export function isSwitchOn(text: string): boolean {
  return text === "true";
}

export function switchText(on: boolean): string {
  return on ? "true" : "false";
}

export const LYRIC_FONT_SIZE_BOUNDS = { min: MIN_LYRIC_FONT_SIZE, max: MAX_LYRIC_FONT_SIZE, step: 1 } as const;

export function lyricFontSizeLabel(storedText: string): string {
  return `字号：${storedText}px`;
}

export const LYRIC_POSITION_CHOICES: ReadonlyArray<{ value: LyricPosition; label: string }> = [
  { value: "bottom", label: "屏幕底部" },
  { value: "top", label: "屏幕顶部" },
  { value: "center", label: "屏幕中部" },
];

export type CacheLimit = "500mb" | "1gb" | "2gb" | "5gb" | "unlimited";

export const CACHE_LIMIT_CHOICES: ReadonlyArray<{ value: CacheLimit; label: string }> = [
  { value: "500mb", label: "500 MB" },
  { value: "1gb", label: "1 GB" },
  { value: "2gb", label: "2 GB" },
  { value: "5gb", label: "5 GB" },
  { value: "unlimited", label: "不限制" },
];

/**
 * The choice the cache-limit select shows: the one whose limit the cache applies, so a stored
 * text outside the choices shows the applied default rather than the first choice.
 */
export function shownCacheLimit(stored: string | null): CacheLimit {
  const applied = mediaCacheLimit(stored);
  return CACHE_LIMIT_CHOICES.find((choice) => mediaCacheLimit(choice.value) === applied)?.value ?? "1gb";
}

// ---- Server tab -------------------------------------------------------------------------------

export const LOCAL_SERVICE_ADDRESS = "http://127.0.0.1:8080";

export function addressSavedText(address: string): string {
  return `已保存服务器地址：${address}`;
}

export function localPresetText(address: string): string {
  return `已重置为本机地址：${address}`;
}

export function productionPresetText(address: string): string {
  return `已切换为Orvale正式服务：${address}`;
}

/** Any HTTP reply means the service is reachable. */
export function healthReplyText(status: number, address: string): string {
  return status === 401 ? `服务器已连通：${address}（接口返回 401，表示服务在线但尚未登录）` : `服务器已连通：${address}（HTTP ${status}）`;
}

/** No reply at all: the failure and the address as typed. */
export function healthFailureText(failureText: string, fieldText: string): string {
  const typed = fieldText.trim();
  return `${failureText}（当前地址：${typed || "未填写"}）`;
}

// ---- Downloads tab ----------------------------------------------------------------------------

export const BROWSER_FOLDER_NOTICE = "浏览器预览模式不支持选择本机目录，请在桌面客户端中使用。";
export const FOLDER_RESET_TEXT = "已恢复为每次下载时选择保存位置。";
export const RUNTIME_CACHE_CLEARED_TEXT = "已清理封面缓存、播放恢复缓存和最近播放；不会删除下载记录或磁盘音乐文件。";
export const DOWNLOAD_RECORDS_CLEARED_TEXT = "已清空下载记录；不会删除已下载到磁盘的音乐文件。";
export { SYSTEM_MUSIC_DIR_MARKER };

export function folderChosenText(path: string): string {
  return `已设置下载目录：${path}`;
}

export function folderFailedText(failureText: string): string {
  return `选择下载目录失败：${failureText}`;
}

/** "恢复默认" has nothing to do while the marker is stored. */
export function canResetDownloadFolder(storedText: string): boolean {
  return storedText !== SYSTEM_MUSIC_DIR_MARKER;
}

// ---- Maintenance tab --------------------------------------------------------------------------

export const LYRIC_REINDEX_LIMIT = 300;
export const LOCAL_METADATA_CLEARED_TEXT = "已清理本地音乐元信息缓存；本地歌曲列表和磁盘文件不会删除，下次进入本地页会重新解析。";

export function reindexDoneText(result: { scanned?: number; updated?: number; failed?: number }): string {
  return `歌词索引回填完成：扫描 ${result.scanned ?? 0} 首，更新 ${result.updated ?? 0} 首，失败 ${result.failed ?? 0} 首。`;
}

export function reindexFailedText(failureText: string): string {
  return `歌词索引回填失败：${failureText}`;
}

/** The metadata cache's sizes: never past megabytes. */
export function formatCacheSize(bytes: number): string {
  return formatFileSize(bytes, { largestUnit: "MB" });
}

export interface MetadataStats {
  count: number;
  artworkBytes: number;
  lyricBytes: number;
  totalBytes: number;
}

export const EMPTY_METADATA_STATS: MetadataStats = { count: 0, artworkBytes: 0, lyricBytes: 0, totalBytes: 0 };

export function metadataSummaryText(stats: MetadataStats): string {
  return (
    `当前缓存 ${stats.count} 首，约 ${formatCacheSize(stats.totalBytes)}` +
    `（封面 ${formatCacheSize(stats.artworkBytes)} / 歌词 ${formatCacheSize(stats.lyricBytes)}）。` +
    "不会删除本地歌曲列表，也不会删除磁盘上的音乐文件。"
  );
}

// ---- About tab and toast ----------------------------------------------------------------------

export const ABOUT_ROWS: ReadonlyArray<{ label: string; value: string }> = [
  { label: "客户端", value: "React 桌面版" },
  { label: "当前分支", value: "develop" },
  { label: "定位", value: "个人音乐云盘客户端" },
];
