import { queryOptions, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { AlbumApi, CATALOGUE_CHANGED_FAMILIES, EnumApi, FavoriteApi, PlaylistApi, queryKeys, SingerApi, SongApi } from "../api";
import {
  CARD_PAGE_SIZE,
  FAVORITE_MARKS_PAGE_SIZE,
  PLAYLIST_PICKER_PAGE_SIZE,
  presentOrUndefined,
  scopeIds,
  SONG_PAGE_SIZE,
  type LibraryFilters,
  type LibraryTab,
  type SongScope,
} from "./libraryRules";

/** The keyword and the filters as request parameters; empty ones are not sent. */
function filterParams(keyword: string, filters: Partial<LibraryFilters>) {
  return {
    keyword: presentOrUndefined(keyword) as string | undefined,
    genre: presentOrUndefined(filters.genre) as string | undefined,
    language: presentOrUndefined(filters.language) as string | undefined,
    initial: presentOrUndefined(filters.initial) as string | undefined,
  };
}

export function librarySongsQuery(spaceId: number, keyword: string, scope: SongScope, filters: LibraryFilters) {
  const { singerId, albumId } = scopeIds(scope);
  return queryOptions({
    queryKey: queryKeys.cloud.songs({
      spaceId,
      keyword,
      singerId,
      albumId,
      genre: filters.genre,
      language: filters.language,
      initial: filters.initial,
    }),
    queryFn: () => SongApi.list({ ...filterParams(keyword, filters), singerId, albumId, pageNum: 1, pageSize: SONG_PAGE_SIZE }),
  });
}

export function librarySingersQuery(spaceId: number, keyword: string, filters: LibraryFilters) {
  return queryOptions({
    queryKey: queryKeys.cloud.singers({ spaceId, keyword, genre: filters.genre, language: filters.language, initial: filters.initial }),
    queryFn: () => SingerApi.list({ ...filterParams(keyword, filters), pageNum: 1, pageSize: CARD_PAGE_SIZE }),
  });
}

export function libraryAlbumsQuery(spaceId: number, keyword: string, filters: LibraryFilters) {
  // Albums have no language.
  const { genre, initial } = filters;
  return queryOptions({
    queryKey: queryKeys.cloud.albums({ spaceId, keyword, genre, initial }),
    queryFn: () => AlbumApi.list({ ...filterParams(keyword, { genre, initial }), pageNum: 1, pageSize: CARD_PAGE_SIZE }),
  });
}

export const genresQuery = () => queryOptions({ queryKey: queryKeys.enums.genres, queryFn: () => EnumApi.genres() });
export const languagesQuery = () => queryOptions({ queryKey: queryKeys.enums.languages, queryFn: () => EnumApi.languages() });

export function favoriteMarksQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.favorites.libraryStatus({ spaceId }),
    queryFn: () => FavoriteApi.list(undefined, 1, FAVORITE_MARKS_PAGE_SIZE),
  });
}

export function playlistPickerQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.playlists.libraryPicker({ spaceId }),
    queryFn: () => PlaylistApi.list(undefined, 1, PLAYLIST_PICKER_PAGE_SIZE),
  });
}

/** Marks every reply a change of the catalogue makes out of date stale, in any space and with any filter. */
export async function invalidateCatalogue(queryClient: QueryClient): Promise<void> {
  await Promise.all(CATALOGUE_CHANGED_FAMILIES.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
}

/**
 * Every list the library page shows. The albums are not asked for on the singers tab; a reply
 * cached for the same filters still counts in the header there.
 */
export function useLibraryLists(spaceId: number, tab: LibraryTab, keyword: string, scope: SongScope, filters: LibraryFilters) {
  const queryClient = useQueryClient();
  const songs = useQuery(librarySongsQuery(spaceId, keyword, scope, filters));
  const singers = useQuery(librarySingersQuery(spaceId, keyword, filters));
  const albums = useQuery({ ...libraryAlbumsQuery(spaceId, keyword, filters), enabled: tab !== "singers" });
  const albumsData = albums.data ?? queryClient.getQueryData(libraryAlbumsQuery(spaceId, keyword, filters).queryKey);
  const genres = useQuery(genresQuery());
  const languages = useQuery(languagesQuery());
  const marks = useQuery(favoriteMarksQuery(spaceId));
  // The add-to-playlist dialog opens on a list already at hand.
  const playlists = useQuery(playlistPickerQuery(spaceId));

  const refreshing =
    songs.isFetching || singers.isFetching || albums.isFetching || genres.isFetching || languages.isFetching || marks.isFetching;

  const refresh = () => {
    void Promise.all([
      songs.refetch(),
      singers.refetch(),
      queryClient.fetchQuery(libraryAlbumsQuery(spaceId, keyword, filters)).catch(() => undefined),
      genres.refetch(),
      languages.refetch(),
      marks.refetch(),
    ]);
  };

  return { songs, singers, albums, albumsData, genres, languages, marks, playlists, refreshing, refresh };
}
