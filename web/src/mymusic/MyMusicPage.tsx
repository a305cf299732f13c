// The signed-in user's own music in the current space: favourites and playlists.
import { useQuery } from "@tanstack/react-query";
import { Heart, List, PenLine, Plus, RefreshCw, Search, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { formatErrorMessage, type Playlist, type Song } from "../api";
import { useCurrentSpaceId, useSpaceRole } from "../auth";
import type { PageId } from "../layout/navigation";
import "../library/dialogs/dialogs.css";
import { toPlayerEntries } from "../library/libraryRules";
import { usePlayerStore } from "../player/store/playerStore";
import { SongCover } from "../shared/components/SongCover";
import { formatDuration, roleLabel } from "../shared/format";
import { usePlaylistSelectionStore } from "../shared/selection";
import { latestRequest } from "../shared/latestRequest";
import { readItem, writeItem } from "../shared/storage";
import { PlaylistCover } from "./components/PlaylistCover";
import { DeletePlaylistDialog, PlaylistDialog, type PlaylistFormValues } from "./components/PlaylistDialogs";
import { favoritesQuery, playlistsQuery, useCreatePlaylist, useDeletePlaylist, useUnfavorite, useUpdatePlaylist } from "./myMusicQueries";
import { isNumericId, MY_MUSIC_TAB_EVENT, MY_MUSIC_TAB_KEY, readMyMusicTab, tabOfEvent, viewerNotice, type MyMusicTab } from "./myMusicRules";
import "./myMusic.css";

type PlaylistDialogState = { kind: "create" } | { kind: "edit"; playlist: Playlist } | null;

export function MyMusicPage({ onPageChange }: { onPageChange: (page: PageId) => void }) {
  const spaceId = useCurrentSpaceId();
  const role = useSpaceRole();
  const [tab, setTab] = useState<MyMusicTab>(() => readMyMusicTab(readItem(MY_MUSIC_TAB_KEY)));
  const [keyword, setKeyword] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [dialog, setDialog] = useState<PlaylistDialogState>(null);
  const [dialogFailure, setDialogFailure] = useState("");
  const [toDelete, setToDelete] = useState<Playlist | null>(null);
  const [deleteFailure, setDeleteFailure] = useState("");
  const [busy, setBusy] = useState(false);
  const [menu, setMenu] = useState<{ playlist: Playlist; x: number; y: number } | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);
  // Each opening of a dialog is its own; a late answer of an earlier one stays out of it.
  const [dialogSession] = useState(latestRequest);

  const favorites = useQuery(favoritesQuery(spaceId, keyword));
  const playlists = useQuery(playlistsQuery(spaceId, keyword));
  const unfavorite = useUnfavorite();
  const create = useCreatePlaylist();
  const update = useUpdatePlaylist();
  const remove = useDeletePlaylist();

  useEffect(() => {
    writeItem(MY_MUSIC_TAB_KEY, tab);
  }, [tab]);
  useEffect(() => {
    const onTab = (event: Event) => {
      const next = tabOfEvent((event as CustomEvent).detail);
      if (next) setTab(next);
    };
    window.addEventListener(MY_MUSIC_TAB_EVENT, onTab);
    return () => window.removeEventListener(MY_MUSIC_TAB_EVENT, onTab);
  }, []);
  useEffect(() => {
    if (!menu) return;
    const onPress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) setMenu(null);
    };
    const onScroll = () => setMenu(null);
    document.addEventListener("mousedown", onPress);
    window.addEventListener("scroll", onScroll, true);
    return () => {
      document.removeEventListener("mousedown", onPress);
      window.removeEventListener("scroll", onScroll, true);
    };
  }, [menu]);

  const clearTexts = () => {
    setError("");
    setSuccess("");
  };
  const favoriteSongs = favorites.data?.list ?? [];
  const playlistList = playlists.data ?? [];
  const favoriteCount = typeof favorites.data?.total === "number" ? favorites.data.total : favoriteSongs.length;
  const current = tab === "favorites" ? favorites : playlists;

  const openDialog = (next: PlaylistDialogState) => {
    dialogSession.drop();
    setDialogFailure("");
    setBusy(false);
    setDialog(next);
  };
  const closeDialog = () => {
    dialogSession.drop();
    setDialog(null);
    setDialogFailure("");
    setBusy(false);
  };

  const submitPlaylist = async (values: PlaylistFormValues) => {
    if (!dialog) return;
    const mine = dialogSession.watch();
    setBusy(true);
    clearTexts();
    setDialogFailure("");
    try {
      if (dialog.kind === "create") {
        await create.mutateAsync({ name: values.name, description: values.description });
        setSuccess("歌单已创建。");
      } else {
        await update.mutateAsync({ id: dialog.playlist.id, name: values.name, description: values.description, cover: values.cover });
        setSuccess("歌单信息已更新。");
      }
      if (mine()) closeDialog();
    } catch (failure) {
      if (mine()) setDialogFailure(formatErrorMessage(failure));
    } finally {
      if (mine()) setBusy(false);
    }
  };

  const confirmDelete = async () => {
    if (!toDelete) return;
    setBusy(true);
    setDeleteFailure("");
    try {
      await remove.mutateAsync(toDelete.id);
      setToDelete(null);
      clearTexts();
      setSuccess("歌单已删除。");
    } catch (failure) {
      setDeleteFailure(formatErrorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const unfavoriteSong = async (song: Song) => {
    if (!isNumericId(song.id)) return;
    clearTexts();
    try {
      await unfavorite.mutateAsync(song.id);
      setSuccess(`已取消收藏「${song.title ?? ""}」。`);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const openPlaylist = (playlist: Playlist) => {
    usePlaylistSelectionStore.getState().openPlaylist(playlist.id);
    clearTexts();
    onPageChange("playlist-detail");
  };

  let body;
  if (current.isError) body = <div className="error-panel">{formatErrorMessage(current.error)}</div>;
  else if (current.data === undefined) body = <div className="loading-panel">加载中...</div>;
  else if (tab === "favorites") {
    body =
      favoriteSongs.length === 0 ? (
        <div className="empty-panel">当前空间还没有收藏歌曲。</div>
      ) : (
        <div className="song-table" role="table">
          <div className="song-row catalogue-song-row my-song-row table-head" role="row">
            <span>封面</span>
            <span>歌曲</span>
            <span>歌手</span>
            <span>专辑</span>
            <span>时长</span>
            <span />
          </div>
          {favoriteSongs.map((song, index) => (
            <div
              key={`${song.id}-${index}`}
              role="row"
              className="song-row catalogue-song-row my-song-row"
              title="双击播放"
              onDoubleClick={() => usePlayerStore.getState().setQueueAndPlay(toPlayerEntries(favoriteSongs), index)}
            >
              <SongCover song={song} />
              <strong className="cell-ellipsis">{song.title}</strong>
              <span className="cell-ellipsis">{song.singerName || "-"}</span>
              <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
              <span>{formatDuration(song.duration)}</span>
              {isNumericId(song.id) ? (
                <button type="button" className="row-icon-button favorite-inline active" title="取消收藏" aria-label="取消收藏" onDoubleClick={(e) => e.stopPropagation()} onClick={() => void unfavoriteSong(song)}>
                  <Heart size={15} fill="currentColor" />
                </button>
              ) : (
                <span />
              )}
            </div>
          ))}
        </div>
      );
  } else {
    body =
      playlistList.length === 0 ? (
        <div className="empty-panel">当前空间还没有歌单。</div>
      ) : (
        <div className="playlist-grid">
          {playlistList.map((playlist) => (
            <button key={playlist.id} type="button" className="playlist-card" onClick={() => openPlaylist(playlist)}>
              <span
                className="playlist-card-cover"
                onContextMenu={(event) => {
                  event.preventDefault();
                  setMenu({ playlist, x: event.clientX, y: event.clientY });
                }}
              >
                <PlaylistCover playlist={playlist} />
              </span>
              <strong>{playlist.name}</strong>
            </button>
          ))}
        </div>
      );
  }

  return (
    <section className="my-music-page">
      <header className="page-header my-music-header">
        <h1>我的音乐</h1>
        <div className="header-stats">
          <div>
            <strong>{favoriteCount}</strong>
            <span>收藏歌曲</span>
          </div>
          <div>
            <strong>{playlistList.length}</strong>
            <span>歌单数量</span>
          </div>
        </div>
      </header>
      {error && <div className="error-panel">{error}</div>}
      {success && <div className="success-panel">{success}</div>}
      {role === "VIEWER" && <div className="info-panel">{viewerNotice(roleLabel(role), "my-music")}</div>}
      <div className="my-music-toolbar">
        <div className="catalogue-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={tab === "favorites"} className={tab === "favorites" ? "active" : ""} onClick={() => setTab("favorites")}>
            <Heart size={15} />
            收藏
          </button>
          <button type="button" role="tab" aria-selected={tab === "playlists"} className={tab === "playlists" ? "active" : ""} onClick={() => setTab("playlists")}>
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
            <button type="button" className="primary-button" onClick={() => openDialog({ kind: "create" })}>
              <Plus size={15} />
              新建歌单
            </button>
          )}
          <label className="local-search-box catalogue-search-box">
            <Search size={15} />
            <input value={keyword} placeholder="搜索当前分区" onChange={(event) => setKeyword(event.target.value)} />
          </label>
        </div>
      </div>
      <div className="my-music-main">{body}</div>
      {menu && (
        <div ref={menuRef} className="context-menu playlist-context-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
          <button type="button" role="menuitem" className="context-menu-item" onClick={() => {
            const playlist = menu.playlist;
            setMenu(null);
            openDialog({ kind: "edit", playlist });
          }}>
            <PenLine size={14} />
            <span>编辑歌单</span>
          </button>
          <button type="button" role="menuitem" className="context-menu-item danger-inline" onClick={() => {
            const playlist = menu.playlist;
            setMenu(null);
            setDeleteFailure("");
            setToDelete(playlist);
          }}>
            <Trash2 size={14} />
            <span>删除歌单</span>
          </button>
        </div>
      )}
      {dialog && (
        <PlaylistDialog
          key={dialogSession.generation}
          editing={dialog.kind === "edit" ? dialog.playlist : null}
          busy={busy}
          failure={dialogFailure}
          onFailure={setDialogFailure}
          onClose={closeDialog}
          onSubmit={(values) => void submitPlaylist(values)}
        />
      )}
      {toDelete && (
        <DeletePlaylistDialog
          playlist={toDelete}
          busy={busy}
          failure={deleteFailure}
          onClose={() => setToDelete(null)}
          onConfirm={() => void confirmDelete()}
        />
      )}
    </section>
  );
}
