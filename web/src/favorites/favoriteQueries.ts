// The favourite mark of one song and its toggle, shared by every place that shows the heart.
import { queryOptions, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { FavoriteApi, queryKeys } from "../api";

export function favoriteStatusQuery(spaceId: number, songId: number | null, enabled = true) {
  return queryOptions({
    queryKey: queryKeys.favorites.status({ spaceId, songId }),
    queryFn: () => FavoriteApi.status(songId as number),
    enabled: songId !== null && enabled,
  });
}

/** Whether one song is a favourite; nothing is asked for without a cloud song. */
export function useFavoriteStatus(spaceId: number, songId: number | null, enabled = true) {
  return useQuery(favoriteStatusQuery(spaceId, songId, enabled));
}

export interface FavoriteToggle {
  songId: number;
  /** Whether the song is a favourite now: true removes the mark, false adds it. */
  favorited: boolean;
}

/** Adds or removes a mark; on success every favourite reply (lists, marks, statuses) is stale. */
export function useToggleFavorite() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ songId, favorited }: FavoriteToggle) => (favorited ? FavoriteApi.remove(songId) : FavoriteApi.add(songId)),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.favorites.all }),
  });
}
