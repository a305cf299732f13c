// Cached replies and changes of the spaces pages.
import { queryOptions, useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { queryKeys, SongApi, SpaceApi, StatsApi, SubscriptionApi, type SpaceRole } from "../api";
import { useSpaceStore } from "../auth";
import { useSpaceSelectionStore } from "../shared/selection";
import { ACTIVITY_POLL_MS, activityRequestLimit, type ActivityFilters } from "./activityRules";

/** The list of reachable spaces, through the store so that it keeps the list too. */
export function spaceListQuery(currentSpaceId: number) {
  return queryOptions({
    queryKey: queryKeys.space.options({ spaceId: currentSpaceId }),
    queryFn: () => useSpaceStore.getState().loadSpaces(),
  });
}

export function spaceStatsQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.stats.space({ spaceId }), queryFn: () => StatsApi.getSpaceStats() });
}

export function currentSubscriptionQuery() {
  return queryOptions({ queryKey: queryKeys.subscription.current, queryFn: () => SubscriptionApi.current() });
}

export function spaceMembersQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.space.members({ spaceId }), queryFn: () => SpaceApi.members(spaceId) });
}

export function spaceInvitationsQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.space.invitations({ spaceId }), queryFn: () => SpaceApi.invitations(spaceId) });
}

export function spaceActivitiesQuery(spaceId: number, filters: ActivityFilters, shownCount: number, poll: boolean) {
  return queryOptions({
    queryKey: queryKeys.space.activities({ spaceId, startDate: filters.startDate, endDate: filters.endDate, type: filters.type, shownCount }),
    queryFn: () => SpaceApi.activities(spaceId, activityRequestLimit(shownCount), filters),
    refetchInterval: poll ? ACTIVITY_POLL_MS : false,
  });
}

export const RECENT_SONGS_PAGE_SIZE = 5;

export function recentSongsQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.space.recentSongs({ spaceId }),
    queryFn: () => SongApi.list({ pageNum: 1, pageSize: RECENT_SONGS_PAGE_SIZE }),
  });
}

/** Every cached "space" reply: lists, members, invitations, activities, recent songs. */
export function refreshSpaces(queryClient: QueryClient): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: queryKeys.space.all });
}

/** A reply that belongs to one space by its key: its members, invitations, activities, recent songs, figures. */
export function isReplyOfSpace(queryKey: readonly unknown[], spaceId: number): boolean {
  if (queryKey[0] === queryKeys.stats.all[0]) return queryKey[1] === spaceId;
  return queryKey[0] === queryKeys.space.all[0] && queryKey[1] !== queryKeys.space.optionsAll[1] && queryKey[2] === spaceId;
}

/**
 * A space (not the current one) that the user can no longer reach: a detail page showing it gives
 * way to the current space, its own replies are dropped rather than asked for again (each would be
 * refused once more), and the lists of spaces are read again without it.
 */
export function forgetSpace(queryClient: QueryClient, spaceId: number): void {
  const selection = useSpaceSelectionStore.getState();
  if (selection.spaceId === spaceId) selection.clear();
  queryClient.removeQueries({ predicate: (query) => isReplyOfSpace(query.queryKey, spaceId) });
  void queryClient.invalidateQueries({ queryKey: queryKeys.space.optionsAll });
}

function invalidateMembersAndActivities(queryClient: QueryClient, spaceId: number): Promise<unknown> {
  return Promise.all([
    queryClient.invalidateQueries({ queryKey: queryKeys.space.members({ spaceId }) }),
    queryClient.invalidateQueries({ queryKey: queryKeys.space.activitiesOf({ spaceId }) }),
  ]);
}

export function useCreateSpace() {
  return useMutation({ mutationFn: ({ name, bytes }: { name: string; bytes: number }) => SpaceApi.create(name, bytes) });
}

export function useAcceptInvitation() {
  return useMutation({ mutationFn: (code: string) => SpaceApi.acceptInvitation(code) });
}

/** Setting the default; the caller moves the mark and fetches the list again. */
export function useSetDefaultSpace() {
  return useMutation({ mutationFn: (spaceId: number) => SpaceApi.setDefault(spaceId) });
}

export function useRenameSpace(spaceId: number) {
  return useMutation({ mutationFn: (name: string) => SpaceApi.rename(spaceId, name) });
}

export function useUploadSpaceCover(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (file: Blob) => SpaceApi.uploadCover(spaceId, file),
    onSuccess: () => refreshSpaces(queryClient),
  });
}

export function useUpdateMemberRole(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ userId, role }: { userId: number; role: SpaceRole }) => SpaceApi.updateMemberRole(spaceId, userId, role),
    onSuccess: () => invalidateMembersAndActivities(queryClient, spaceId),
  });
}

export function useRemoveMember(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (userId: number) => SpaceApi.removeMember(spaceId, userId),
    onSuccess: () =>
      Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.space.members({ spaceId }) }),
        refreshSpaces(queryClient),
      ]),
  });
}

export function useTransferOwnership(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (userId: number) => SpaceApi.transferOwnership(spaceId, userId),
    onSuccess: () => Promise.all([refreshSpaces(queryClient), invalidateMembersAndActivities(queryClient, spaceId)]),
  });
}

export function useLeaveSpace(spaceId: number) {
  return useMutation({ mutationFn: () => SpaceApi.leave(spaceId) });
}

export function useCreateInvitation(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (role: SpaceRole) => SpaceApi.createInvitation(spaceId, role),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.space.invitations({ spaceId }) }),
  });
}

export function useCancelInvitation(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (invitationId: number) => SpaceApi.cancelInvitation(spaceId, invitationId),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.space.invitations({ spaceId }) }),
  });
}

export function useResizeSpace(spaceId: number) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (bytes: number) => SpaceApi.resize(spaceId, bytes),
    onSuccess: () =>
      Promise.all([
        refreshSpaces(queryClient),
        // The figures of the overview carry the limit as well.
        queryClient.invalidateQueries({ queryKey: queryKeys.stats.space({ spaceId }) }),
        queryClient.invalidateQueries({ queryKey: queryKeys.userMe.all }),
        queryClient.invalidateQueries({ queryKey: queryKeys.subscription.current }),
      ]),
  });
}

/** The sidebar's one list of spaces for every space: a switch keeps it on show and only refetches it. */
export function spaceOptionsQuery(enabled: boolean) {
  return queryOptions({
    queryKey: queryKeys.space.optionsAll,
    queryFn: () => SpaceApi.list(),
    enabled,
    staleTime: 30_000,
  });
}

/** Fetches the sidebar's list again (failing when that fails), then marks every space reply stale. */
export async function refreshSpaceOptions(queryClient: QueryClient): Promise<void> {
  await queryClient.refetchQueries({ queryKey: queryKeys.space.optionsAll, exact: true }, { throwOnError: true });
  await queryClient.invalidateQueries({ queryKey: queryKeys.space.all });
}

/** Makes the current space the default one from the sidebar; it takes the role the reply gives. */
export function useMakeCurrentSpaceDefault() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async (spaceId: number) => {
      const reply = await SpaceApi.setDefault(spaceId);
      const store = useSpaceStore.getState();
      store.updateCurrentSpaceRole(reply?.role || store.role || "");
      store.updateDefaultSpace(reply?.spaceId ?? spaceId);
      return reply;
    },
    onSuccess: () => refreshSpaceOptions(queryClient),
  });
}
