// The signed-in user's favourites and playlists in the current space.
import { queryOptions, useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { FavoriteApi, listItems, PlaylistApi, queryKeys, type Playlist } from "../api";
import { FAVORITES_PAGE_SIZE, PLAYLISTS_PAGE_SIZE } from "./myMusicRules";

/** Asked for on both tabs: the header counts the favourites on each. */
export function favoritesQuery(spaceId: number, keyword: string) {
  return queryOptions({
    queryKey: queryKeys.favorites.list({ spaceId, keyword }),
    queryFn: () => FavoriteApi.list(keyword, 1, FAVORITES_PAGE_SIZE),
  });
}

export function playlistsQuery(spaceId: number, keyword: string) {
  return queryOptions({
    queryKey: queryKeys.playlists.list({ spaceId, keyword }),
    queryFn: async () => listItems(await PlaylistApi.list(keyword, 1, PLAYLISTS_PAGE_SIZE)),
  });
}

export function playlistDetailQuery(spaceId: number, playlistId: number | null) {
  return queryOptions({
    queryKey: queryKeys.playlists.detail({ spaceId, playlistId }),
    queryFn: () => PlaylistApi.detail(playlistId as number),
    enabled: playlistId !== null,
  });
}

/** Both lists of the page, whichever tab is open. */
export function useMyMusicLists(spaceId: number, keyword: string) {
  const favorites = useQuery(favoritesQuery(spaceId, keyword));
  const playlists = useQuery(playlistsQuery(spaceId, keyword));
  return { favorites, playlists };
}

/** One playlist with its songs; nothing is asked for before one is chosen. */
export function usePlaylistDetail(spaceId: number, playlistId: number | null) {
  return useQuery(playlistDetailQuery(spaceId, playlistId));
}

export function useUnfavorite() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (songId: number) => FavoriteApi.remove(songId),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.favorites.all }),
  });
}

/**
 * Started, not awaited: a dialog closes on the service's answer, and the lists follow once
 * they have reloaded.
 */
function refreshPlaylists(queryClient: QueryClient): void {
  void queryClient.invalidateQueries({ queryKey: queryKeys.playlists.all });
}

const blankToAbsent = (text: string) => (text.trim() === "" ? undefined : text.trim());

export function useCreatePlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ name, description }: { name: string; description: string }) =>
      PlaylistApi.create(name.trim(), blankToAbsent(description)),
    onSuccess: () => refreshPlaylists(queryClient),
  });
}

export function useUpdatePlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async ({ id, name, description, cover }: { id: number; name: string; description: string; cover: File | null }) => {
      await PlaylistApi.update(id, name.trim(), blankToAbsent(description));
      if (cover) await PlaylistApi.uploadCover(id, cover);
    },
    // A saved name stays saved when only the cover failed: refresh either way.
    onSettled: () => refreshPlaylists(queryClient),
  });
}

export function useDeletePlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (id: number) => PlaylistApi.delete(id),
    onSuccess: () => refreshPlaylists(queryClient),
  });
}

export function useRemoveFromPlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ playlistId, songId }: { playlistId: number; songId: number }) => PlaylistApi.removeSong(playlistId, songId),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.playlists.all }),
  });
}

export function useReorderPlaylist(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    /** `playlist` carries its songs in the new order; the service gets their ids. */
    mutationFn: ({ playlist, songIds }: { playlist: Playlist; songIds: number[] }) => PlaylistApi.reorderSongs(playlist.id, songIds),
    onSuccess: (_reply, { playlist }) => {
      // The new order shows at once; the refetch then confirms it.
      queryClient.setQueryData(queryKeys.playlists.detail({ spaceId, playlistId: playlist.id }), playlist);
      return queryClient.invalidateQueries({ queryKey: queryKeys.playlists.all });
    },
  });
}
