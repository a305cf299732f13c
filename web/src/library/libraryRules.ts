import type { QueryClient } from "@tanstack/react-query";
import { AlbumApi, queryKeys, SingerApi, type Album, type Singer, type Song } from "../api";
import type { PlayableSong } from "../player/store/songs";

export type LibraryTab = "songs" | "singers" | "albums";

export interface LibraryFilters {
  genre: string;
  language: string;
  initial: string;
}

export type SongScope = null | { singer: Singer } | { album: Album };

export const EMPTY_FILTERS: LibraryFilters = { genre: "", language: "", initial: "" };

/** "A" to "Z" and "#". */
export const INITIAL_LETTERS: string[] = [...Array.from({ length: 26 }, (_, i) => String.fromCharCode(65 + i)), "#"];

export const SONG_PAGE_SIZE = 50;
export const CARD_PAGE_SIZE = 100;
export const FAVORITE_MARKS_PAGE_SIZE = 500;
export const PLAYLIST_PICKER_PAGE_SIZE = 100;

let pendingTab: LibraryTab | null = null;

/** The tab the next start of the library page shows (once). */
export function setPendingLibraryTab(tab: LibraryTab): void {
  pendingTab = tab;
}

export function takePendingLibraryTab(): LibraryTab | null {
  const tab = pendingTab;
  pendingTab = null;
  return tab;
}

/** Every role but a viewer may change the catalogue; the service has the last word. */
export function canEditCatalogue(role: string | null | undefined): boolean {
  return role !== "VIEWER";
}

/** Marks every cached songs, singers and albums list stale, in any space and with any filter. */
export async function invalidateCatalogue(queryClient: QueryClient): Promise<void> {
  await Promise.all([
    queryClient.invalidateQueries({ queryKey: queryKeys.cloud.songsAll }),
    queryClient.invalidateQueries({ queryKey: queryKeys.cloud.singersAll }),
    queryClient.invalidateQueries({ queryKey: queryKeys.cloud.albumsAll }),
  ]);
}

export function singerAvatarUrl(singer: Singer): string {
  return singer.fullAvatarUrl || singer.avatarUrl || "";
}

export function albumCoverUrl(album: Album): string {
  return album.fullCoverUrl || album.coverUrl || "";
}

function versioned(path: string, address: string): string {
  return address ? `${path}?v=${encodeURIComponent(address)}` : path;
}

export function singerAvatarImagePath(singer: Singer): string {
  return versioned(SingerApi.avatarPath(singer.id), singerAvatarUrl(singer));
}

export function albumCoverImagePath(album: Album): string {
  return versioned(AlbumApi.coverPath(album.id), albumCoverUrl(album));
}

/** The list shown, as the player's entries. */
export function toPlayerEntries(songs: readonly Song[]): PlayableSong[] {
  return songs.map((song) => ({ ...song, sourceType: "cloud" as const }));
}

/** The numeric ids of the favourite songs: one constant-time look-up per row. */
export function favoriteIdSet(songs: readonly Song[] | undefined): Set<number> {
  const ids = new Set<number>();
  for (const song of songs ?? []) {
    const id = Number(song.id);
    if (Number.isFinite(id)) ids.add(id);
  }
  return ids;
}

/** Drops empty parameters: an empty keyword is not sent, a blank one is sent as typed. */
export function presentOrUndefined(value: string | number | null | undefined): string | number | undefined {
  return value === "" || value === null || value === undefined ? undefined : value;
}
