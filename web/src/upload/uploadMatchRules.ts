// Matching the queue's entries against the space's catalogue: what an entry creates, reuses or
// skips, and why.
import type { Album, Singer, Song } from "../api/records";
import { normalText, sameText, type UploadAction, type UploadCandidate, type UploadQueueItem, type UploadStatus } from "./uploadEntryRules";

export interface UploadCatalogue {
  singers: readonly Singer[];
  albums: readonly Album[];
  songs: readonly Song[];
}

export const EMPTY_CATALOGUE: UploadCatalogue = { singers: [], albums: [], songs: [] };

export interface UploadMatch {
  action: UploadAction;
  status: UploadStatus;
  reason: string;
}

/** Lookup maps over the catalogue, so that matching an entry costs a few map reads, not a scan. */
export interface CatalogueIndex {
  /** Songs by title and singer, each bucket in the service's order. */
  songs: Map<string, Song[]>;
  /** The first singer of each name. */
  singers: Map<string, Singer>;
  /** Albums by title, in the service's order. */
  albums: Map<string, Album[]>;
}

const indexCache = new WeakMap<UploadCatalogue, CatalogueIndex>();

function songKey(title: string, singer: string): string {
  return `${normalText(title)}\u0000${normalText(singer)}`;
}

function push<T>(map: Map<string, T[]>, key: string, value: T): void {
  const bucket = map.get(key);
  if (bucket) bucket.push(value);
  else map.set(key, [value]);
}

export function indexCatalogue(catalogue: UploadCatalogue): CatalogueIndex {
  const cached = indexCache.get(catalogue);
  if (cached) return cached;
  const index: CatalogueIndex = { songs: new Map(), singers: new Map(), albums: new Map() };
  for (const song of catalogue.songs) push(index.songs, songKey(song.title, song.singerName ?? ""), song);
  for (const singer of catalogue.singers) {
    const key = normalText(singer.name);
    if (!index.singers.has(key)) index.singers.set(key, singer);
  }
  for (const album of catalogue.albums) push(index.albums, normalText(album.title), album);
  indexCache.set(catalogue, index);
  return index;
}

function songAlbum(song: Song): string {
  return song.albumTitle || song.albumName || "";
}

/** The first song with the candidate's title and singer, and its album when it names one. */
export function findSameSong(candidate: UploadCandidate, catalogue: UploadCatalogue): Song | undefined {
  const bucket = indexCatalogue(catalogue).songs.get(songKey(candidate.title, candidate.singer));
  if (!bucket) return undefined;
  const album = candidate.album.trim();
  return album ? bucket.find((song) => sameText(songAlbum(song), album)) : bucket[0];
}

/** Whether a singer of that name exists and, when an album is named, that singer owns one of that title. */
function reusable(candidate: UploadCandidate, index: CatalogueIndex): boolean {
  const singer = index.singers.get(normalText(candidate.singer));
  if (!singer) return false;
  const album = candidate.album.trim();
  if (!album) return true;
  return (index.albums.get(normalText(album)) ?? []).some((a) => a.singerId === singer.id);
}

export const MISSING_FIELDS_REASON = "缺少歌名或歌手，需要确认";
export const REUSE_REASON = "匹配到已有歌手或专辑";
export const CREATE_REASON = "未匹配到完全一致资料";
export const SAME_SONG_MARK = "当前空间已存在同名歌曲";
export const KEEP_DUPLICATE_REASON = "用户选择保留同名版本";
export const USER_SKIP_REASON = "用户批量跳过";
export const RECHECK_SKIP_REASON = "正式上传前发现当前空间已有同名歌曲，默认跳过";

export function matchUploadItem(candidate: UploadCandidate, catalogue: UploadCatalogue): UploadMatch {
  if (!candidate.title.trim() || !candidate.singer.trim()) {
    return { action: "conflict", status: "conflict", reason: MISSING_FIELDS_REASON };
  }
  const same = findSameSong(candidate, catalogue);
  if (same) return { action: "skip", status: "skipped", reason: `${SAME_SONG_MARK}（ID ${same.id}），默认跳过` };
  if (reusable(candidate, indexCatalogue(catalogue))) return { action: "reuse", status: "ready", reason: REUSE_REASON };
  return { action: "create", status: "ready", reason: CREATE_REASON };
}

/** An entry matched again after its fields changed. */
export function rematchItem(item: UploadQueueItem, catalogue: UploadCatalogue): UploadQueueItem {
  const match = matchUploadItem(item, catalogue);
  return { ...item, action: match.action, status: match.status, actionReason: match.reason };
}

export function refreshItems(items: readonly UploadQueueItem[], catalogue: UploadCatalogue): UploadQueueItem[] {
  return items.map((item) => {
    if (item.status === "uploaded" || item.status === "uploading" || item.actionReason === USER_SKIP_REASON) return item;
    const match = matchUploadItem(item, catalogue);
    const base = { ...item, precheck: undefined, uploadError: undefined };
    if (item.allowDuplicate && match.action === "skip") {
      return { ...base, action: "create", status: "ready", actionReason: KEEP_DUPLICATE_REASON };
    }
    return { ...base, action: match.action, status: match.status, actionReason: match.reason };
  });
}

export function keepDuplicateItem(item: UploadQueueItem, catalogue: UploadCatalogue): UploadQueueItem {
  const action: UploadAction = reusable(item, indexCatalogue(catalogue)) ? "reuse" : "create";
  return { ...item, action, status: "ready", actionReason: KEEP_DUPLICATE_REASON, allowDuplicate: true, precheck: undefined };
}

export function canKeepDuplicate(item: UploadQueueItem): boolean {
  return item.status === "skipped" && item.actionReason.includes("同名歌曲");
}
