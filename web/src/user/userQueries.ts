// The signed-in user's own records and the previews the user centre shows.
import { queryOptions, useMutation, useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { FavoriteApi, listItems, PlaylistApi, queryKeys, StatsApi, UserApi } from "../api";
import { userMeQuery } from "../shared/accountQueries";
import { FAVORITES_PREVIEW_SIZE, PLAYLISTS_PREVIEW_SIZE } from "./userCenterRules";

export function userProfileQuery(spaceId: number, enabled: boolean) {
  return queryOptions({
    queryKey: queryKeys.userProfile.space({ spaceId }),
    queryFn: () => UserApi.profile(),
    enabled,
    staleTime: 60_000,
  });
}

/** The signed-in user's profile (name and avatar) as the top bar shows it. */
export function useUserProfile(spaceId: number, enabled: boolean) {
  return useQuery(userProfileQuery(spaceId, enabled));
}

export { userMeQuery };

/** Only a current space has statistics. */
export function spaceStatsQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.stats.space({ spaceId }), queryFn: () => StatsApi.getSpaceStats(), enabled: spaceId !== 0 });
}

export function favoritesPreviewQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.favorites.userCenterPreview({ spaceId }),
    queryFn: () => FavoriteApi.list(null, 1, FAVORITES_PREVIEW_SIZE),
  });
}

export function playlistsPreviewQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.playlists.userCenterPreview({ spaceId }),
    queryFn: async () => listItems(await PlaylistApi.list(null, 1, PLAYLISTS_PREVIEW_SIZE)),
  });
}

/** The user centre's five lists, with the state of them all for its one refresh button. */
export function useUserCenterLists(spaceId: number) {
  const queries = [
    userProfileQuery(spaceId, true),
    userMeQuery(spaceId),
    spaceStatsQuery(spaceId),
    favoritesPreviewQuery(spaceId),
    playlistsPreviewQuery(spaceId),
  ] as const;
  const [profile, me, stats, favorites, playlists] = useQueries({ queries });
  const requests = [profile, me, stats, favorites, playlists];
  const busy = requests.some((request) => request.isFetching);
  const failure = requests.find((request) => request.error)?.error;
  // A refetch does not look at `enabled`: only the requests that may be sent now go out.
  const refetchAll = () =>
    Promise.all(requests.filter((_, index) => queries[index]!.enabled !== false).map((request) => request.refetch()));
  return { profile, me, stats, favorites, playlists, busy, failure, refetchAll };
}

/** Name and avatar show in the top bar too: every space's profile and me replies go stale. */
function useInvalidateUser() {
  const queryClient = useQueryClient();
  return () =>
    Promise.all([
      queryClient.invalidateQueries({ queryKey: queryKeys.userProfile.all }),
      queryClient.invalidateQueries({ queryKey: queryKeys.userMe.all }),
    ]);
}

export function useUpdateProfile() {
  const invalidate = useInvalidateUser();
  return useMutation({ mutationFn: (nickname: string) => UserApi.updateProfile({ nickname }), onSuccess: invalidate });
}

export function useUploadAvatar() {
  const invalidate = useInvalidateUser();
  return useMutation({ mutationFn: (file: Blob) => UserApi.uploadAvatar(file), onSuccess: invalidate });
}
