// The one record the player handles, and the rules that compare and store it.
import type { Song } from "../api/records";

export type SongSourceType = "cloud" | "local";

/** A cloud song (numeric id) or a local file (its path as id). Other fields ride along. */
export interface PlayableSong extends Omit<Partial<Song>, "id"> {
  id: number | string;
  sourceType?: SongSourceType;
  lyricText?: string;
  coverUrl?: string;
  fullCoverUrl?: string;
  browserObjectUrl?: string;
  localPath?: string;
  localAssetUrl?: string;
  localMetadataKey?: string;
  fileSize?: number;
  modifiedAt?: number;
  [field: string]: unknown;
}

type MaybeSong = PlayableSong | null | undefined;

function sourceOf(song: PlayableSong): string {
  return song.sourceType ?? "cloud";
}

/** Same id (strictly) and same source, an untagged entry counting as cloud. */
export function isSameSong(a: MaybeSong, b: MaybeSong): boolean {
  if (!a || !b) return false;
  return a.id === b.id && sourceOf(a) === sourceOf(b);
}

export function isCloudSong(song: MaybeSong): boolean {
  return !!song && song.sourceType !== "local";
}

export function isLocalSong(song: MaybeSong): boolean {
  return !!song && song.sourceType === "local";
}

/** An address made in this page for a blob: it means nothing after a reload. */
export function isObjectAddress(value: unknown): boolean {
  return typeof value === "string" && value.startsWith("blob:");
}

/** The copy that may reach storage: no object addresses, no lyric text. */
export function stripRuntimeFields(song: PlayableSong): PlayableSong;
export function stripRuntimeFields(song: MaybeSong): PlayableSong | undefined;
export function stripRuntimeFields(song: MaybeSong): PlayableSong | undefined {
  if (!song) return undefined;
  const copy: PlayableSong = { ...song };
  delete copy.browserObjectUrl;
  delete copy.lyricText;
  if (isObjectAddress(copy.coverUrl)) delete copy.coverUrl;
  if (isObjectAddress(copy.fullCoverUrl)) delete copy.fullCoverUrl;
  return copy;
}

/** The list shown, as the player's entries. */
export function toPlayerEntries(songs: readonly Song[]): PlayableSong[] {
  return songs.map((song) => ({ ...song, sourceType: "cloud" as const }));
}
