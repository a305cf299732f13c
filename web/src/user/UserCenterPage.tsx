import { useState } from "react";
import { useQueries } from "@tanstack/react-query";
import { useShallow } from "zustand/react/shallow";
import { Clock3, Crown, Disc3, Heart, ListMusic, PenLine, RefreshCw, Users } from "lucide-react";
import { formatErrorMessage } from "../api";
import { useCurrentSpaceId, useCurrentSpaceName } from "../auth";
import type { PageId } from "../layout/navigation";
import { MY_MUSIC_TAB_EVENT, MY_MUSIC_TAB_KEY, type MyMusicTab } from "../mymusic/myMusicRules";
import { usePlayerStore } from "../player/store/playerStore";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { usePlaylistSelectionStore } from "../shared/selection";
import { writeItem } from "../shared/storage";
import { FavoritesTab, ListeningTab, Overview, PlaylistsTab } from "./components/UserCenterTabs";
import { ProfileDialog } from "./components/ProfileDialog";
import {
  AVATAR_SAVED_TEXT,
  avatarPath,
  displayName,
  nameInitial,
  playProgress,
  PROFILE_SAVED_TEXT,
  recentForSpace,
  userCenterSummary,
  USER_CENTER_TABS,
  type UserCenterTab,
} from "./userCenterRules";
import {
  favoritesPreviewQuery,
  playlistsPreviewQuery,
  spaceStatsQuery,
  userMeQuery,
  userProfileQuery,
  useUpdateProfile,
  useUploadAvatar,
} from "./userQueries";
import "../settings/settings.css";
import "./userCenter.css";

const TAB_ICONS = { overview: Disc3, listening: Clock3, favorites: Heart, playlists: ListMusic } as const;

export function UserCenterPage({ onPageChange }: { onPageChange: (page: PageId) => void }) {
  const spaceId = useCurrentSpaceId();
  const storeSpaceName = useCurrentSpaceName();
  const [tab, setTab] = useState<UserCenterTab>("overview");
  const [dialogOpen, setDialogOpen] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [avatarStamp, setAvatarStamp] = useState(0);
  const updateProfile = useUpdateProfile();
  const uploadAvatar = useUploadAvatar();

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
  const shownError = failure ? formatErrorMessage(failure) : error;

  const player = usePlayerStore(
    useShallow((state) => ({
      currentSong: state.currentSong,
      playing: state.playing,
      currentTime: state.currentTime,
      duration: state.duration,
      recentSongs: state.recentSongs,
      togglePlaying: state.togglePlaying,
      toggleImmersive: state.toggleImmersive,
      setCurrentSong: state.setCurrentSong,
    })),
  );
  const recent = recentForSpace(player.recentSongs, spaceId);

  const name = displayName(profile.data);
  const initial = nameInitial(name);
  const path = avatarPath(profile.data, avatarStamp);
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
    setError("");
    setSuccess("");
    // A refetch does not look at `enabled`: only the requests that may be sent now go out.
    void Promise.all(requests.filter((_, index) => queries[index]!.enabled !== false).map((request) => request.refetch()));
  };

  const goToMyMusic = (myMusicTab: MyMusicTab) => {
    writeItem(MY_MUSIC_TAB_KEY, myMusicTab);
    window.dispatchEvent(new CustomEvent(MY_MUSIC_TAB_EVENT, { detail: myMusicTab }));
    onPageChange("my-music");
  };

  const openDialog = () => {
    setError("");
    setSuccess("");
    setDialogOpen(true);
  };

  const save = async (nickname: string) => {
    setError("");
    setSuccess("");
    try {
      await updateProfile.mutateAsync(nickname.trim());
      setSuccess(PROFILE_SAVED_TEXT);
      setDialogOpen(false);
    } catch (saveFailure) {
      setError(formatErrorMessage(saveFailure));
    }
  };

  const upload = async (file: File) => {
    if (uploadAvatar.isPending) return;
    setError("");
    setSuccess("");
    try {
      await uploadAvatar.mutateAsync(file);
      setAvatarStamp(Date.now());
      setSuccess(AVATAR_SAVED_TEXT);
    } catch (uploadFailure) {
      setError(formatErrorMessage(uploadFailure));
    }
  };

  return (
    <section className="user-center-page">
      {shownError && <div className="error-panel">{shownError}</div>}
      {success && <div className="success-panel">{success}</div>}
      <header className="user-profile-header">
        <div className="user-center-avatar" role="img" aria-label={`${name}的头像`}>
          {initial}
          {picture && pictureFailedFor !== picture && <img src={picture} alt="" onError={() => setPictureFailedFor(picture)} />}
        </div>
        <div className="user-profile-main">
          <div className="user-name-row">
            <h1 title={name}>{name}</h1>
            <button type="button" className="icon-button" aria-label="修改个人信息" title="修改个人信息" onClick={openDialog}>
              <PenLine size={16} />
            </button>
          </div>
          <div className="user-profile-badges">
            <span title={me.data?.planLevel || "FREE"}>
              <Crown size={13} />
              <span className="user-badge-text">{me.data?.planLevel || "FREE"}</span>
            </span>
            <span title={me.data?.spaceName || storeSpaceName || "-"}>
              <Users size={13} />
              <span className="user-badge-text">{me.data?.spaceName || storeSpaceName || "-"}</span>
            </span>
          </div>
        </div>
        <button type="button" className="ghost-button user-profile-refresh" disabled={busy} onClick={refresh}>
          <RefreshCw size={15} />
          {busy ? "刷新中" : "刷新"}
        </button>
      </header>
      <div className="settings-tabs user-center-tabs" role="tablist" aria-label="用户中心内容">
        {USER_CENTER_TABS.map(({ id, label }) => {
          const Icon = TAB_ICONS[id];
          return (
            <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? "active" : ""} onClick={() => setTab(id)}>
              <Icon size={15} />
              {label}
            </button>
          );
        })}
      </div>
      {tab === "overview" && (
        <Overview
          summary={summary}
          statsLoading={stats.isLoading}
          meLoading={me.isLoading}
          favoritesLoading={favorites.isLoading}
          playlistsLoading={playlists.isLoading}
          songCount={stats.data?.songCount ?? 0}
          albumCount={stats.data?.albumCount ?? 0}
          currentSong={player.currentSong}
          playing={player.playing}
          progress={playProgress(player.currentTime, player.duration)}
          recent={recent}
          onTogglePlaying={player.togglePlaying}
          onOpenImmersive={() => player.toggleImmersive(true)}
          onPlay={(song) => player.setCurrentSong(song)}
          onManageSpaces={() => onPageChange("spaces")}
        />
      )}
      {tab === "listening" && <ListeningTab recent={recent} onPlay={(song) => player.setCurrentSong(song)} />}
      {tab === "favorites" && <FavoritesTab songs={summary.favorites} loading={favorites.isLoading} onShowAll={() => goToMyMusic("favorites")} />}
      {tab === "playlists" && (
        <PlaylistsTab
          playlists={summary.playlists}
          loading={playlists.isLoading}
          onManage={() => goToMyMusic("playlists")}
          onOpen={(playlistId) => {
            usePlaylistSelectionStore.getState().openPlaylist(playlistId);
            onPageChange("playlist-detail");
          }}
        />
      )}
      {dialogOpen && (
        <ProfileDialog
          nickname={profile.data?.nickname ?? ""}
          initial={initial}
          picture={picture}
          saving={updateProfile.isPending}
          uploading={uploadAvatar.isPending}
          onSave={save}
          onAvatar={upload}
          onClose={() => setDialogOpen(false)}
        />
      )}
    </section>
  );
}
