import { isDesktopShell, toAssetUrl } from "../native";
import type { PlayableSong } from "../player/store/songs";

export const LOCAL_FALLBACK_NAME = "本地音乐";
export const DOWNLOAD_FALLBACK_NAME = "下载音乐";

/** A local song: a PlayableSong whose id is its path. */
export type LocalSong = PlayableSong & { sourceType: "local" };

export interface LocalTagFields {
  title?: string;
  singer?: string;
  album?: string;
  lyrics?: string;
  coverUrl?: string;
}

/** Segments of a path split at "/" and "\", empty ones dropped. */
export function pathSegments(path: string): string[] {
  return path.split(/[\\/]/).filter((segment) => segment !== "");
}

export function lastPathSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? "";
}

/** The text after the last "." of a path, "" when it has none. */
export function extensionAfterLastDot(text: string): string {
  const dot = text.lastIndexOf(".");
  return dot >= 0 ? text.slice(dot + 1) : "";
}

function stemOf(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

/** "Singer - Title" in a file name: the first "-" with something on both sides. */
function nameParts(stem: string): { singer: string; title: string } | null {
  for (let i = 1; i < stem.length - 1; i++) {
    if (stem[i] === "-") return { singer: stem.slice(0, i).trim(), title: stem.slice(i + 1).trim() };
  }
  return null;
}

export function buildLocalSong(
  fileName: string,
  path: string,
  fileSize: number | undefined,
  fileFormat: string | undefined,
  modifiedAt: number | undefined,
  browserObjectUrl: string | undefined,
  sidecarLyricText: string | undefined,
  metadataKey: string | undefined,
  metadata: LocalTagFields | undefined,
): LocalSong {
  const stem = stemOf(fileName);
  const fromName = nameParts(stem);
  const segments = pathSegments(path);
  const parent = segments.length >= 2 ? segments[segments.length - 2] : "";
  const grandparent = segments.length >= 3 ? segments[segments.length - 3] : "";
  const title = metadata?.title?.trim() || fromName?.title || stem;
  const singerName = metadata?.singer?.trim() || fromName?.singer || grandparent || LOCAL_FALLBACK_NAME;
  const albumTitle = metadata?.album?.trim() || (parent && parent !== title ? parent : "") || LOCAL_FALLBACK_NAME;
  const lyricText = metadata?.lyrics?.trim() || sidecarLyricText || undefined;
  const song: LocalSong = {
    id: path,
    sourceType: "local",
    localPath: path,
    title,
    singerName,
    albumTitle,
    fileSize: fileSize ?? 0,
    modifiedAt: modifiedAt ?? 0,
    fileFormat: fileFormat ?? "",
  };
  if (metadataKey !== undefined) song.localMetadataKey = metadataKey;
  if (isDesktopShell()) song.localAssetUrl = toAssetUrl(path);
  if (browserObjectUrl) song.browserObjectUrl = browserObjectUrl;
  if (metadata?.coverUrl) song.coverUrl = metadata.coverUrl;
  if (lyricText) song.lyricText = lyricText;
  return song;
}

/** The address a local song plays from; "" when it has none. */
export function playableSource(song: PlayableSong): string {
  if (song.localAssetUrl) return song.localAssetUrl;
  if (song.browserObjectUrl) return song.browserObjectUrl;
  if (isDesktopShell() && song.localPath) return toAssetUrl(song.localPath);
  return "";
}

/** Size rule of the local page: MiB with one decimal, "-" for nothing. */
export function formatFileSize(bytes?: number | null): string {
  if (!bytes || !Number.isFinite(bytes)) return "-";
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** Folder rule: a long path shows only its last three segments. */
export function formatFolder(path?: string | null): string {
  if (!path) return "未选择目录";
  const segments = pathSegments(path);
  if (segments.length <= 3) return path;
  return `.../${segments.slice(-3).join("/")}`;
}
