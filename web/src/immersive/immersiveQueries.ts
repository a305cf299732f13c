import { queryOptions, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { PlaylistApi, listItems, queryKeys } from "../api";

export function immersivePlaylistsQuery(spaceId: number, enabled: boolean) {
  return queryOptions({
    queryKey: queryKeys.playlists.immersivePicker({ spaceId }),
    queryFn: async () => listItems(await PlaylistApi.list(undefined, 1, 100)),
    enabled,
  });
}

/** The playlists the picker offers, asked for only while the picker is open. */
export function useImmersivePlaylists(spaceId: number, enabled: boolean) {
  return useQuery(immersivePlaylistsQuery(spaceId, enabled));
}

export function useAddToPlaylist() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ playlistId, songId }: { playlistId: number; songId: number }) => PlaylistApi.addSongs(playlistId, [songId]),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.playlists.all }),
  });
}
