import { listTotal, type Album, type EnumOption, type ListOrPage, type PageResult, type Singer, type Song } from "../api";
import type { PlayableSong } from "../shared/songs";

export type { LibraryTab } from "../shared/navigation";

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

/** Every role but a viewer may change the catalogue; the service has the last word. */
export function canEditCatalogue(role: string | null | undefined): boolean {
  return role !== "VIEWER";
}

/** The id of the player's current song when it is a cloud song (the one the song table marks); null otherwise. */
export function currentCloudSongId(song: PlayableSong | null | undefined): PlayableSong["id"] | null {
  return song?.sourceType === "cloud" ? song.id : null;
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

export function scopeIds(scope: SongScope): { singerId?: number; albumId?: number } {
  if (!scope) return {};
  return "singer" in scope ? { singerId: scope.singer.id } : { albumId: scope.album.id };
}

/** The chip over a song list narrowed to one singer or album. */
export function scopeLabel(scope: NonNullable<SongScope>): string {
  return "singer" in scope ? `歌手：${scope.singer.name}` : `专辑：${scope.album.title}`;
}

export const READ_ONLY_TEXT = "当前空间为只读权限，可以浏览、播放、收藏、下载和维护歌单，但不能修改音乐库内容。";

export function hasAnyFilter(filters: LibraryFilters): boolean {
  return filters.genre !== "" || filters.language !== "" || filters.initial !== "";
}

export interface FilterOption {
  value: string;
  label: string;
}

/** A filter's choices: "all" first, then the service's options. */
export function enumFilterOptions(allLabel: string, options: readonly EnumOption[] | undefined): FilterOption[] {
  return [{ value: "", label: allLabel }, ...(options ?? []).map((o) => ({ value: String(o.value), label: String(o.label) }))];
}

export const INITIAL_OPTIONS: FilterOption[] = [
  { value: "", label: "全部首字母" },
  ...INITIAL_LETTERS.map((letter) => ({ value: letter, label: letter })),
];

/** The header's counts: the songs' total (or the shown count), the others' total or "-" before a reply. */
export function libraryTotals(
  songs: PageResult<Song> | undefined,
  singers: ListOrPage<Singer> | undefined,
  albums: ListOrPage<Album> | undefined,
): { songs: number; singers: string; albums: string } {
  const shownSongs = songs?.list?.length ?? 0;
  return {
    songs: songs && typeof songs.total === "number" ? songs.total : shownSongs,
    singers: singers !== undefined ? String(listTotal(singers)) : "-",
    albums: albums !== undefined ? String(listTotal(albums)) : "-",
  };
}

/** What the page shows of the current tab's list. */
export type ListView = "error" | "loading" | "list";

export function listView(isError: boolean, data: unknown): ListView {
  if (isError) return "error";
  return data === undefined ? "loading" : "list";
}

export type CatalogueTarget = { type: "singer"; item: Singer } | { type: "album"; item: Album };

/** What a report of a singer or an album names. */
export function reportTargetOf(target: CatalogueTarget): { type: "SINGER" | "ALBUM"; id: number; name: string } {
  return target.type === "singer"
    ? { type: "SINGER", id: target.item.id, name: target.item.name }
    : { type: "ALBUM", id: target.item.id, name: target.item.title };
}

/** What a deletion of a singer or an album names. */
export function deleteTargetOf(target: CatalogueTarget): { type: "singer" | "album"; id: number; name: string } {
  return target.type === "singer"
    ? { type: "singer", id: target.item.id, name: target.item.name }
    : { type: "album", id: target.item.id, name: target.item.title };
}
