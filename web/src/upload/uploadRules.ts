// The upload queue's rules: entry records, inference from paths, matching against the space's
// catalogue, the queue tools, persistence per space and the texts the page shows.
import type { Album, Singer, Song, UploadPrecheck } from "../api/records";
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

export interface UploadCatalogue {
  singers: readonly Singer[];
  albums: readonly Album[];
  songs: readonly Song[];
}

export const EMPTY_CATALOGUE: UploadCatalogue = { singers: [], albums: [], songs: [] };

export interface UploadCandidate {
  title: string;
  singer: string;
  album: string;
}

export interface UploadMatch {
  action: UploadAction;
  status: UploadStatus;
  reason: string;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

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

export const UPLOAD_QUEUE_KEY_PREFIX = "music.uploadQueue.";
export const UPLOAD_MODE_KEY = "music.uploadMetadataMode";

export function uploadQueueKey(spaceId: number): string {
  return `${UPLOAD_QUEUE_KEY_PREFIX}${spaceId}`;
}

export function parseUploadMode(stored: string | null | undefined): UploadMetadataMode {
  return stored === "filename" || stored === "manual" ? stored : "smart";
}

export const UPLOAD_MODES: { value: UploadMetadataMode; label: string; hint: string }[] = [
  { value: "smart", label: "智能识别", hint: "优先读取文件元信息和内嵌封面，缺失时再按文件名推断。" },
  { value: "filename", label: "文件名识别", hint: "忽略文件元信息，只按文件名或目录结构推断。" },
  { value: "manual", label: "手动整理", hint: "只填入文件名，歌手和专辑由你手动整理。" },
];

// ---------------------------------------------------------------------------------------------
// Labels

const STATUS_LABELS: Record<Exclude<UploadStatus, "ready">, string> = {
  conflict: "待处理",
  skipped: "已跳过",
  uploading: "上传中",
  uploaded: "已上传",
  failed: "上传失败",
};

export function precheckLabel(precheck?: UploadPrecheck): string {
  if (!precheck) return "待上传";
  if (precheck.allowed) return "可上传";
  if (precheck.requiredPlanLevel) return `需要 ${precheck.requiredPlanLevel}`;
  return "需处理";
}

export function uploadStatusLabel(item: Pick<UploadQueueItem, "status" | "precheck">): string {
  return item.status === "ready" ? precheckLabel(item.precheck) : STATUS_LABELS[item.status];
}

const ACTION_LABELS: Record<UploadAction, string> = { create: "新建", reuse: "复用已有", skip: "跳过", conflict: "冲突" };

export function uploadActionLabel(action: UploadAction): string {
  return ACTION_LABELS[action];
}

// ---------------------------------------------------------------------------------------------
// Inference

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

// ---------------------------------------------------------------------------------------------
// Matching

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

function rematch(item: UploadQueueItem, catalogue: UploadCatalogue): UploadQueueItem {
  const match = matchUploadItem(item, catalogue);
  return { ...item, action: match.action, status: match.status, actionReason: match.reason };
}

// ---------------------------------------------------------------------------------------------
// Adding entries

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

/** The notice after entries were offered to the queue; null leaves the notice as it is. */
export function addedNotice(
  source: UploadSource,
  added: number,
  duplicates: number,
  offered: number,
  intent: AlbumIntentLike | null,
): string | null {
  const dup = duplicates ? `，跳过 ${duplicates} 个重复路径` : "";
  if (added > 0) {
    return source === "package"
      ? `资料包扫描完成，已加入 ${added} 个音频到整理队列${dup}。`
      : `已加入 ${added} 个音频文件${dup}${intent ? `，已填入专辑《${intent.albumTitle}》` : ""}。`;
  }
  return offered > 0 ? "这些文件已经在整理队列中。" : null;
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

// ---------------------------------------------------------------------------------------------
// Edits and tools

export type UploadEditField = "title" | "singer" | "album";

export function editItem(item: UploadQueueItem, field: UploadEditField, value: string, catalogue: UploadCatalogue): UploadQueueItem {
  const next = { ...item, [field]: value, allowDuplicate: false, precheck: undefined, uploadError: undefined };
  return rematch(next, catalogue);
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

function skipped(item: UploadQueueItem, extra: Partial<UploadQueueItem> = {}): UploadQueueItem {
  return { ...item, action: "skip", status: "skipped", precheck: undefined, ...extra };
}

export function applyBatch(
  items: readonly UploadQueueItem[],
  selection: ReadonlySet<string>,
  batchSinger: string,
  batchAlbum: string,
  catalogue: UploadCatalogue,
): UploadQueueItem[] {
  const singer = batchSinger.trim();
  const album = batchAlbum.trim();
  return items.map((item) => {
    if (!selection.has(item.id)) return item;
    const next = { ...item, allowDuplicate: false, precheck: undefined, uploadError: undefined };
    if (singer) next.singer = singer;
    if (album) next.album = album;
    return rematch(next, catalogue);
  });
}

export type QueueTool = "ignoreExisting" | "skipConflicts" | "onlyNew" | "skipSelected";

export function applyQueueTool(items: readonly UploadQueueItem[], tool: QueueTool, selection: ReadonlySet<string>): UploadQueueItem[] {
  return items.map((item) => {
    switch (tool) {
      case "ignoreExisting":
        return item.actionReason.includes(SAME_SONG_MARK) ? skipped(item, { allowDuplicate: false }) : item;
      case "skipConflicts":
        return item.status === "conflict" ? skipped(item) : item;
      case "onlyNew":
        return item.action === "skip" || item.status === "conflict" || item.status === "skipped" ? skipped(item) : item;
      case "skipSelected":
        return selection.has(item.id) ? skipped(item, { allowDuplicate: false, actionReason: USER_SKIP_REASON }) : item;
    }
  });
}

export function retryFailed(item: UploadQueueItem): UploadQueueItem {
  return item.status === "failed" ? { ...item, status: "ready", uploadError: undefined } : item;
}

export function matchesFilter(item: UploadQueueItem, filter: UploadQueueFilter): boolean {
  switch (filter) {
    case "all":
      return true;
    case "pending":
      return item.status === "ready";
    case "failed":
    case "conflict":
    case "skipped":
      return item.status === filter;
    case "create":
    case "reuse":
      return item.action === filter;
  }
}

/** The head box's rule: a wholly selected, non-empty filtered list is deselected, else selected. */
export function toggleAll(selection: ReadonlySet<string>, visible: readonly UploadQueueItem[]): Set<string> {
  const next = new Set(selection);
  const all = visible.length > 0 && visible.every((item) => selection.has(item.id));
  for (const item of visible) {
    if (all) next.delete(item.id);
    else next.add(item.id);
  }
  return next;
}

export function pruneSelection(selection: ReadonlySet<string>, items: readonly UploadQueueItem[]): Set<string> {
  const ids = new Set(items.map((item) => item.id));
  const next = new Set<string>();
  for (const id of selection) if (ids.has(id)) next.add(id);
  return next.size === selection.size ? (selection as Set<string>) : next;
}

export function pendingCount(items: readonly UploadQueueItem[]): number {
  return items.filter((item) => item.status === "ready" || item.status === "failed").length;
}

// ---------------------------------------------------------------------------------------------
// Persistence

export interface StoredUploadQueue {
  items: UploadQueueItem[];
  workspaceDirectory?: string;
}

function storedItem(item: UploadQueueItem): UploadQueueItem {
  const { browserFile: _file, lyricBytes: _bytes, embeddedArtwork: _art, precheck: _pre, ...rest } = item;
  return { ...rest, status: item.status === "uploading" ? "ready" : item.status };
}

/**
 * Each entry's stored text for as long as the entry lives. Entries are replaced, never changed in
 * place, so writing a queue again only turns its new and changed entries into text.
 */
const storedTexts = new WeakMap<UploadQueueItem, string>();

function storedText(item: UploadQueueItem): string {
  let text = storedTexts.get(item);
  if (text === undefined) {
    text = JSON.stringify(storedItem(item));
    storedTexts.set(item, text);
  }
  return text;
}

/** The stored form of a queue: `{"items":[…],"workspaceDirectory":…}`, files chosen in a browser left out. */
export function serializeUploadQueue(items: readonly UploadQueueItem[], workspaceDirectory: string | undefined): string {
  const texts: string[] = [];
  for (const item of items) if (!item.browserFile) texts.push(storedText(item));
  const directory = workspaceDirectory ? `,"workspaceDirectory":${JSON.stringify(workspaceDirectory)}` : "";
  return `{"items":[${texts.join(",")}]${directory}}`;
}

const STATUSES: UploadStatus[] = ["ready", "conflict", "skipped", "uploading", "uploaded", "failed"];
const ACTIONS: UploadAction[] = ["create", "reuse", "skip", "conflict"];

function textField(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function numberField(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** A stored queue as the page takes it back; null when the text cannot be read as one. */
export function parseStoredUploadQueue(text: string): StoredUploadQueue | null {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== "object" || !Array.isArray((raw as { items?: unknown }).items)) return null;
  const record = raw as { items: unknown[]; workspaceDirectory?: unknown };
  const items: UploadQueueItem[] = [];
  for (const value of record.items) {
    if (!value || typeof value !== "object") return null;
    const v = value as Record<string, unknown>;
    if (typeof v.id !== "string" || typeof v.filePath !== "string") return null;
    const status = STATUSES.includes(v.status as UploadStatus) ? (v.status as UploadStatus) : "ready";
    const item: UploadQueueItem = {
      id: v.id,
      filePath: v.filePath,
      fileName: textField(v.fileName) || fileStem(v.filePath),
      fileSize: numberField(v.fileSize),
      modifiedAt: numberField(v.modifiedAt),
      fileFormat: textField(v.fileFormat),
      title: textField(v.title),
      singer: textField(v.singer),
      album: textField(v.album),
      lyricPath: textField(v.lyricPath),
      source: v.source === "package" ? "package" : "songs",
      status: status === "uploading" ? "ready" : status,
      action: ACTIONS.includes(v.action as UploadAction) ? (v.action as UploadAction) : "create",
      actionReason: textField(v.actionReason),
      allowDuplicate: v.allowDuplicate === true,
    };
    if (v.lyricSource === "file" || v.lyricSource === "tags") item.lyricSource = v.lyricSource;
    else if (item.lyricPath) item.lyricSource = "file";
    if (typeof v.uploadError === "string") item.uploadError = v.uploadError;
    if (typeof v.duration === "number" && v.duration > 0) item.duration = v.duration;
    items.push(item);
  }
  const directory = typeof record.workspaceDirectory === "string" && record.workspaceDirectory ? record.workspaceDirectory : undefined;
  return { items, workspaceDirectory: directory };
}

// ---------------------------------------------------------------------------------------------
// The run's texts and its list

export interface UploadProgress {
  total: number;
  completed: number;
  success: number;
  failed: number;
}

export const EMPTY_PROGRESS: UploadProgress = { total: 0, completed: 0, success: 0, failed: 0 };

export function progressText(progress: UploadProgress): string {
  return `${progress.completed}/${progress.total}，成功 ${progress.success}，失败 ${progress.failed}`;
}

export function progressPercent(progress: UploadProgress): number {
  return progress.total > 0 ? Math.round((progress.completed / progress.total) * 100) : 0;
}

export function progressTitle(running: boolean, paused: boolean): string {
  if (running) return "正在上传";
  return paused ? "已暂停" : "本轮上传";
}

export type RunEnd = "cancelled" | "paused" | "finished";

export function runSummary(end: RunEnd, progress: UploadProgress): string {
  if (end === "cancelled") return `上传已取消：本轮成功 ${progress.success} 首，失败 ${progress.failed} 首，剩余项目仍保留在队列。`;
  if (end === "paused") return `上传已暂停：本轮完成 ${progress.completed}/${progress.total}，可以继续上传剩余项目。`;
  return `正式上传完成：成功 ${progress.success} 首，失败 ${progress.failed} 首。`;
}

/**
 * Whether the notice panel warns. A finished run's summary names its failure count even when it is
 * zero, so the word alone does not decide: only a counted failure, a pause or a cancel warns.
 */
export function noticeIsWarning(notice: string, progress: UploadProgress): boolean {
  if (progress.failed > 0) return true;
  if (notice.includes("暂停") || notice.includes("取消")) return true;
  if (!notice.includes("失败")) return false;
  const counted = /失败 (\d+) 首/.exec(notice);
  return counted ? Number(counted[1]) > 0 : true;
}

/** The last check before a run: entries that now match a song of the space are skipped. */
export function recheckItems(items: readonly UploadQueueItem[], songs: readonly Song[]): UploadQueueItem[] {
  const catalogue: UploadCatalogue = { singers: [], albums: [], songs };
  return items.map((item) => {
    if (item.allowDuplicate || item.status === "uploaded" || item.status === "uploading") return item;
    if (!item.title.trim() || !item.singer.trim()) return item;
    return findSameSong(item, catalogue) ? skipped(item, { actionReason: RECHECK_SKIP_REASON }) : item;
  });
}

export function runCandidates(items: readonly UploadQueueItem[]): UploadQueueItem[] {
  return items.filter(
    (item) =>
      (item.status === "ready" || item.status === "failed") &&
      item.action !== "skip" &&
      item.title.trim() !== "" &&
      item.singer.trim() !== "",
  );
}

export const NO_CANDIDATES_TEXT = "没有可上传的歌曲。请先补齐歌曲名和歌手，或移除冲突项。";
export const NONE_ALLOWED_TEXT = "当前没有可上传项目，请检查容量或文件信息。";
export const CHECKING_NOTICE = "正在检查容量，可上传的歌曲会自动入库...";

/** Key of a shared singer lookup: the source and the name. */
export function singerTaskKey(source: UploadSource, name: string): string {
  return `${source}:${normalText(name)}`;
}

/** Key of a shared album lookup: the source, the singer and the title. */
export function albumTaskKey(source: UploadSource, singerId: number, title: string): string {
  return `${source}:${singerId}:${normalText(title)}`;
}

/** The workspace panel's line about what a workspace still lacks; empty when nothing. */
export function workspaceMissingText(scan: { hasExcel: boolean; missingDirs: readonly string[] }): string {
  if (scan.hasExcel && scan.missingDirs.length === 0) return "";
  const excel = scan.hasExcel ? "" : " 歌手/专辑/歌曲 CSV 模板";
  const dirs = scan.missingDirs.length ? ` ${scan.missingDirs.join(" / ")}` : "";
  return `这个目录还不是完整资料包。缺少：${excel}${dirs}。可以点击“初始化/补齐结构”。`;
}

export function templateErrorText(errors: readonly string[]): string {
  return errors.length ? `资料模板有 ${errors.length} 个问题：${errors.slice(0, 3).join("；")}` : "";
}

// ---------------------------------------------------------------------------------------------
// Suggestions of the singer and album fields

export const SUGGESTION_LIMIT = 8;

/** The suggestions shown for a typed value: non-empty, first of each text, containing the value. */
export function suggestionsFor(value: string, options: readonly string[]): string[] {
  const needle = value.trim().toLowerCase();
  const seen = new Set<string>();
  const shown: string[] = [];
  for (const option of options) {
    const key = option.trim().toLowerCase();
    if (!key || seen.has(key)) continue;
    seen.add(key);
    if (needle && !key.includes(needle)) continue;
    shown.push(option);
    if (shown.length === SUGGESTION_LIMIT) break;
  }
  return shown;
}
