// Cached replies and changes of the spaces pages.
import { queryOptions, useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import {
  AlbumApi,
  PlaylistApi,
  queryKeys,
  SingerApi,
  SongApi,
  SpaceApi,
  StatsApi,
  type Album,
  type Singer,
  type Song,
  type Space,
  type SpaceRole,
} from "../api";
import { useSpaceStore } from "../auth";
import { currentSubscriptionQuery } from "../shared/accountQueries";
import { useSpaceSelectionStore } from "../shared/selection";
import { ACTIVITY_POLL_MS, activityRequestLimit, type ActivityFilters, type ActivityTargetKind } from "./activityRules";

/** The list of reachable spaces, read through the store so that each reading takes up the current role. */
export function spaceListQuery(currentSpaceId: number) {
  return queryOptions({
    queryKey: queryKeys.space.options({ spaceId: currentSpaceId }),
    queryFn: () => useSpaceStore.getState().loadSpaces(),
  });
}

export function spaceStatsQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.stats.space({ spaceId }), queryFn: () => StatsApi.getSpaceStats() });
}

export { currentSubscriptionQuery };

export function spaceMembersQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.space.members({ spaceId }), queryFn: () => SpaceApi.members(spaceId) });
}

export function spaceInvitationsQuery(spaceId: number) {
  return queryOptions({ queryKey: queryKeys.space.invitations({ spaceId }), queryFn: () => SpaceApi.invitations(spaceId) });
}

export function spaceActivitiesQuery(spaceId: number, filters: ActivityFilters, shownCount: number, poll: boolean) {
  return queryOptions({
    queryKey: queryKeys.space.activities({
      spaceId,
      startDate: filters.startDate,
      endDate: filters.endDate,
      type: filters.type,
      shownCount,
    }),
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

/** The spaces list page: the list, the current space's statistics and the plan that sizes new spaces. */
export function useSpacesLists(currentSpaceId: number) {
  const listQuery = useQuery(spaceListQuery(currentSpaceId));
  const statsQuery = useQuery({ ...spaceStatsQuery(currentSpaceId), enabled: currentSpaceId > 0 });
  const subscriptionQuery = useQuery(currentSubscriptionQuery());
  return { listQuery, statsQuery, subscriptionQuery };
}

export type SpaceDetailTab = "overview" | "members" | "activity";
export type MemberSubTab = "members" | "invitations";

/**
 * What the detail page of one space reads. Each list is asked for only where it shows: the
 * invitations on the owner's invitations sub-tab, the activities on the overview and the activity
 * tab (polled only there), the recent songs and statistics on the overview of the current space
 * (the service answers them for the current space only).
 */
export function useSpaceDetailLists({
  currentSpaceId,
  spaceId,
  owner,
  tab,
  memberTab,
  filters,
  shownCount,
}: {
  currentSpaceId: number;
  spaceId: number;
  owner: boolean;
  tab: SpaceDetailTab;
  memberTab: MemberSubTab;
  filters: ActivityFilters;
  shownCount: number;
}) {
  const shown = spaceId > 0;
  const isCurrent = shown && spaceId === currentSpaceId;
  const onOverview = tab === "overview";
  const membersQuery = useQuery({ ...spaceMembersQuery(spaceId), enabled: shown });
  const invitationsQuery = useQuery({
    ...spaceInvitationsQuery(spaceId),
    enabled: shown && owner && tab === "members" && memberTab === "invitations",
  });
  const activitiesQuery = useQuery({
    ...spaceActivitiesQuery(spaceId, filters, shownCount, tab === "activity"),
    enabled: shown && (onOverview || tab === "activity"),
  });
  const recentQuery = useQuery({ ...recentSongsQuery(spaceId), enabled: onOverview && isCurrent });
  const statsQuery = useQuery({ ...spaceStatsQuery(spaceId), enabled: onOverview && isCurrent });
  const subscriptionQuery = useQuery({ ...currentSubscriptionQuery(), enabled: shown });

  /** Fetches again what the open tab shows. */
  const refetchTab = (): Promise<unknown>[] => {
    if (tab === "overview") {
      const jobs: Promise<unknown>[] = [activitiesQuery.refetch(), subscriptionQuery.refetch()];
      if (isCurrent) jobs.push(recentQuery.refetch(), statsQuery.refetch());
      return jobs;
    }
    if (tab === "members") return owner ? [membersQuery.refetch(), invitationsQuery.refetch()] : [membersQuery.refetch()];
    return [activitiesQuery.refetch()];
  };

  const tabFetching =
    (tab === "overview" &&
      (activitiesQuery.isFetching || subscriptionQuery.isFetching || (isCurrent && (recentQuery.isFetching || statsQuery.isFetching)))) ||
    (tab === "members" && (membersQuery.isFetching || (owner && invitationsQuery.isFetching))) ||
    (tab === "activity" && activitiesQuery.isFetching);

  return { membersQuery, invitationsQuery, activitiesQuery, recentQuery, statsQuery, subscriptionQuery, refetchTab, tabFetching };
}

export type ActivityTarget =
  | { kind: "SONG"; song: Song }
  | { kind: "ALBUM"; album: Album }
  | { kind: "SINGER"; singer: Singer }
  | { kind: "PLAYLIST"; playlistId: number };

/** Reads what an activity names, so that a target deleted since fails before anything opens. */
export async function fetchActivityTarget(kind: ActivityTargetKind, id: number): Promise<ActivityTarget> {
  switch (kind) {
    case "SONG":
      return { kind, song: await SongApi.detail(id) };
    case "ALBUM":
      return { kind, album: await AlbumApi.detail(id) };
    case "SINGER":
      return { kind, singer: await SingerApi.detail(id) };
    case "PLAYLIST":
      await PlaylistApi.detail(id);
      return { kind, playlistId: id };
  }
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
      Promise.all([queryClient.invalidateQueries({ queryKey: queryKeys.space.members({ spaceId }) }), refreshSpaces(queryClient)]),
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

/**
 * The sidebar's one list of spaces for every space: a switch keeps it on show and only refetches it.
 * Read through the store, as the pages' list is, so that each reading takes up the current role.
 */
export function spaceOptionsQuery(enabled: boolean) {
  return queryOptions({
    queryKey: queryKeys.space.optionsAll,
    queryFn: () => useSpaceStore.getState().loadSpaces(),
    enabled,
    staleTime: 30_000,
  });
}

/** The sidebar's list of the spaces to switch to. */
export function useSpaceOptions(isLoggedIn: boolean) {
  return useQuery(spaceOptionsQuery(isLoggedIn));
}

/**
 * The last list of spaces the page holds, for a page whose own list has not answered yet (or
 * failed): the sidebar's list, which a switch keeps. Asks for nothing itself; empty when none.
 */
export function useHeldSpaceList(): Space[] {
  return useQuery(spaceOptionsQuery(false)).data ?? NO_SPACES;
}

const NO_SPACES: Space[] = [];

/**
 * Reads the list of spaces outside a page's query (an access change, leaving a space) and keeps
 * the reply as the sidebar's list, where every page that waits for its own list finds it.
 */
export async function readSpaceList(queryClient: QueryClient): Promise<Space[]> {
  const spaces = await useSpaceStore.getState().loadSpaces();
  queryClient.setQueryData(queryKeys.space.optionsAll, spaces);
  return spaces;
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
      return reply;
    },
    onSuccess: () => refreshSpaceOptions(queryClient),
  });
}
