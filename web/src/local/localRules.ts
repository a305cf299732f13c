// What the local page shows and picks: the search, the sums, the texts of its scans.
import { browserFileRef, fileExtension, formatMegabytes, pathSegments } from "../shared/localFile";
import type { LocalSong } from "./localSong";

export type LocalTab = "local" | "downloads";
/** What the page is busy with: a folder pick, a rescan, or a background pass over the list. */
export type LocalBusy = "none" | "pick" | "rescan" | "metadata";

export const GUEST_TIP = "当前是未登录模式。你可以先试听和整理本地音乐，云端空间、歌单和上传能力登录后再接入。";

/** The search: `query` (lower case, trimmed) within the title, singer, album, format or path. */
export function songMatches(song: LocalSong, query: string): boolean {
  return [song.title, song.singerName, song.albumTitle, song.albumName, song.fileFormat, song.localPath].some(
    (field) => typeof field === "string" && field.toLowerCase().includes(query),
  );
}

/** The songs the search keeps; an empty query keeps the same list. */
export function filterSongs(songs: LocalSong[], query: string): LocalSong[] {
  return query ? songs.filter((song) => songMatches(song, query)) : songs;
}

/** The typed search as the filter reads it. */
export function searchQuery(text: string): string {
  return text.trim().toLowerCase();
}

export function totalSize(items: ReadonlyArray<{ fileSize?: number | null }>): string {
  if (items.length === 0) return "0 MB";
  return formatMegabytes(items.reduce((sum, item) => sum + (Number(item.fileSize) || 0), 0));
}

/**
 * The songs of a new scan, each song without a duration given the one the list already had for the
 * same file (the same metadata key: path, size, time and format). A rescan builds every song anew
 * from its entry, and probing every unchanged file again would put "--:--" in every row for minutes
 * of a large library.
 */
export function keepKnownDurations(previous: readonly LocalSong[], scanned: LocalSong[]): LocalSong[] {
  const known = new Map<string, number>();
  for (const song of previous) {
    if (song.localMetadataKey && song.duration && Number.isFinite(song.duration)) known.set(song.localMetadataKey, song.duration);
  }
  if (known.size === 0) return scanned;
  return scanned.map((song) => {
    const duration = song.duration || !song.localMetadataKey ? undefined : known.get(song.localMetadataKey);
    return duration ? { ...song, duration } : song;
  });
}

/** Whether two lists hold the same song objects in the same order. */
export function sameSongs(a: readonly LocalSong[], b: readonly LocalSong[]): boolean {
  return a.length === b.length && a.every((song, i) => song === b[i]);
}

/**
 * The height of the local table's scrolling box in a window `windowHeight` high, for a library long
 * enough to fill it: `max-height` of `.local-table-body` in localDownloads.css.
 */
export function localTableHeight(windowHeight: number): number {
  return Math.max(320, windowHeight - 300);
}

/**
 * How many rows of the local table go on screen in the first frame, and with each frame after it,
 * while the table is shown anew (its first rows after an empty library, a search that matched
 * nothing or the page opening). The first rows of a table cost the engine its first use of their
 * fonts (style, glyphs) on top of their own style, layout and covers, and the rows in view all at
 * once held the page's thread for longer than a frame lasts.
 */
export const FIRST_ROWS = 1;
export const ROWS_PER_FRAME = 4;

/**
 * The rows the table may hold on screen in the next frame, after one that held `limit` of the
 * `inView` rows it wants (those in view and either side): `step` more, until every wanted row is on;
 * from then on there is no limit, so that rows scrolled into view are never held back.
 */
export function nextRowLimit(limit: number, inView: number, step = ROWS_PER_FRAME): number {
  if (limit >= inView) return Infinity;
  return limit + step;
}

export function formatDownloadedAt(time?: number): string {
  if (!time) return "-";
  return new Date(time).toLocaleString();
}

/** Where the song of a shown row stands in the list that plays; -1 when it is no longer there. */
export function playIndex(list: readonly LocalSong[], picked: LocalSong | undefined): number {
  if (!picked) return -1;
  const identity = picked.localPath ?? picked.id;
  return list.findIndex((song) => (song.localPath ?? song.id) === identity);
}

export const pickedFolderText = (count: number) => `已扫描 ${count} 首本地歌曲。`;
export const rescanText = (count: number) => `重新扫描完成，共 ${count} 首本地歌曲。`;
export const browserImportText = (count: number) => `已导入 ${count} 首本地歌曲。当前是浏览器预览模式，桌面版会读取真实文件路径。`;

/**
 * A file the browser picked, as the tag reader and the song builder take it. On the local page a
 * name without a "." stands whole as its format (the upload queue leaves such a format empty).
 */
export function localBrowserFileRef(file: File) {
  return browserFileRef(file, file.name.includes(".") ? fileExtension(file.name) : file.name);
}

/** Folder rule: a long path shows only its last three segments. */
export function formatFolder(path?: string | null): string {
  if (!path) return "未选择目录";
  const segments = pathSegments(path);
  if (segments.length <= 3) return path;
  return `.../${segments.slice(-3).join("/")}`;
}
