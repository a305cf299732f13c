// The search results page's lists, one cached query per tab.
import { queryOptions, useQuery } from "@tanstack/react-query";
import {
  AlbumApi,
  listItems,
  PlaylistApi,
  queryKeys,
  SearchApi,
  SingerApi,
  SongApi,
  type Album,
  type LyricSearchHit,
  type Playlist,
  type Singer,
  type Song,
} from "../api";
import { SEARCH_PAGE_SIZE, type SearchResultsTab } from "./searchRules";

interface TabLists {
  songs: Song[];
  singers: Singer[];
  albums: Album[];
  lyrics: LyricSearchHit[];
  playlists: Playlist[];
}

const fetchers: { [K in SearchResultsTab]: (keyword: string) => Promise<TabLists[K]> } = {
  songs: async (keyword) => (await SongApi.list({ keyword, pageNum: 1, pageSize: SEARCH_PAGE_SIZE }))?.list ?? [],
  singers: async (keyword) => listItems(await SingerApi.list({ keyword, pageNum: 1, pageSize: SEARCH_PAGE_SIZE })),
  albums: async (keyword) => listItems(await AlbumApi.list({ keyword, pageNum: 1, pageSize: SEARCH_PAGE_SIZE })),
  lyrics: async (keyword) => (await SearchApi.lyrics(keyword, SEARCH_PAGE_SIZE)) ?? [],
  playlists: async (keyword) => listItems(await PlaylistApi.list(keyword, 1, SEARCH_PAGE_SIZE)),
};

/** One tab's results; asked only while the keyword is not empty and the tab is shown. */
export function searchResultsQuery<K extends SearchResultsTab>(tab: K, spaceId: number, keyword: string, shown: boolean) {
  return queryOptions({
    queryKey: queryKeys.searchResults.tab({ tab, spaceId, keyword }),
    queryFn: () => fetchers[tab](keyword) as Promise<TabLists[K]>,
    enabled: shown && keyword !== "",
  });
}

/** The five tabs' lists; only the shown tab's is asked for, the others keep what they cached. */
export function useSearchResultsLists(spaceId: number, keyword: string, tab: SearchResultsTab) {
  const songs = useQuery(searchResultsQuery("songs", spaceId, keyword, tab === "songs"));
  const singers = useQuery(searchResultsQuery("singers", spaceId, keyword, tab === "singers"));
  const albums = useQuery(searchResultsQuery("albums", spaceId, keyword, tab === "albums"));
  const lyrics = useQuery(searchResultsQuery("lyrics", spaceId, keyword, tab === "lyrics"));
  const playlists = useQuery(searchResultsQuery("playlists", spaceId, keyword, tab === "playlists"));
  return { songs, singers, albums, lyrics, playlists };
}

export function fetchSongDetail(songId: number): Promise<Song> {
  return SongApi.detail(songId);
}
