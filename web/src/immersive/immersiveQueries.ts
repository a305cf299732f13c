import { queryOptions, useMutation, useQueryClient } from "@tanstack/react-query";
import { FavoriteApi, PlaylistApi, listItems, queryKeys } from "../api";

export function favoriteStatusQuery(spaceId: number, songId: number | null) {
  return queryOptions({
    queryKey: queryKeys.favorites.status(spaceId, songId),
    queryFn: () => FavoriteApi.status(songId as number),
    enabled: songId !== null,
  });
}

export function immersivePlaylistsQuery(spaceId: number, enabled: boolean) {
  return queryOptions({
    queryKey: queryKeys.playlists.immersivePicker(spaceId),
    queryFn: async () => listItems(await PlaylistApi.list(undefined, 1, 100)),
    enabled,
  });
}

export function useToggleFavorite(spaceId: number, songId: number | null) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async (favorited: boolean) => {
      if (songId === null) return;
      if (favorited) await FavoriteApi.remove(songId);
      else await FavoriteApi.add(songId);
    },
    onSuccess: () =>
      Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.favorites.all }),
        queryClient.invalidateQueries({ queryKey: queryKeys.favorites.status(spaceId, songId) }),
      ]),
  });
}

export function useAddToPlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ playlistId, songId }: { playlistId: number; songId: number }) => PlaylistApi.addSongs(playlistId, [songId]),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.playlists.all }),
  });
}
