// The local feature's data: the native commands behind the local page's folder buttons and download
// records, and the songs a scan or a browser import makes. The page's hooks reach the shell only
// through here.
import { invokeCommand, type AudioDirectoryScan } from "../native";
import { buildLocalMetadataKey } from "../shared/localFile";
import { markScan, timeScanStep } from "../shared/scanProfile";
import { resolveLocalMetadata, type TagState } from "../tags";
import type { DownloadRecord } from "../downloads/downloadHistoryStore";
import { useLocalLibraryStore } from "./localLibraryStore";
import { localBrowserFileRef } from "./localRules";
import { entriesToLocalSongs, type LocalScanState } from "./localScan";
import { buildLocalSong, localTagFields, type LocalSong } from "./localSong";

/** A scanned folder's songs, with the folder they came from. */
export interface ScannedFolder {
  songs: LocalSong[];
  directory: string;
}

async function toScannedFolder(local: LocalScanState, scan: AudioDirectoryScan): Promise<ScannedFolder> {
  markScan("walked");
  // The songs of files unchanged since the list was built are kept as the list has them.
  const previous = useLocalLibraryStore.getState().songs;
  return { songs: await entriesToLocalSongs(local, scan.entries, previous), directory: scan.directory };
}

/** The shell's folder picker and a scan of the folder chosen; nothing when the picker was cancelled. */
export async function pickLocalFolder(local: LocalScanState): Promise<ScannedFolder | null> {
  const scan = await timeScanStep("folder walk (native, with the reply)", () => invokeCommand("select_audio_directory_entries", {}));
  return scan ? toScannedFolder(local, scan) : null;
}

/** A new scan of a folder scanned before. */
export async function rescanLocalFolder(local: LocalScanState, directory: string): Promise<ScannedFolder> {
  return toScannedFolder(
    local,
    await timeScanStep("folder walk (native, with the reply)", () => invokeCommand("scan_audio_directory", { directory })),
  );
}

/** Opens the folder that holds a downloaded file. */
export async function openDownloadFolder(record: DownloadRecord): Promise<void> {
  await invokeCommand("open_parent_directory", { path: record.filePath });
}

/** Songs of files chosen in the browser, with the tags read from the files' own bytes. */
export function browserFilesToLocalSongs(tags: TagState, files: File[]): Promise<LocalSong[]> {
  return Promise.all(
    files.map(async (file) => {
      const ref = localBrowserFileRef(file);
      const meta = await resolveLocalMetadata(tags, ref).catch(() => undefined);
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
