// State and actions of the space detail page: the shown space, its head, overview and
// activity tabs, and the profile dialog.
import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { AlbumApi, formatErrorMessage, PlaylistApi, SingerApi, SongApi, type SpaceActivity } from "../api";
import { useSpaceStore } from "../auth";
import type { PageChange } from "../layout/navigation";
import { usePlayerStore } from "../player/store/playerStore";
import { useLibrarySelectionStore, usePlaylistSelectionStore, useSpaceSelectionStore } from "../shared/selection";
import { ACTIVITY_STEP, activityPage, activityTargetKind, EMPTY_ACTIVITY_FILTERS, isOpenableActivity, type ActivityFilters } from "./activityRules";
import { isOwner, shownSpaceOf } from "./spaceRules";
import {
  currentSubscriptionQuery,
  refreshSpaces,
  recentSongsQuery,
  spaceActivitiesQuery,
  spaceInvitationsQuery,
  spaceListQuery,
  spaceMembersQuery,
  spaceStatsQuery,
  useRenameSpace,
  useSetDefaultSpace,
  useUploadSpaceCover,
} from "./spaceQueries";

export type SpaceDetailTab = "overview" | "members" | "activity";
export type MemberSubTab = "members" | "invitations";

export const NO_SPACE_TEXT = "当前空间信息还没加载完成。";

