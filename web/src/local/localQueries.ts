// The local feature's data: the native commands behind the local page's folder buttons and download
// records, the songs a scan or a browser import makes, and the download of a cloud song driven
// from other pages. The page's hooks reach the shell only through here.
import { useMutation } from "@tanstack/react-query";
import { invokeCommand, isDesktopShell, type AudioDirectoryScan } from "../native";
import type { PlayableSong } from "../player/store/songs";
import { buildLocalMetadataKey } from "../shared/localFile";
import { resolveLocalMetadata } from "../tags";
import { useDownloadHistoryStore, type DownloadRecord } from "./downloadHistoryStore";
import { downloadOutcome, type DownloadOutcome } from "./downloadRules";
import { downloadCloudSong } from "./downloads";
import { localBrowserFileRef } from "./localRules";
import { entriesToLocalSongs } from "./localScan";
import { buildLocalSong, localTagFields, type LocalSong } from "./localSong";

/** A scanned folder's songs, with the folder they came from. */
export interface ScannedFolder {
  songs: LocalSong[];
  directory: string;
}

async function toScannedFolder(scan: AudioDirectoryScan): Promise<ScannedFolder> {
  return { songs: await entriesToLocalSongs(scan.entries), directory: scan.directory };
}

/** The shell's folder picker and a scan of the folder chosen; nothing when the picker was cancelled. */
export async function pickLocalFolder(): Promise<ScannedFolder | null> {
  const scan = await invokeCommand("select_audio_directory_entries", {});
  return scan ? toScannedFolder(scan) : null;
}

/** A new scan of a folder scanned before. */
export async function rescanLocalFolder(directory: string): Promise<ScannedFolder> {
  return toScannedFolder(await invokeCommand("scan_audio_directory", { directory }));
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
