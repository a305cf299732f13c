import { isDesktopShell, toAssetUrl } from "../native";
import { pathSegments, stripExtension } from "../shared/localFile";
import type { PlayableSong } from "../shared/songs";
import type { LocalMetadata } from "../tags";

export const LOCAL_FALLBACK_NAME = "本地音乐";
export const DOWNLOAD_FALLBACK_NAME = "下载音乐";

/**
 * A local song: a PlayableSong whose id is its path. What it needs to find its runtime fields again
 * after a restart is kept with it: the path of the lyric file its lyric text came from, and that its
 * file has no tags worth reading again.
 */
export type LocalSong = PlayableSong & { sourceType: "local"; lyricPath?: string; noEmbeddedTags?: boolean };

export type LocalTagFields = Pick<LocalMetadata, "title" | "singer" | "album" | "lyrics" | "coverUrl" | "duration">;

/** The fields of a file's tags that a local song takes, with the duration its head told. */
export function localTagFields(meta: LocalMetadata | undefined): LocalTagFields | undefined {
  return meta
    ? { title: meta.title, singer: meta.singer, album: meta.album, lyrics: meta.lyrics, coverUrl: meta.coverUrl, duration: meta.duration }
    : undefined;
}

/** "Singer - Title" in a file name: the first "-" with something on both sides. */
function nameParts(stem: string): { singer: string; title: string } | null {
  for (let i = 1; i < stem.length - 1; i++) {
    if (stem[i] === "-") return { singer: stem.slice(0, i).trim(), title: stem.slice(i + 1).trim() };
  }
  return null;
}

/** What a local song is built from: its file, and what its tags and a lyric file beside it gave. */
export interface LocalSongSource {
  fileName: string;
  path: string;
  fileSize?: number;
  fileFormat?: string;
  modifiedAt?: number;
  /** Only for a file chosen in the browser: the address it plays from. */
  browserObjectUrl?: string;
  /** The text of a lyric file beside the audio. */
  sidecarLyricText?: string;
  metadataKey?: string;
  metadata?: LocalTagFields;
}

export function buildLocalSong({
  fileName,
  path,
  fileSize,
  fileFormat,
  modifiedAt,
  browserObjectUrl,
  sidecarLyricText,
  metadataKey,
  metadata,
}: LocalSongSource): LocalSong {
  const stem = stripExtension(fileName);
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
  if (metadata?.duration) song.duration = metadata.duration;
  return song;
}
