import { Clock3, Disc3, Heart, ListMusic } from "lucide-react";
import type { PageId } from "../shared/navigation";
import { FavoritesTab, ListeningTab, Overview, PlaylistsTab } from "./components/UserCenterTabs";
import { ProfileDialog } from "./components/ProfileDialog";
import { UserProfileHeader } from "./components/UserProfileHeader";
import { useUserCenterPage } from "./useUserCenterPage";
import { USER_CENTER_TABS } from "./userCenterRules";
import "../shared/settings.css";
import "./userCenter.css";

const TAB_ICONS = { overview: Disc3, listening: Clock3, favorites: Heart, playlists: ListMusic } as const;

export function UserCenterPage({ onPageChange }: { onPageChange: (page: PageId) => void }) {
  const model = useUserCenterPage(onPageChange);
  const { tab, setTab, lists, player, recent, summary, editing } = model;
  const { profile, me, stats, favorites, playlists } = lists;

  return (
    <section className="user-center-page">
      {model.shownError && <div className="error-panel">{model.shownError}</div>}
      {editing.success && <div className="success-panel">{editing.success}</div>}
      <UserProfileHeader model={model} />
      <div className="settings-tabs user-center-tabs" role="tablist" aria-label="用户中心内容">
        {USER_CENTER_TABS.map(({ id, label }) => {
          const Icon = TAB_ICONS[id];
          return (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className={tab === id ? "active" : ""}
              onClick={() => setTab(id)}
            >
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
          recent={recent}
          onTogglePlaying={player.togglePlaying}
          onOpenImmersive={() => player.toggleImmersive(true)}
          onPlay={(song) => player.setCurrentSong(song)}
          onManageSpaces={() => onPageChange("spaces")}
        />
      )}
      {tab === "listening" && <ListeningTab recent={recent} onPlay={(song) => player.setCurrentSong(song)} />}
      {tab === "favorites" && (
        <FavoritesTab songs={summary.favorites} loading={favorites.isLoading} onShowAll={() => model.goToMyMusic("favorites")} />
      )}
      {tab === "playlists" && (
        <PlaylistsTab
          playlists={summary.playlists}
          loading={playlists.isLoading}
          onManage={() => model.goToMyMusic("playlists")}
          onOpen={model.openPlaylist}
        />
      )}
      {editing.dialogOpen && (
        <ProfileDialog
          nickname={profile.data?.nickname ?? ""}
          initial={model.initial}
          picture={model.picture}
          saving={editing.saving}
          uploading={editing.uploading}
          onSave={editing.save}
          onAvatar={editing.upload}
          onClose={editing.closeDialog}
        />
      )}
    </section>
  );
}
