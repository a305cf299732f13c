// The download of a cloud song, which the library, the player and the immersive view all offer:
// into the download folder or through the save dialog inside the shell, as the browser's own
// download outside it. A saved file joins the download history.
import { useMutation } from "@tanstack/react-query";
import { fetchAuthorizedBlob, SongApi } from "../api";
import { invokeCommand, isDesktopShell } from "../native";
import { readItem } from "../native/storage";
import type { PlayableSong } from "../shared/songs";
import { blobBytes } from "../tags/readEmbeddedTags";
import { useDownloadHistoryStore, type NewDownloadRecord } from "./downloadHistoryStore";
import { downloadOutcome, type DownloadOutcome } from "./downloadRules";
import { downloadDirectory, downloadFileName, DOWNLOAD_LYRICS_KEY, ONLY_CLOUD_SONGS_TEXT } from "./downloads";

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

/** Downloads a cloud song; a saved file joins the download history. */
export function useDownloadCloudSong() {
  const addRecord = useDownloadHistoryStore((s) => s.addRecord);
  return useMutation({
    mutationFn: async (song: PlayableSong): Promise<DownloadOutcome> => {
      const record = await downloadCloudSong(song);
      if (record) addRecord(record);
      return downloadOutcome(record, isDesktopShell());
    },
  });
}
