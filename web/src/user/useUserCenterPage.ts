// The user centre's state and actions: its lists, the player's part, the avatar and the profile dialog.
import { useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useWhileVisible } from "../shared/usePageVisible";
import { formatErrorMessage } from "../api";
import { useCurrentSpaceId, useCurrentSpaceName } from "../auth";
import { MY_MUSIC_TAB_EVENT, MY_MUSIC_TAB_KEY, type MyMusicTab, type PageId } from "../shared/navigation";
import { usePlayerStore } from "../player/store/playerStore";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { usePlaylistSelectionStore } from "../shared/selection";
import { writeItem } from "../native/storage";
import { useProfileEditing } from "./useProfileEditing";
import {
  avatarPath,
  displayName,
  nameInitial,
  playProgress,
  recentForSpace,
  userCenterSummary,
  type UserCenterTab,
} from "./userCenterRules";
import { useUserCenterLists } from "./userQueries";

/**
 * The playing song's progress in percent, for the one bar that shows it: the position changes
 * about four times a second, so the page itself does not follow it.
 */
export function usePlayProgress(): number {
  return useWhileVisible(usePlayerStore, (s) => playProgress(s.currentTime, s.duration));
}

export function useUserCenterPage(onPageChange: (page: PageId) => void) {
  const spaceId = useCurrentSpaceId();
  const storeSpaceName = useCurrentSpaceName();
  const [tab, setTab] = useState<UserCenterTab>("overview");
  const editing = useProfileEditing();

  const lists = useUserCenterLists(spaceId);
  const { profile, me, stats, favorites, playlists } = lists;
  const shownError = lists.failure ? formatErrorMessage(lists.failure) : editing.error;

  const player = usePlayerStore(
    useShallow((state) => ({
      currentSong: state.currentSong,
      playing: state.playing,
      recentSongs: state.recentSongs,
      togglePlaying: state.togglePlaying,
      toggleImmersive: state.toggleImmersive,
      setCurrentSong: state.setCurrentSong,
    })),
  );
  const recent = recentForSpace(player.recentSongs, spaceId);

  const name = displayName(profile.data);
  const initial = nameInitial(name);
  const path = avatarPath(profile.data, editing.avatarStamp);
  const cached = useCachedMediaUrl(path, path !== null);
  const picture = cached || profile.data?.avatarUrl || "";
  const summary = userCenterSummary({
    me: me.data,
    stats: stats.data,
    favorites: favorites.data,
    playlists: playlists.data,
    storeSpaceName,
  });
  const [pictureFailedFor, setPictureFailedFor] = useState("");

  const refresh = () => {
    editing.clearMessages();
    void lists.refetchAll();
  };

  const goToMyMusic = (myMusicTab: MyMusicTab) => {
    writeItem(MY_MUSIC_TAB_KEY, myMusicTab);
    window.dispatchEvent(new CustomEvent(MY_MUSIC_TAB_EVENT, { detail: myMusicTab }));
    onPageChange("my-music");
  };

  const openPlaylist = (playlistId: number) => {
    usePlaylistSelectionStore.getState().openPlaylist(playlistId);
    onPageChange("playlist-detail");
  };

  return {
    tab,
    setTab,
    lists,
    busy: lists.busy,
    shownError,
    editing,
    player,
    recent,
    storeSpaceName,
    name,
    initial,
    picture,
    pictureFailedFor,
    setPictureFailedFor,
    summary,
    refresh,
    goToMyMusic,
    openPlaylist,
  };
}

export type UserCenterModel = ReturnType<typeof useUserCenterPage>;
