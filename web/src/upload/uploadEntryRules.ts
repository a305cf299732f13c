// The upload queue's entry records, the metadata modes and what a file's path tells of its song.
import type { UploadPrecheck } from "../api/records";
import type { ByteArray } from "../native/types";
import { fileStem, pathSegments, type LocalFileRef } from "../shared/localFile";
import type { EmbeddedArtwork } from "../tags/types";

export type UploadStatus = "ready" | "conflict" | "skipped" | "uploading" | "uploaded" | "failed";
export type UploadAction = "create" | "reuse" | "skip" | "conflict";
export type UploadSource = "songs" | "package";
export type UploadMetadataMode = "smart" | "filename" | "manual";
export type UploadQueueFilter = "all" | "pending" | "failed" | "conflict" | "skipped" | "create" | "reuse";
/**
 * Where an entry's lyric bytes came from: a lyric file on disk (beside the audio, the workspace's
 * lyric folder or one mounted by hand), or the audio file's own tags. Only a file is ever read again
 * by its path; a tag lyric has no file of its own.
 */
export type UploadLyricSource = "file" | "tags";

export interface UploadQueueItem {
  id: string;
  filePath: string;
  fileName: string;
  fileSize: number;
  modifiedAt: number;
  fileFormat: string;
  title: string;
  singer: string;
  album: string;
  lyricPath: string;
  lyricBytes?: ByteArray;
  lyricSource?: UploadLyricSource;
  browserFile?: File;
  source: UploadSource;
  status: UploadStatus;
  action: UploadAction;
  actionReason: string;
  allowDuplicate: boolean;
  precheck?: UploadPrecheck;
  uploadError?: string;
  duration?: number;
  embeddedArtwork?: EmbeddedArtwork;
}

/** What an entry names: the fields that are matched against the catalogue. */
export interface UploadCandidate {
  title: string;
  singer: string;
  album: string;
}

export function normalText(value: string | null | undefined): string {
  return (value ?? "").trim().toLowerCase();
}

export function sameText(a: string | null | undefined, b: string | null | undefined): boolean {
  return normalText(a) === normalText(b);
}

/** An entry's audio file as the tag reader takes it, a browser-chosen file's object included. */
export function queueItemFileRef(item: UploadQueueItem): LocalFileRef {
  return {
    path: item.filePath,
    fileName: item.fileName,
    fileSize: item.fileSize,
    modifiedAt: item.modifiedAt,
    fileFormat: item.fileFormat,
    browserFile: item.browserFile,
  };
}

export const UPLOAD_MODE_KEY = "music.uploadMetadataMode";

export function parseUploadMode(stored: string | null | undefined): UploadMetadataMode {
  return stored === "filename" || stored === "manual" ? stored : "smart";
}

export const UPLOAD_MODES: { value: UploadMetadataMode; label: string; hint: string }[] = [
  { value: "smart", label: "智能识别", hint: "优先读取文件元信息和内嵌封面，缺失时再按文件名推断。" },
  { value: "filename", label: "文件名识别", hint: "忽略文件元信息，只按文件名或目录结构推断。" },
  { value: "manual", label: "手动整理", hint: "只填入文件名，歌手和专辑由你手动整理。" },
];

/**
 * Splits a name at hyphens (with optional white space around them) into `count` non-empty parts,
 * each but the last as short as possible; the last takes the rest, further hyphens included.
 */
function splitAtHyphens(name: string, count: 2 | 3): string[] | null {
  const hyphens: number[] = [];
  for (let i = 0; i < name.length; i++) if (name[i] === "-") hyphens.push(i);
  for (let a = 0; a < hyphens.length; a++) {
    const first = name.slice(0, hyphens[a]).trim();
    if (!first) continue;
    if (count === 2) {
      const rest = name.slice(hyphens[a] + 1).trim();
      if (rest) return [first, rest];
      continue;
    }
    for (let b = a + 1; b < hyphens.length; b++) {
      const second = name.slice(hyphens[a] + 1, hyphens[b]).trim();
      if (!second) continue;
      const rest = name.slice(hyphens[b] + 1).trim();
      if (rest) return [first, second, rest];
    }
  }
  return null;
}

export function inferTagsFromPath(path: string, mode: UploadMetadataMode): UploadCandidate {
  if (mode === "manual") return { title: fileStem(path), singer: "", album: "" };
  const segments = pathSegments(path);
  const name = fileStem(path).replace(/_+/g, " ").trim();
  const three = splitAtHyphens(name, 3);
  if (three) return { singer: three[0], album: three[1], title: three[2] };
  const two = splitAtHyphens(name, 2);
  if (two) return { singer: two[0], album: "", title: two[1] };
  if (segments.length >= 3) {
    return { singer: segments[segments.length - 3].trim(), album: segments[segments.length - 2].trim(), title: name };
  }
  return { title: name, singer: "", album: "" };
}
