// Where and under which name a download is saved: the settings it reads and its file name rule.
import { readItem } from "../native/storage";

export const DOWNLOAD_DIR_KEY = "music.settings.downloadDir";
export const DOWNLOAD_LYRICS_KEY = "music.settings.downloadLyrics";
/** The settings page's marker for "ask where to save each time". */
export const SYSTEM_MUSIC_DIR_MARKER = "系统默认音乐目录";
export const ONLY_CLOUD_SONGS_TEXT = "只能下载云端歌曲";

const FORBIDDEN_NAME_CHARACTERS = /[\\/:*?"<>|]/g;

/** The file name a download is saved under: the cleaned title and the format's extension. */
export function downloadFileName(title?: string | null, format?: string | null): string {
  const name = (title || "music").replace(FORBIDDEN_NAME_CHARACTERS, "_").trim() || "music";
  let extension = format || "mp3";
  if (extension.startsWith(".")) extension = extension.slice(1);
  extension = extension.trim() || "mp3";
  return `${name}.${extension}`;
}

/** The download folder; "" means ask each time. */
export function downloadDirectory(): string {
  const value = (readItem(DOWNLOAD_DIR_KEY) ?? "").trim();
  return value === SYSTEM_MUSIC_DIR_MARKER ? "" : value;
}
