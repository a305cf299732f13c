// State and actions of the space detail page: the shown space, its head, the tabs, the activity
// filters and the page's texts. The profile dialog, opening an activity's target and the members'
// work (useSpaceCollaboration) are hooks of their own.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage } from "../api";
import { useSpaceStore } from "../auth";
import type { PageChange } from "../shared/navigation";
import { useSpaceSelectionStore } from "../shared/selection";
import { ACTIVITY_STEP, activityPage, EMPTY_ACTIVITY_FILTERS, type ActivityFilters } from "./activityRules";
import { isOwner, NO_SPACE_TEXT, shownSpaceOf } from "./spaceRules";
import {
  refreshSpaces,
  spaceListQuery,
  useHeldSpaceList,
  useSetDefaultSpace,
  useSpaceDetailLists,
  type MemberSubTab,
  type SpaceDetailTab,
} from "./spaceQueries";
import { useActivityTarget } from "./useActivityTarget";
import { useSpaceProfile } from "./useSpaceProfile";

export type { MemberSubTab, SpaceDetailTab };

export function useSpaceDetailPage(onPageChange: PageChange) {
  const queryClient = useQueryClient();
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const heldSpaces = useHeldSpaceList();
  const switchSpace = useSpaceStore((state) => state.switchSpace);
  const heldId = useSpaceSelectionStore((state) => state.spaceId);
  const clearHeld = useSpaceSelectionStore((state) => state.clear);

  const [tab, setTab] = useState<SpaceDetailTab>("overview");
  const [memberTab, setMemberTab] = useState<MemberSubTab>("members");
  const [switching, setSwitching] = useState(false);
  const [pageError, setPageError] = useState("");
  const [success, setSuccess] = useState("");
  const [filters, setFilters] = useState<ActivityFilters>(EMPTY_ACTIVITY_FILTERS);
  const [shownCount, setShownCount] = useState(ACTIVITY_STEP);

  const listQuery = useQuery(spaceListQuery(currentSpaceId));
  const spaces = listQuery.data ?? heldSpaces;
  const { space, clearHeld: heldIsStale } = shownSpaceOf(spaces, heldId, currentSpaceId, listQuery.isSuccess);
  useEffect(() => {
    if (heldIsStale) clearHeld();
  }, [heldIsStale, clearHeld]);

  const spaceId = space?.spaceId ?? 0;
  const isCurrent = spaceId > 0 && spaceId === currentSpaceId;
  const owner = isOwner(space);

  const lists = useSpaceDetailLists({ currentSpaceId, spaceId, owner, tab, memberTab, filters, shownCount });
  const defaultMutation = useSetDefaultSpace();

  const clearTexts = () => {
    setPageError("");
    setSuccess("");
  };
  const texts = { setPageError, setSuccess, clearTexts };
  const profile = useSpaceProfile(space, currentSpaceId, texts);
  const { openingId, openActivityTarget } = useActivityTarget(space, isCurrent, onPageChange, texts);

  const switchToShown = async (): Promise<boolean> => {
    if (!space || isCurrent || switching) return false;
    setSwitching(true);
    setPageError("");
    try {
      return await switchSpace(space.spaceId, queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
      return false;
    } finally {
      setSwitching(false);
    }
  };

  const goToLibrary = async () => {
    if (switching) return;
    clearTexts();
    if (isCurrent) {
      onPageChange("library");
      return;
    }
    if (await switchToShown()) onPageChange("library");
  };

  const backToList = () => {
    clearHeld();
    onPageChange("spaces");
  };

  const setDefault = async () => {
    if (!space) {
      setPageError(NO_SPACE_TEXT);
      return;
    }
    if (defaultMutation.isPending) return;
    clearTexts();
    try {
      const reply = await defaultMutation.mutateAsync(space.spaceId);
      setSuccess(`已将「${reply?.name ?? space.name}」设为默认空间。`);
      await listQuery.refetch();
      await refreshSpaces(queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const refresh = async () => {
    clearTexts();
    await Promise.all([listQuery.refetch(), ...lists.refetchTab()]);
  };

  const refreshing = listQuery.isFetching || lists.tabFetching;

  /** The list as the service holds it now (failing when that read fails). */
  const readSpacesAfresh = async () => (await listQuery.refetch({ throwOnError: true })).data ?? [];

  const changeFilters = (change: Partial<ActivityFilters>) => {
    setFilters((was) => ({ ...was, ...change }));
    setShownCount(ACTIVITY_STEP);
  };
  const clearFilters = () => {
    setFilters(EMPTY_ACTIVITY_FILTERS);
    setShownCount(ACTIVITY_STEP);
  };

  const activities = activityPage(lists.activitiesQuery.data, shownCount);

  return {
    space,
    spaces,
    listAnswered: listQuery.data !== undefined || heldSpaces.length > 0 || listQuery.isError,
    currentSpaceId,
    isCurrent,
    owner,
    tab,
    setTab,
    memberTab,
    setMemberTab,
    switching,
    pageError,
    setPageError,
    success,
    setSuccess,
    clearTexts,
    refreshing,
    refresh,
    readSpacesAfresh,
    switchToShown,
    goToLibrary,
    backToList,
    setDefault,
    settingDefault: defaultMutation.isPending,
    membersQuery: lists.membersQuery,
    invitationsQuery: lists.invitationsQuery,
    activitiesQuery: lists.activitiesQuery,
    activities,
    recentQuery: lists.recentQuery,
    statsQuery: lists.statsQuery,
    subscriptionQuery: lists.subscriptionQuery,
    filters,
    changeFilters,
    clearFilters,
    loadMoreActivities: () => setShownCount((count) => count + ACTIVITY_STEP),
    openingId,
    openActivityTarget,
    profile,
    onPageChange,
    queryClient,
  };
}

export type SpaceDetailModel = ReturnType<typeof useSpaceDetailPage>;
