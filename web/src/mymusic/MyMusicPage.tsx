// The signed-in user's own music in the current space: favourites and playlists.
import { Heart, List, Plus, RefreshCw, Search } from "lucide-react";
import { formatErrorMessage } from "../api";
import { useSpaceRole } from "../auth";
import type { PageId } from "../shared/navigation";
import { roleLabel } from "../shared/format";
import { FavoriteSongList } from "./components/FavoriteSongList";
import { PlaylistContextMenu } from "./components/PlaylistContextMenu";
import { DeletePlaylistDialog, PlaylistDialog } from "./components/PlaylistDialogs";
import { PlaylistGrid } from "./components/PlaylistGrid";
import { viewerNotice } from "./myMusicRules";
import { useMyMusicPage } from "./useMyMusicPage";
import "./myMusic.css";

export function MyMusicPage({ onPageChange }: { onPageChange: (page: PageId) => void }) {
  const role = useSpaceRole();
  const page = useMyMusicPage(onPageChange);
  const { tab, setTab, current, dialog, deletion } = page;

  let body;
  if (current.isError) body = <div className="error-panel">{formatErrorMessage(current.error)}</div>;
  else if (current.data === undefined) body = <div className="loading-panel">加载中...</div>;
  else if (tab === "favorites")
    body = <FavoriteSongList songs={page.favoriteSongs} onUnfavorite={(song) => void page.unfavoriteSong(song)} />;
  else body = <PlaylistGrid playlists={page.playlistList} onOpen={page.openPlaylist} onMenu={page.menu.set} />;

  return (
    <section className="my-music-page">
      <header className="page-header my-music-header">
        <h1>我的音乐</h1>
        <div className="header-stats">
          <div>
            <strong>{page.favoriteCount}</strong>
            <span>收藏歌曲</span>
          </div>
          <div>
            <strong>{page.playlistList.length}</strong>
            <span>歌单数量</span>
          </div>
        </div>
      </header>
      {page.error && <div className="error-panel">{page.error}</div>}
      {page.success && <div className="success-panel">{page.success}</div>}
      {role === "VIEWER" && <div className="info-panel">{viewerNotice(roleLabel(role), "my-music")}</div>}
      <div className="my-music-toolbar">
        <div className="catalogue-tabs" role="tablist">
          <button
            type="button"
            role="tab"
            aria-selected={tab === "favorites"}
            className={tab === "favorites" ? "active" : ""}
            onClick={() => setTab("favorites")}
          >
            <Heart size={15} />
            收藏
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={tab === "playlists"}
            className={tab === "playlists" ? "active" : ""}
            onClick={() => setTab("playlists")}
          >
            <List size={15} />
            歌单
          </button>
        </div>
        <div className="catalogue-toolbar">
          <button type="button" className="ghost-button" disabled={current.isFetching} onClick={() => void current.refetch()}>
            <RefreshCw size={15} />
            {current.isFetching ? "刷新中" : "刷新"}
          </button>
          {tab === "playlists" && (
            <button type="button" className="primary-button" onClick={() => dialog.open({ kind: "create" })}>
              <Plus size={15} />
              新建歌单
            </button>
          )}
          <label className="local-search-box catalogue-search-box">
            <Search size={15} />
            <input value={page.keyword} placeholder="搜索当前分区" onChange={(event) => page.setKeyword(event.target.value)} />
          </label>
        </div>
      </div>
      <div className="my-music-main">{body}</div>
      <PlaylistContextMenu page={page} />
      {dialog.state && (
        <PlaylistDialog
          key={dialog.generation}
          editing={dialog.state.kind === "edit" ? dialog.state.playlist : null}
          busy={dialog.busy}
          failure={dialog.failure}
          onFailure={dialog.setFailure}
          onClose={dialog.close}
          onSubmit={(values) => void dialog.submit(values)}
        />
      )}
      {deletion.playlist && (
        <DeletePlaylistDialog
          playlist={deletion.playlist}
          busy={deletion.busy}
          failure={deletion.failure}
          onClose={deletion.close}
          onConfirm={() => void deletion.confirm()}
        />
      )}
    </section>
  );
}
