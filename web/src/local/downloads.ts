import { fetchAuthorizedBlob, SongApi } from "../api";
import { invokeCommand, isDesktopShell } from "../native";
import type { PlayableSong } from "../player/store/songs";
import { blobBytes } from "../tags/readEmbeddedTags";
import type { NewDownloadRecord } from "./downloadHistoryStore";
import { readItem } from "../shared/storage";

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

async function lyricTextFor(song: PlayableSong, songId: number): Promise<string | undefined> {
  const own = typeof song.lyricText === "string" ? song.lyricText.trim() : "";
  if (readItem(DOWNLOAD_LYRICS_KEY) === "false" || own) return own || undefined;
  try {
    const text = (await (await fetchAuthorizedBlob(SongApi.lyricPath(songId))).text()).trim();
    return text || undefined;
  } catch {
    return undefined;
  }
}

/**
 * Saves a cloud song to disk: into the download folder or through the save dialog inside the
 * desktop shell (a record comes back; nothing when the dialog was cancelled), as the browser's own
 * download outside it (nothing comes back).
 */
export async function downloadCloudSong(song: PlayableSong): Promise<NewDownloadRecord | undefined> {
  if (typeof song.id !== "number" || !Number.isFinite(song.id)) throw ONLY_CLOUD_SONGS_TEXT;
  const songId = song.id;
  const audio = await fetchAuthorizedBlob(SongApi.streamPath(songId));
  const lyricText = await lyricTextFor(song, songId);
  const title = typeof song.title === "string" ? song.title : "";
  const fileFormat = typeof song.fileFormat === "string" ? song.fileFormat : "";
  const fileName = downloadFileName(title, fileFormat);

  if (!isDesktopShell()) {
    const url = URL.createObjectURL(audio);
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
    link.remove();
    // Revoking at once can cancel the download in some engines before it has read the blob.
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return undefined;
  }

  // The bridge carries a Uint8Array over its binary road; a number[] of a song would be ~10x larger.
  const bytes = await blobBytes(audio);
  const directory = downloadDirectory();
  const filePath = directory
    ? await invokeCommand("save_downloaded_file_to_directory", { directory, fileName, bytes })
    : await invokeCommand("save_downloaded_file", { fileName, bytes });
  if (!filePath) return undefined;

  const record: NewDownloadRecord = {
    songId,
    title: title || "music",
    singerName: typeof song.singerName === "string" ? song.singerName : undefined,
    albumTitle: (song.albumTitle || song.albumName || undefined) as string | undefined,
    coverUrl: song.coverUrl,
    fullCoverUrl: song.fullCoverUrl,
    lyricText,
    fileName,
    filePath,
    fileSize: audio.size,
    fileFormat,
  };
  return record;
}
