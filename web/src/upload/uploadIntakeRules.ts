// Entries coming into the queue: new files planned into records, and the tags read for them later.
import type { ByteArray } from "../native/types";
import { fileStem } from "../shared/localFile";
import type { EmbeddedArtwork } from "../tags/types";
import { inferTagsFromPath, type UploadMetadataMode, type UploadQueueItem, type UploadSource } from "./uploadEntryRules";
import { keepDuplicateItem, matchUploadItem, RECHECK_SKIP_REASON, USER_SKIP_REASON, type UploadCatalogue } from "./uploadMatchRules";
import { addedNotice } from "./uploadTextRules";

/** A file to add: a native scan entry or a file chosen in the browser's file input. */
export interface UploadEntryInput {
  path: string;
  fileName?: string | null;
  fileSize?: number | null;
  modifiedAt?: number | null;
  fileFormat?: string | null;
  lyricPath?: string | null;
  lyricBytes?: ByteArray | null;
  title?: string | null;
  singer?: string | null;
  album?: string | null;
  browserFile?: File;
}

export interface AlbumIntentLike {
  type: "album";
  albumTitle: string;
  singerName: string;
}

export interface PlannedEntries {
  added: UploadQueueItem[];
  duplicates: number;
  /** The notice to show; null leaves the notice as it is. */
  notice: string | null;
}

function firstText(...values: (string | null | undefined)[]): string {
  for (const value of values) {
    const trimmed = (value ?? "").trim();
    if (trimmed) return trimmed;
  }
  return "";
}

export function planUploadEntries(
  queue: readonly UploadQueueItem[],
  entries: readonly UploadEntryInput[],
  options: {
    source: UploadSource;
    mode: UploadMetadataMode;
    intent: AlbumIntentLike | null;
    catalogue: UploadCatalogue;
    now: number;
  },
): PlannedEntries {
  const { source, mode, intent, catalogue, now } = options;
  const paths = new Set(queue.map((item) => item.filePath));
  const added: UploadQueueItem[] = [];
  let duplicates = 0;
  for (const entry of entries) {
    if (paths.has(entry.path)) {
      duplicates++;
      continue;
    }
    paths.add(entry.path);
    const inferred = inferTagsFromPath(entry.path, mode);
    const title = firstText(entry.title) || inferred.title;
    const singer = firstText(intent?.singerName, entry.singer) || inferred.singer;
    const album = firstText(intent?.albumTitle, entry.album) || inferred.album;
    const match = matchUploadItem({ title, singer, album }, catalogue);
    const lyricBytes = entry.lyricBytes ?? undefined;
    const lyricPath = entry.lyricPath ?? "";
    added.push({
      id: `${entry.path}-${now}-${queue.length + added.length}`,
      filePath: entry.path,
      fileName: entry.fileName || fileStem(entry.path),
      fileSize: entry.fileSize ?? 0,
      modifiedAt: entry.modifiedAt ?? 0,
      fileFormat: entry.fileFormat ?? "",
      title,
      singer,
      album,
      lyricPath,
      lyricBytes,
      lyricSource: lyricPath || lyricBytes ? "file" : undefined,
      browserFile: entry.browserFile,
      source,
      status: match.status,
      action: match.action,
      actionReason: match.reason,
      allowDuplicate: false,
    });
  }
  return { added, duplicates, notice: addedNotice(source, added.length, duplicates, entries.length, intent) };
}

export interface UploadTags {
  title?: string;
  singer?: string;
  album?: string;
  lyricBytes?: number[];
  artwork?: EmbeddedArtwork;
}

/**
 * An entry once its embedded tags have been read: tag values win over inference. Tags are read in
 * the background and can land late: an entry on its way or in the space stays as it went, and a
 * choice already made on it (a user's skip, a kept duplicate, the last check's skip) stands.
 */
export function applyUploadTags(item: UploadQueueItem, tags: UploadTags, catalogue: UploadCatalogue): UploadQueueItem {
  if (item.status === "uploading" || item.status === "uploaded") return item;
  const next: UploadQueueItem = {
    ...item,
    title: firstText(tags.title) || item.title,
    singer: firstText(tags.singer) || item.singer,
    album: firstText(tags.album) || item.album,
  };
  if (!item.lyricBytes && tags.lyricBytes) {
    next.lyricBytes = tags.lyricBytes;
    next.lyricPath = item.lyricPath || `${fileStem(item.fileName)}.lrc`;
    next.lyricSource = item.lyricPath ? item.lyricSource : "tags";
  }
  next.embeddedArtwork = tags.artwork ?? item.embeddedArtwork;
  if (item.actionReason === USER_SKIP_REASON) return next;
  const match = matchUploadItem(next, catalogue);
  if (match.status === "skipped") {
    if (item.allowDuplicate) return keepDuplicateItem(next, catalogue);
    if (item.actionReason === RECHECK_SKIP_REASON) return next;
  }
  const carries = Boolean(firstText(tags.title, tags.singer, tags.album) || tags.lyricBytes || tags.artwork);
  // A skip or conflict keeps its own reason: the row's "仍然导入" and the tool "忽略已存在" go by it.
  let reason = match.reason;
  if (match.status === "ready") {
    if (tags.artwork && !firstText(tags.album)) reason = "已读取内嵌封面；未识别专辑时将作为歌曲封面";
    else if (carries) reason = "已优先读取文件元信息";
    else reason = item.actionReason;
  }
  return { ...next, action: match.action, status: match.status, actionReason: reason };
}