export function useSpaceDetailPage(onPageChange: PageChange) {
  const queryClient = useQueryClient();
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const heldSpaces = useSpaceStore((state) => state.spaces);
  const switchSpace = useSpaceStore((state) => state.switchSpace);
  const updateDefaultSpace = useSpaceStore((state) => state.updateDefaultSpace);
  const updateCurrentSpaceName = useSpaceStore((state) => state.updateCurrentSpaceName);
  const heldId = useSpaceSelectionStore((state) => state.spaceId);
  const clearHeld = useSpaceSelectionStore((state) => state.clear);

  const [tab, setTab] = useState<SpaceDetailTab>("overview");
  const [memberTab, setMemberTab] = useState<MemberSubTab>("members");
  const [switching, setSwitching] = useState(false);
  const [pageError, setPageError] = useState("");
  const [success, setSuccess] = useState("");
  const [profileOpen, setProfileOpen] = useState(false);
  const [profileName, setProfileName] = useState("");
  const [cacheBust, setCacheBust] = useState(0);
  const [filters, setFilters] = useState<ActivityFilters>(EMPTY_ACTIVITY_FILTERS);
  const [shownCount, setShownCount] = useState(ACTIVITY_STEP);
  const [openingId, setOpeningId] = useState<number | null>(null);

  const listQuery = useQuery(spaceListQuery(currentSpaceId));
  const spaces = listQuery.data ?? heldSpaces;
  const { space, clearHeld: heldIsStale } = shownSpaceOf(spaces, heldId, currentSpaceId, listQuery.isSuccess);
  useEffect(() => {
    if (heldIsStale) clearHeld();
  }, [heldIsStale, clearHeld]);

  const spaceId = space?.spaceId ?? 0;
  const shown = spaceId > 0;
  const isCurrent = shown && spaceId === currentSpaceId;
  const owner = isOwner(space);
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

  const renameMutation = useRenameSpace(spaceId);
  const coverMutation = useUploadSpaceCover(spaceId);
  const defaultMutation = useSetDefaultSpace();

  const spaceName = space?.name ?? "";
  // The profile's name follows the shown space's name.
  useEffect(() => {
    setProfileName(spaceName);
  }, [spaceName, spaceId]);

  const clearTexts = () => {
    setPageError("");
    setSuccess("");
  };

  const switchToShown = async (): Promise<boolean> => {
    if (!space || isCurrent || switching) return false;
    setSwitching(true);
    setPageError("");
    try {
      await switchSpace(space.spaceId, queryClient);
      return true;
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
      updateDefaultSpace(space.spaceId);
      await listQuery.refetch();
      await refreshSpaces(queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const refresh = async () => {
    clearTexts();
    const jobs: Promise<unknown>[] = [listQuery.refetch()];
    if (tab === "overview") {
      jobs.push(activitiesQuery.refetch(), subscriptionQuery.refetch());
      if (isCurrent) jobs.push(recentQuery.refetch(), statsQuery.refetch());
    } else if (tab === "members") {
      jobs.push(membersQuery.refetch());
      if (owner) jobs.push(invitationsQuery.refetch());
    } else {
      jobs.push(activitiesQuery.refetch());
    }
    await Promise.all(jobs);
  };

  const refreshing =
    listQuery.isFetching ||
    (tab === "overview" &&
      (activitiesQuery.isFetching || subscriptionQuery.isFetching || (isCurrent && (recentQuery.isFetching || statsQuery.isFetching)))) ||
    (tab === "members" && (membersQuery.isFetching || (owner && invitationsQuery.isFetching))) ||
    (tab === "activity" && activitiesQuery.isFetching);

  const changeFilters = (change: Partial<ActivityFilters>) => {
    setFilters((was) => ({ ...was, ...change }));
    setShownCount(ACTIVITY_STEP);
  };
  const clearFilters = () => {
    setFilters(EMPTY_ACTIVITY_FILTERS);
    setShownCount(ACTIVITY_STEP);
  };

  const openingRef = useRef(false);
  const openActivityTarget = async (entry: SpaceActivity) => {
    if (!space || !isOpenableActivity(entry) || openingRef.current) return;
    openingRef.current = true;
    clearTexts();
    setOpeningId(entry.id);
    try {
      if (!isCurrent) await switchSpace(space.spaceId, queryClient);
      const id = Number(entry.targetId);
      switch (activityTargetKind(entry)) {
        case "SONG": {
          const song = await SongApi.detail(id);
          usePlayerStore.getState().setCurrentSong({ ...song, sourceType: "cloud" });
          setSuccess(`已开始播放《${song.title}》。`);
          break;
        }
        case "ALBUM": {
          const album = await AlbumApi.detail(id);
          useLibrarySelectionStore.getState().openAlbum(album);
          onPageChange("library-album-detail");
          break;
        }
        case "SINGER": {
          const singer = await SingerApi.detail(id);
          useLibrarySelectionStore.getState().openSinger(singer);
          onPageChange("library-singer-detail");
          break;
        }
        case "PLAYLIST": {
          await PlaylistApi.detail(id);
          usePlaylistSelectionStore.getState().openPlaylist(id);
          onPageChange("playlist-detail");
          break;
        }
      }
    } catch (failure) {
      setPageError(`无法打开该动态关联的内容：${formatErrorMessage(failure)}`);
    } finally {
      openingRef.current = false;
      setOpeningId(null);
    }
  };

  const openProfile = () => {
    setProfileName(spaceName);
    clearTexts();
    setProfileOpen(true);
  };

  const rename = async () => {
    if (!space) {
      setPageError(NO_SPACE_TEXT);
      return;
    }
    const name = profileName.trim();
    if (name === "") {
      setPageError("空间名称不能为空。");
      return;
    }
    if (renameMutation.isPending) return;
    clearTexts();
    try {
      const reply = await renameMutation.mutateAsync(name);
      const newName = reply?.name ?? name;
      setProfileName(newName);
      setProfileOpen(false);
      setSuccess("空间名称已更新。");
      if (space.spaceId === currentSpaceId) updateCurrentSpaceName(newName);
      await refreshSpaces(queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const uploadCover = async (file: File | undefined) => {
    if (!file || coverMutation.isPending || !space) return;
    clearTexts();
    try {
      await coverMutation.mutateAsync(file);
      setCacheBust(Date.now());
      setSuccess("空间封面已更新。");
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const activities = activityPage(activitiesQuery.data, shownCount);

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
    switchToShown,
    goToLibrary,
    backToList,
    setDefault,
    settingDefault: defaultMutation.isPending,
    membersQuery,
    invitationsQuery,
    activitiesQuery,
    activities,
    recentQuery,
    statsQuery,
    subscriptionQuery,
    filters,
    changeFilters,
    clearFilters,
    loadMoreActivities: () => setShownCount((count) => count + ACTIVITY_STEP),
    openingId,
    openActivityTarget,
    profile: {
      open: profileOpen,
      name: profileName,
      setName: setProfileName,
      show: openProfile,
      close: () => setProfileOpen(false),
      rename,
      renaming: renameMutation.isPending,
      uploadCover,
      uploading: coverMutation.isPending,
      cacheBust,
    },
    onPageChange,
    queryClient,
  };
}

export type SpaceDetailModel = ReturnType<typeof useSpaceDetailPage>;
