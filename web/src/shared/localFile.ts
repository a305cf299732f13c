// Local files as every page names, keys and reads them: the local library, the upload queue, the
// tag reader and the player all meet the same paths, so one module holds what they agree on. Paths
// may come from either platform, so every helper reads "/" and "\" alike.
import { isDesktopShell, toAssetUrl } from "../native";

/**
 * A local file whose tags are wanted: a native scan entry, an upload-queue entry, a local song or a
 * browser-chosen file. `path` is a browser-chosen file's name.
 */
export interface LocalFileRef {
  path: string;
  fileName: string;
  fileSize?: number | null;
  modifiedAt?: number | null;
  fileFormat?: string | null;
  browserFile?: File | Blob | null;
}

/** The audio types the pickers offer, by extension. */
const AUDIO_EXTENSIONS = ["mp3", "flac", "wav", "m4a", "aac", "ogg"] as const;
/** The `accept` of a browser file input for audio. */
export const BROWSER_AUDIO_ACCEPT = AUDIO_EXTENSIONS.map((extension) => `.${extension}`).join(",");

// ---------------------------------------------------------------------------------------------
// Path text

/** Segments of a path split at "/" and "\", empty ones dropped. */
export function pathSegments(path: string): string[] {
  return (path ?? "").split(/[\\/]/).filter((segment) => segment !== "");
}

/** The text after the last "/" or "\"; empty when the path ends in one. */
export function lastPathSegment(path: string): string {
  const parts = (path ?? "").split(/[\\/]/);
  return parts[parts.length - 1] ?? "";
}

/**
 * The file name of a path as the upload queue shows it: its last segment, or the whole path (with
 * "\" read as "/") when it ends in a separator, so that a cell never shows nothing.
 */
export function pathFileName(path: string): string {
  return lastPathSegment(path) || (path ?? "").replace(/\\/g, "/");
}

/** The text after the last ".", empty when the name has none. */
export function fileExtension(name: string): string {
  const dot = (name ?? "").lastIndexOf(".");
  return dot >= 0 ? name.slice(dot + 1) : "";
}

/** A name without its final extension; a leading "." belongs to the name (".hidden" stays whole). */
export function stripExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The last segment of a path without its final extension, a leading "." kept. */
export function baseNameWithoutExtension(path: string): string {
  return stripExtension(lastPathSegment(path));
}

/**
 * The upload queue's stem: `pathFileName` with everything from its last "." removed, so that a
 * name that is all extension (".hidden") leaves nothing to use as a title.
 */
export function fileStem(path: string): string {
  const name = pathFileName(path);
  const dot = name.lastIndexOf(".");
  return dot >= 0 ? name.slice(0, dot) : name;
}

// ---------------------------------------------------------------------------------------------
// Keys and references

/** A file's identity: path, size, time (0 when absent) and the given format, joined by ":". */
export function fileIdentityKey(file: Pick<LocalFileRef, "path" | "fileSize" | "modifiedAt">, format: string): string {
  return [file.path, file.fileSize ?? 0, file.modifiedAt ?? 0, format].join(":");
}

/**
 * The key of a file's metadata record, and a local song's `localMetadataKey`: a changed size, time
 * or format makes a new key, which is how a changed file is noticed.
 */
export function buildLocalMetadataKey(file: Pick<LocalFileRef, "path" | "fileSize" | "modifiedAt" | "fileFormat">): string {
  return fileIdentityKey(file, (file.fileFormat ?? "").toLowerCase());
}

/** A file the browser picked; `fileFormat` is its extension unless the caller's rule differs. */
export function browserFileRef(
  file: File,
  fileFormat: string = fileExtension(file.name),
): LocalFileRef & { fileSize: number; modifiedAt: number; fileFormat: string; browserFile: File } {
  return {
    path: file.name,
    fileName: file.name,
    fileSize: file.size,
    modifiedAt: file.lastModified || 0,
    fileFormat,
    browserFile: file,
  };
}

/** What a song record carries of its file. */
export interface SongFileFields {
  id?: unknown;
  localPath?: string;
  title?: unknown;
  fileSize?: number;
  modifiedAt?: number;
  fileFormat?: string;
}

/** The path of a song's file: its `localPath`, else a text id (a local song's id is its path). */
export function songFilePath(song: SongFileFields): string {
  if (song.localPath) return song.localPath;
  return typeof song.id === "string" ? song.id : "";
}

/**
 * A song's file as the tag cache looks it up: the name is the path's last segment (else the title),
 * the format the song's own, else the path's extension.
 */
export function songFileRef(song: SongFileFields): LocalFileRef & { fileSize: number; modifiedAt: number; fileFormat: string } {
  const path = songFilePath(song);
  return {
    path,
    fileName: lastPathSegment(path) || String(song.title ?? ""),
    fileSize: song.fileSize ?? 0,
    modifiedAt: song.modifiedAt ?? 0,
    fileFormat: song.fileFormat || fileExtension(path),
  };
}

/** Where a song's file plays from. */
export interface PlayableFileFields {
  localPath?: string;
  localAssetUrl?: string;
  browserObjectUrl?: string;
}

/**
 * The address a local file plays from: the one the song holds (the shell's, or the browser's object
 * address), else inside the shell the shell's address of its path; "" when it has none.
 */
export function playableSource(song: PlayableFileFields): string {
  if (song.localAssetUrl) return song.localAssetUrl;
  if (song.browserObjectUrl) return song.browserObjectUrl;
  if (isDesktopShell() && song.localPath) return toAssetUrl(song.localPath);
  return "";
}

// ---------------------------------------------------------------------------------------------
// Sizes

export interface FileSizeOptions {
  /** The largest unit used: "MB" keeps a size of gigabytes in megabytes (the metadata cache). */
  largestUnit?: "MB" | "GB";
}

/** A size in the unit that suits it: B, KB and MB with one decimal, GB with two. */
export function formatFileSize(bytes: number, { largestUnit = "GB" }: FileSizeOptions = {}): string {
  const value = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (value < 1024) return `${value} B`;
  if (value < 1024 * 1024) return `${(value / 1024).toFixed(1)} KB`;
  if (value < 1024 * 1024 * 1024 || largestUnit === "MB") return `${(value / (1024 * 1024)).toFixed(1)} MB`;
  return `${(value / (1024 * 1024 * 1024)).toFixed(2)} GB`;
}

/** A size in MiB with one decimal, as the local and download lists show it; "-" for nothing. */
export function formatMegabytes(bytes?: number | null): string {
  if (!bytes || !Number.isFinite(bytes)) return "-";
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

// ---------------------------------------------------------------------------------------------
// Reading many files

/**
 * Runs `task` over `items` with at most `limit` running at once; each worker takes the next untaken
 * item in list order. Resolves with the results in list order, rejects with the first failure
 * (workers already running go on).
 */
export function mapWithConcurrency<T, R>(
  items: readonly T[],
  limit: number,
  task: (item: T, index: number) => Promise<R> | R,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const workerCount = Math.min(Math.max(1, Math.floor(limit) || 1), items.length);
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await task(items[index], index);
    }
  };
  const workers: Promise<void>[] = [];
  for (let i = 0; i < workerCount; i++) workers.push(worker());
  return Promise.all(workers).then(() => results);
}
