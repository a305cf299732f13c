// The files one upload sends: the audio, the lyric and pictures, read from the browser's chosen
// file or through the native host.
import { invokeCommand, isDesktopShell, toUint8Array } from "../native";
import { lyricsToBytes, resolveLocalTags, type TagState } from "../tags";
import { fileExtension, pathFileName } from "../shared/localFile";
import { queueItemFileRef, type UploadQueueItem } from "./uploadEntryRules";

export const BROWSER_PREVIEW_TEXT = "浏览器预览模式无法读取本地真实文件，请在桌面客户端中上传。";

export interface NamedFile {
  file: Blob;
  fileName: string;
}

async function readLocal(path: string): Promise<{ fileName: string; bytes: Uint8Array }> {
  const reply = await invokeCommand("read_local_file_bytes", { path });
  return { fileName: reply?.fileName ?? "", bytes: toUint8Array(reply?.bytes) ?? new Uint8Array(0) };
}

export async function readUploadAudio(item: UploadQueueItem): Promise<NamedFile> {
  if (item.browserFile) return { file: item.browserFile, fileName: item.browserFile.name };
  if (!isDesktopShell()) throw new Error(BROWSER_PREVIEW_TEXT);
  const { fileName, bytes } = await readLocal(item.filePath);
  const format = item.fileFormat || fileExtension(item.fileName) || "mpeg";
  return { file: new Blob([bytes as BlobPart], { type: `audio/${format}` }), fileName: fileName || item.fileName };
}

function lyricFile(bytes: ArrayLike<number>, fileName: string): NamedFile {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  return { file: new Blob([data as BlobPart], { type: "text/plain" }), fileName: fileName || "lyric.lrc" };
}

/**
 * The lyric to send. Bytes held in memory go as they are. A lyric file on disk is read again by
 * its path; a lyric that came from the audio file's tags has no file, so after a restore it is
 * taken from the tags again (the tag cache holds them) instead of reading its bare name as a path.
 */
export async function readUploadLyric(tagState: TagState, item: UploadQueueItem): Promise<NamedFile | undefined> {
  if (item.lyricBytes && item.lyricBytes.length > 0) return lyricFile(item.lyricBytes, pathFileName(item.lyricPath));
  if (!item.lyricPath || !isDesktopShell()) return undefined;
  if (item.lyricSource === "tags") {
    const tags = await resolveLocalTags(tagState, queueItemFileRef(item)).catch(() => undefined);
    const bytes = lyricsToBytes(tags?.lyrics);
    return bytes ? lyricFile(bytes, pathFileName(item.lyricPath)) : undefined;
  }
  const { fileName, bytes } = await readLocal(item.lyricPath);
  return bytes.length > 0 ? lyricFile(bytes, fileName) : undefined;
}

export function imageType(fileName: string): string {
  const ext = fileExtension(fileName).toLowerCase();
  if (ext === "png") return "image/png";
  if (ext === "webp") return "image/webp";
  return "image/jpeg";
}

export async function readLocalImageFile(path: string): Promise<File> {
  const { fileName, bytes } = await readLocal(path);
  const name = fileName || pathFileName(path);
  return new File([bytes as BlobPart], name, { type: imageType(name) });
}
