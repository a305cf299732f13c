// The local feature's data: the native commands behind the local page's folder buttons and download
// records, the songs a scan or a browser import makes, and the download of a cloud song driven
// from other pages. The page's hooks reach the shell only through here.
import { useMutation } from "@tanstack/react-query";
import { fetchAuthorizedBlob, SongApi } from "../api";
import { invokeCommand, isDesktopShell, type AudioDirectoryScan } from "../native";
import type { PlayableSong } from "../shared/songs";
import { buildLocalMetadataKey } from "../shared/localFile";
import { markScan, timeScanStep } from "../shared/scanProfile";
import { readItem } from "../native/storage";
import { resolveLocalMetadata } from "../tags";
import { blobBytes } from "../tags/readEmbeddedTags";
import { useDownloadHistoryStore, type DownloadRecord, type NewDownloadRecord } from "./downloadHistoryStore";
import { downloadOutcome, type DownloadOutcome } from "./downloadRules";
import { downloadDirectory, downloadFileName, DOWNLOAD_LYRICS_KEY, ONLY_CLOUD_SONGS_TEXT } from "./downloads";
import { localBrowserFileRef } from "./localRules";
import { entriesToLocalSongs } from "./localScan";
import { buildLocalSong, localTagFields, type LocalSong } from "./localSong";

/** A scanned folder's songs, with the folder they came from. */
export interface ScannedFolder {
  songs: LocalSong[];
  directory: string;
}

async function toScannedFolder(scan: AudioDirectoryScan): Promise<ScannedFolder> {
  markScan("walked");
  return { songs: await entriesToLocalSongs(scan.entries), directory: scan.directory };
}

/** The shell's folder picker and a scan of the folder chosen; nothing when the picker was cancelled. */
export async function pickLocalFolder(): Promise<ScannedFolder | null> {
  const scan = await timeScanStep("folder walk (native, with the reply)", () => invokeCommand("select_audio_directory_entries", {}));
  return scan ? toScannedFolder(scan) : null;
}

/** A new scan of a folder scanned before. */
export async function rescanLocalFolder(directory: string): Promise<ScannedFolder> {
  return toScannedFolder(await timeScanStep("folder walk (native, with the reply)", () => invokeCommand("scan_audio_directory", { directory })));
}

/** Opens the folder that holds a downloaded file. */
export async function openDownloadFolder(record: DownloadRecord): Promise<void> {
  await invokeCommand("open_parent_directory", { path: record.filePath });
}

/** Songs of files chosen in the browser, with the tags read from the files' own bytes. */
export function browserFilesToLocalSongs(files: File[]): Promise<LocalSong[]> {
  return Promise.all(
    files.map(async (file) => {
      const ref = localBrowserFileRef(file);
      const meta = await resolveLocalMetadata(ref).catch(() => undefined);
      return buildLocalSong({
        fileName: file.name,
        path: file.name,
        fileSize: file.size,
        fileFormat: ref.fileFormat,
        modifiedAt: ref.modifiedAt,
        browserObjectUrl: URL.createObjectURL(file),
        metadataKey: buildLocalMetadataKey(ref),
        metadata: localTagFields(meta),
      });
    }),
  );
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
