import { queryOptions } from "@tanstack/react-query";
import { AlbumApi, EnumApi, FavoriteApi, PlaylistApi, queryKeys, SingerApi, SongApi } from "../api";
import {
  CARD_PAGE_SIZE,
  FAVORITE_MARKS_PAGE_SIZE,
  PLAYLIST_PICKER_PAGE_SIZE,
  presentOrUndefined,
  SONG_PAGE_SIZE,
  type LibraryFilters,
  type SongScope,
} from "./libraryRules";

export function scopeIds(scope: SongScope): { singerId?: number; albumId?: number } {
  if (!scope) return {};
  return "singer" in scope ? { singerId: scope.singer.id } : { albumId: scope.album.id };
}

export function librarySongsQuery(spaceId: number, keyword: string, scope: SongScope, filters: LibraryFilters) {
  const { singerId, albumId } = scopeIds(scope);
  return queryOptions({
    queryKey: queryKeys.cloud.songs(spaceId, keyword, singerId, albumId, filters.genre, filters.language, filters.initial),
    queryFn: () =>
      SongApi.list({
        keyword: presentOrUndefined(keyword) as string | undefined,
        genre: presentOrUndefined(filters.genre) as string | undefined,
        language: presentOrUndefined(filters.language) as string | undefined,
        initial: presentOrUndefined(filters.initial) as string | undefined,
        singerId,
        albumId,
        pageNum: 1,
        pageSize: SONG_PAGE_SIZE,
      }),
  });
}

export function librarySingersQuery(spaceId: number, keyword: string, filters: LibraryFilters) {
  return queryOptions({
    queryKey: queryKeys.cloud.singers(spaceId, keyword, filters.genre, filters.language, filters.initial),
    queryFn: () =>
      SingerApi.list({
        keyword: presentOrUndefined(keyword) as string | undefined,
        genre: presentOrUndefined(filters.genre) as string | undefined,
        language: presentOrUndefined(filters.language) as string | undefined,
        initial: presentOrUndefined(filters.initial) as string | undefined,
        pageNum: 1,
        pageSize: CARD_PAGE_SIZE,
      }),
  });
}

export function libraryAlbumsQuery(spaceId: number, keyword: string, filters: LibraryFilters) {
  return queryOptions({
    queryKey: queryKeys.cloud.albums(spaceId, keyword, filters.genre, filters.initial),
    queryFn: () =>
      AlbumApi.list({
        keyword: presentOrUndefined(keyword) as string | undefined,
        genre: presentOrUndefined(filters.genre) as string | undefined,
        initial: presentOrUndefined(filters.initial) as string | undefined,
        pageNum: 1,
        pageSize: CARD_PAGE_SIZE,
      }),
  });
}

export const genresQuery = () => queryOptions({ queryKey: queryKeys.enums.genres, queryFn: () => EnumApi.genres() });
export const languagesQuery = () => queryOptions({ queryKey: queryKeys.enums.languages, queryFn: () => EnumApi.languages() });

export function favoriteMarksQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.favorites.libraryStatus(spaceId),
    queryFn: () => FavoriteApi.list(undefined, 1, FAVORITE_MARKS_PAGE_SIZE),
  });
}

export function playlistPickerQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.playlists.libraryPicker(spaceId),
    queryFn: () => PlaylistApi.list(undefined, 1, PLAYLIST_PICKER_PAGE_SIZE),
  });
}
