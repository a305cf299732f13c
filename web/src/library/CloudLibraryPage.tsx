import { useQuery, useQueryClient } from "@tanstack/react-query";
import {
  Album as AlbumIcon,
  Download,
  Flag,
  Heart,
  ListPlus,
  MicVocal,
  Music2,
  Pause,
  PenLine,
  Pencil,
  Play,
  Plus,
  RefreshCw,
  Search,
  SkipForward,
  Trash2,
  X,
} from "lucide-react";
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { formatErrorMessage, listItems, listTotal, SongApi, type Album, type Singer, type Song } from "../api";
import { useCurrentSpaceId, useSpaceRole } from "../auth";
import { useToggleFavorite } from "../favorites/favoriteQueries";
import { downloadNotice } from "../local/downloadRules";
import { useDownloadCloudSong } from "../local/localQueries";
import { usePlayerStore } from "../player/store/playerStore";
import type { PlayableSong } from "../player/store/songs";
import { CustomSelect } from "../shared/components/CustomSelect";
import { formatDuration } from "../shared/format";
import { useLibrarySelectionStore } from "../shared/selection";
import { useOutsidePress } from "../shared/useOutsidePress";
import { AuthArtwork } from "./AuthArtwork";
import {
  favoriteMarksQuery,
  genresQuery,
  languagesQuery,
  libraryAlbumsQuery,
  librarySingersQuery,
  librarySongsQuery,
  playlistPickerQuery,
} from "./libraryQueries";
import {
  albumCoverImagePath,
  albumCoverUrl,
  canEditCatalogue,
  EMPTY_FILTERS,
  favoriteIdSet,
  INITIAL_LETTERS,
  singerAvatarImagePath,
  singerAvatarUrl,
  takePendingLibraryTab,
  toPlayerEntries,
  type LibraryFilters,
  type LibraryTab,
  type SongScope,
} from "./libraryRules";
import "./library.css";

const NOTICE_MS = 3000;
const READ_ONLY_TEXT = "当前空间为只读权限，可以浏览、播放、收藏、下载和维护歌单，但不能修改音乐库内容。";

type ContextMenuState =
  | { type: "song"; item: Song; queue: PlayableSong[]; index: number; x: number; y: number }
  | { type: "singer"; item: Singer; x: number; y: number }
  | { type: "album"; item: Album; x: number; y: number };

/** The catalogue dialogs this page hosts; their forms come with the dialogs themselves. */
type DialogState =
  | { kind: "add-to-playlist"; song: Song }
  | { kind: "report"; target: { type: "SONG" | "SINGER" | "ALBUM"; id: number; name: string } }
  | { kind: "rename"; song: Song }
  | { kind: "edit-song"; song: Song }
  | { kind: "delete"; target: { type: "song" | "singer" | "album"; id: number; name: string } }
  | { kind: "singer"; singer: Singer | null }
  | { kind: "album"; album: Album | null };

const DIALOG_TITLES: Record<DialogState["kind"], string> = {
  "add-to-playlist": "加入歌单",
  report: "举报",
  rename: "重命名",
  "edit-song": "编辑歌曲",
  delete: "删除确认",
  singer: "歌手",
  album: "专辑",
};

export interface CloudLibraryPageProps {
  onPageChange?: (page: "library-singer-detail" | "library-album-detail") => void;
}

function MenuItem({ icon, label, danger, onClick }: { icon: ReactNode; label: string; danger?: boolean; onClick: () => void }) {
  return (
    <button type="button" role="menuitem" className={`context-menu-item${danger ? " danger-inline" : ""}`} onClick={onClick}>
      {icon}
      <span>{label}</span>
    </button>
  );
}

export function CloudLibraryPage({ onPageChange }: CloudLibraryPageProps = {}) {
  const queryClient = useQueryClient();
  const spaceId = useCurrentSpaceId();
  const role = useSpaceRole();
  const canEdit = canEditCatalogue(role);

  const [tab, setTab] = useState<LibraryTab>(() => takePendingLibraryTab() ?? "songs");
  const [keyword, setKeyword] = useState("");
  const [filters, setFilters] = useState<LibraryFilters>(EMPTY_FILTERS);
  const [scope, setScope] = useState<SongScope>(null);
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const [notice, setNotice] = useState("");
  const [actionFailure, setActionFailure] = useState("");
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const menuRef = useRef<HTMLDivElement | null>(null);

  const songsQuery = useQuery(librarySongsQuery(spaceId, keyword, scope, filters));
  const singersQuery = useQuery(librarySingersQuery(spaceId, keyword, filters));
  const albumsQuery = useQuery({ ...libraryAlbumsQuery(spaceId, keyword, filters), enabled: tab !== "singers" });
  const albumsCached = queryClient.getQueryData(libraryAlbumsQuery(spaceId, keyword, filters).queryKey);
  const genres = useQuery(genresQuery());
  const languages = useQuery(languagesQuery());
  const marks = useQuery(favoriteMarksQuery(spaceId));
  useQuery(playlistPickerQuery(spaceId));

  const currentSong = usePlayerStore((s) => s.currentSong);
  const playing = usePlayerStore((s) => s.playing);
  const toggleFavoriteMark = useToggleFavorite();
  const downloadSong = useDownloadCloudSong();
  const openSinger = useLibrarySelectionStore((s) => s.openSinger);
  const openAlbum = useLibrarySelectionStore((s) => s.openAlbum);

  const songs = songsQuery.data?.list ?? [];
  const playerEntries = useMemo(() => toPlayerEntries(songsQuery.data?.list ?? []), [songsQuery.data]);
  const singers = listItems(singersQuery.data);
  const albums = listItems(albumsQuery.data ?? albumsCached);
  const favoriteIds = useMemo(() => favoriteIdSet(marks.data?.list), [marks.data]);

  const refreshing =
    songsQuery.isFetching || singersQuery.isFetching || albumsQuery.isFetching || genres.isFetching || languages.isFetching || marks.isFetching;

  // A new notice replaces the old one and restarts its time.
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(""), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  // While the menu is open, a press anywhere outside it closes it.
  useOutsidePress(menu !== null, [menuRef], () => setMenu(null));

  const chooseTab = (next: LibraryTab) => {
    setTab(next);
    setNotice("");
    setActionFailure("");
    setMenu(null);
    if (next !== "songs") setScope(null);
  };

  const refresh = () => {
    void Promise.all([
      songsQuery.refetch(),
      singersQuery.refetch(),
      queryClient.fetchQuery(libraryAlbumsQuery(spaceId, keyword, filters)).catch(() => undefined),
      genres.refetch(),
      languages.refetch(),
      marks.refetch(),
    ]);
  };

  const isCurrentRow = (song: Song) => currentSong?.sourceType === "cloud" && currentSong.id === song.id;

  const playFrom = (index: number) => usePlayerStore.getState().setQueueAndPlay(playerEntries, index);

  const toggleFavorite = async (song: Song) => {
    const id = Number(song.id);
    if (typeof song.id !== "number" || !Number.isFinite(id)) return;
    setNotice("");
    setActionFailure("");
    try {
      await toggleFavoriteMark.mutateAsync({ songId: id, favorited: favoriteIds.has(id) });
    } catch (failure) {
      setActionFailure(formatErrorMessage(failure));
    }
  };

  const download = async (song: Song) => {
    setNotice("");
    setActionFailure("");
    try {
      setNotice(downloadNotice(await downloadSong.mutateAsync({ ...song, sourceType: "cloud" }), song.title ?? ""));
    } catch (failure) {
      setActionFailure(formatErrorMessage(failure));
    }
  };

  const openDialog = (next: DialogState) => {
    setActionFailure("");
    setDialog(next);
  };

  const openDetail = (menuItem: { type: "singer"; item: Singer } | { type: "album"; item: Album }) => {
    if (menuItem.type === "singer") {
      openSinger(menuItem.item);
      onPageChange?.("library-singer-detail");
    } else {
      openAlbum(menuItem.item);
      onPageChange?.("library-album-detail");
    }
  };

  const showMenu = (event: ReactMouseEvent, next: ContextMenuState) => {
    event.preventDefault();
    setMenu(next);
  };

  const closeMenuThen = (action: () => void) => () => {
    setMenu(null);
    action();
  };

  const currentList = tab === "songs" ? songsQuery : tab === "singers" ? singersQuery : albumsQuery;
  const anyFilter = filters.genre !== "" || filters.language !== "" || filters.initial !== "";

  const genreOptions = [{ value: "", label: "全部流派" }, ...(genres.data ?? []).map((o) => ({ value: String(o.value), label: String(o.label) }))];
  const languageOptions = [{ value: "", label: "全部语言" }, ...(languages.data ?? []).map((o) => ({ value: String(o.value), label: String(o.label) }))];
  const initialOptions = [{ value: "", label: "全部首字母" }, ...INITIAL_LETTERS.map((letter) => ({ value: letter, label: letter }))];

  let content: ReactNode;
  if (currentList.isError) {
    content = <div className="error-panel">{formatErrorMessage(currentList.error)}</div>;
  } else if (currentList.data === undefined && !(tab === "albums" && albumsCached !== undefined)) {
    content = <div className="loading-panel">加载中...</div>;
  } else if (tab === "songs") {
    content =
      songs.length === 0 ? (
        <div className="empty-panel">当前空间还没有歌曲。</div>
      ) : (
        <div className="song-table" role="table">
          <div className="song-row cloud-song-row table-head" role="row">
            <span>歌曲</span>
            <span>歌手</span>
            <span>专辑</span>
            <span>时长</span>
            <span>操作</span>
          </div>
          {songs.map((song, index) => {
            const current = isCurrentRow(song);
            const marked = favoriteIds.has(Number(song.id));
            return (
              <div
                key={song.id}
                role="row"
                className="song-row cloud-song-row dblclick-play-row"
                title="双击播放，右键打开更多操作"
                onDoubleClick={() => playFrom(index)}
                onContextMenu={(event) =>
                  showMenu(event, { type: "song", item: song, queue: playerEntries, index, x: event.clientX, y: event.clientY })
                }
              >
                <span className="cloud-title-cell">
                  <span className="cloud-cover">
                    <AuthArtwork path={SongApi.coverPath(song.id)} src={song.fullCoverUrl || song.coverUrl} text={song.title} />
                  </span>
                  <strong>{song.title}</strong>
                </span>
                <span className="cell-ellipsis">{song.singerName || "-"}</span>
                <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
                <span>{formatDuration(song.duration)}</span>
                <span className="song-row-actions" onDoubleClick={(event) => event.stopPropagation()}>
                  <button
                    type="button"
                    className="row-icon-button"
                    title={current && playing ? "暂停" : "播放"}
                    aria-label={current && playing ? "暂停" : "播放"}
                    onClick={(event) => {
                      event.stopPropagation();
                      if (current) usePlayerStore.getState().togglePlaying();
                      else playFrom(index);
                    }}
                  >
                    {current && playing ? <Pause size={15} /> : <Play size={15} />}
                  </button>
                  <button
                    type="button"
                    className={`row-icon-button favorite-inline${marked ? " active" : ""}`}
                    title={marked ? "取消收藏" : "收藏"}
                    aria-label={marked ? "取消收藏" : "收藏"}
                    onClick={(event) => {
                      event.stopPropagation();
                      void toggleFavorite(song);
                    }}
                  >
                    <Heart size={15} fill="currentColor" />
                  </button>
                  <button
                    type="button"
                    className="row-icon-button"
                    title="下载"
                    aria-label="下载"
                    onClick={(event) => {
                      event.stopPropagation();
                      void download(song);
                    }}
                  >
                    <Download size={15} />
                  </button>
                </span>
              </div>
            );
          })}
        </div>
      );
  } else if (tab === "singers") {
    content =
      singers.length === 0 ? (
        <div className="empty-panel">当前空间还没有歌手。</div>
      ) : (
        <div className="card-grid">
          {singers.map((singer) => (
            <div
              key={singer.id}
              className="media-card artist-card artist-card-compact"
              onContextMenu={(event) => showMenu(event, { type: "singer", item: singer, x: event.clientX, y: event.clientY })}
            >
              <button type="button" className="media-card-main artwork-only-button" onClick={() => openDetail({ type: "singer", item: singer })}>
                <span className="media-avatar">
                  <AuthArtwork path={singerAvatarImagePath(singer)} src={singerAvatarUrl(singer)} kind="singer" text={singer.name} />
                </span>
              </button>
              <div className="media-card-title">{singer.name}</div>
            </div>
          ))}
        </div>
      );
  } else {
    content =
      albums.length === 0 ? (
        <div className="empty-panel">当前空间还没有专辑。</div>
      ) : (
        <div className="card-grid">
          {albums.map((album) => (
            <div
              key={album.id}
              className="media-card album-card media-card-compact"
              onContextMenu={(event) => showMenu(event, { type: "album", item: album, x: event.clientX, y: event.clientY })}
            >
              <button type="button" className="media-card-main artwork-only-button" onClick={() => openDetail({ type: "album", item: album })}>
                <span className="media-avatar square">
                  <AuthArtwork path={albumCoverImagePath(album)} src={albumCoverUrl(album)} kind="album" text={album.title} />
                </span>
              </button>
              <div className="media-card-title">{album.title}</div>
            </div>
          ))}
        </div>
      );
  }

  const songsTotal = songsQuery.data ? (typeof songsQuery.data.total === "number" ? songsQuery.data.total : songs.length) : songs.length;
  const singersTotal = singersQuery.data !== undefined ? String(listTotal(singersQuery.data)) : "-";
  const albumData = albumsQuery.data ?? albumsCached;
  const albumsTotal = albumData !== undefined ? String(listTotal(albumData)) : "-";

  return (
    <section className="library-page">
      <header className="page-header">
        <h1>云端音乐库</h1>
        <div className="header-stats">
          <div><strong>{songsTotal}</strong><span>歌曲</span></div>
          <div><strong>{singersTotal}</strong><span>歌手</span></div>
          <div><strong>{albumsTotal}</strong><span>专辑</span></div>
        </div>
      </header>

      {notice && (
        <div className="library-toast success-panel" role="status" aria-live="polite">
          <span className="library-toast-text">{notice}</span>
          <button type="button" title="关闭提示" aria-label="关闭提示" onClick={() => setNotice("")}>
            <X size={14} />
          </button>
        </div>
      )}

      {actionFailure && <div className="error-panel">{actionFailure}</div>}

      <div className="library-toolbar">
        <div className="tabs" role="tablist">
          {([
            ["songs", "歌曲", <Music2 size={15} key="i" />],
            ["singers", "歌手", <MicVocal size={15} key="i" />],
            ["albums", "专辑", <AlbumIcon size={15} key="i" />],
          ] as const).map(([id, label, icon]) => (
            <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? "active" : ""} onClick={() => chooseTab(id)}>
              {icon}
              {label}
            </button>
          ))}
        </div>
        <div className="library-search-actions">
          <button type="button" className="ghost-button" disabled={refreshing} onClick={refresh}>
            <RefreshCw size={15} />
            {refreshing ? "刷新中" : "刷新"}
          </button>
          {canEdit && tab === "singers" && (
            <button type="button" className="primary-button" onClick={() => openDialog({ kind: "singer", singer: null })}>
              <Plus size={15} />
              新建歌手
            </button>
          )}
          {canEdit && tab === "albums" && (
            <button type="button" className="primary-button" onClick={() => openDialog({ kind: "album", album: null })}>
              <Plus size={15} />
              新建专辑
            </button>
          )}
          <label className="local-search-box">
            <Search size={15} />
            <input value={keyword} placeholder="筛选当前列表" onChange={(event) => setKeyword(event.target.value)} />
          </label>
        </div>
      </div>

      <div className="library-advanced-filters">
        <CustomSelect value={filters.genre} options={genreOptions} ariaLabel="按流派筛选" onChange={(genre) => setFilters((f) => ({ ...f, genre }))} />
        {tab !== "albums" && (
          <CustomSelect value={filters.language} options={languageOptions} ariaLabel="按语言筛选" onChange={(language) => setFilters((f) => ({ ...f, language }))} />
        )}
        <CustomSelect value={filters.initial} options={initialOptions} ariaLabel="按首字母筛选" onChange={(initial) => setFilters((f) => ({ ...f, initial }))} />
        {anyFilter && (
          <button type="button" className="ghost-button" onClick={() => setFilters(EMPTY_FILTERS)}>
            清除条件
          </button>
        )}
      </div>

      {!canEdit && <div className="info-panel">{READ_ONLY_TEXT}</div>}

      {tab === "songs" && scope && (
        <div className="library-filter-chip">
          <span>
            正在查看 {"singer" in scope ? `歌手：${scope.singer.name}` : `专辑：${scope.album.title}`}
          </span>
          <button type="button" title="清除筛选" aria-label="清除筛选" onClick={() => setScope(null)}>
            <X size={13} />
          </button>
        </div>
      )}

      {content}

      {menu && (
        <div
          ref={menuRef}
          className="context-menu"
          role="menu"
          style={{ left: menu.x, top: menu.y }}
          onMouseDown={(event) => event.stopPropagation()}
        >
          {menu.type === "song" ? (
            <>
              <MenuItem icon={<Play size={14} />} label="播放" onClick={closeMenuThen(() => usePlayerStore.getState().setQueueAndPlay(menu.queue, menu.index))} />
              <MenuItem
                icon={<SkipForward size={14} />}
                label="下一曲播放"
                onClick={closeMenuThen(() => usePlayerStore.getState().playNextAfterCurrent({ ...menu.item, sourceType: "cloud" }))}
              />
              <MenuItem icon={<Download size={14} />} label="下载" onClick={closeMenuThen(() => void download(menu.item))} />
              <MenuItem icon={<ListPlus size={14} />} label="加入歌单" onClick={closeMenuThen(() => openDialog({ kind: "add-to-playlist", song: menu.item }))} />
              <MenuItem
                icon={<Flag size={14} />}
                label="举报"
                onClick={closeMenuThen(() => openDialog({ kind: "report", target: { type: "SONG", id: Number(menu.item.id), name: menu.item.title } }))}
              />
              {canEdit && (
                <>
                  <MenuItem icon={<Pencil size={14} />} label="重命名" onClick={closeMenuThen(() => openDialog({ kind: "rename", song: menu.item }))} />
                  <MenuItem icon={<PenLine size={14} />} label="编辑" onClick={closeMenuThen(() => openDialog({ kind: "edit-song", song: menu.item }))} />
                  <MenuItem
                    icon={<Trash2 size={14} />}
                    label="删除歌曲"
                    danger
                    onClick={closeMenuThen(() => openDialog({ kind: "delete", target: { type: "song", id: menu.item.id, name: menu.item.title } }))}
                  />
                </>
              )}
            </>
          ) : (
            <>
              <MenuItem icon={<Music2 size={14} />} label="进入详情" onClick={closeMenuThen(() => openDetail(menu))} />
              <MenuItem
                icon={<Music2 size={14} />}
                label="查看歌曲"
                onClick={closeMenuThen(() => {
                  setScope(menu.type === "singer" ? { singer: menu.item } : { album: menu.item });
                  setTab("songs");
                })}
              />
              <MenuItem
                icon={<Flag size={14} />}
                label="举报"
                onClick={closeMenuThen(() =>
                  openDialog({
                    kind: "report",
                    target:
                      menu.type === "singer"
                        ? { type: "SINGER", id: menu.item.id, name: menu.item.name }
                        : { type: "ALBUM", id: menu.item.id, name: menu.item.title },
                  }),
                )}
              />
              {canEdit && (
                <>
                  <MenuItem
                    icon={<PenLine size={14} />}
                    label={menu.type === "singer" ? "编辑歌手" : "编辑专辑"}
                    onClick={closeMenuThen(() =>
                      openDialog(menu.type === "singer" ? { kind: "singer", singer: menu.item } : { kind: "album", album: menu.item }),
                    )}
                  />
                  <MenuItem
                    icon={<Trash2 size={14} />}
                    label={menu.type === "singer" ? "删除歌手" : "删除专辑"}
                    danger
                    onClick={closeMenuThen(() =>
                      openDialog({
                        kind: "delete",
                        target:
                          menu.type === "singer"
                            ? { type: "singer", id: menu.item.id, name: menu.item.name }
                            : { type: "album", id: menu.item.id, name: menu.item.title },
                      }),
                    )}
                  />
                </>
              )}
            </>
          )}
        </div>
      )}

      {dialog && (
        <div className="modal-backdrop" role="presentation">
          <div className="edit-song-dialog" role="dialog" aria-modal="true" aria-label={DIALOG_TITLES[dialog.kind]} data-dialog={dialog.kind}>
            <div className="dialog-head">
              <h2>{DIALOG_TITLES[dialog.kind]}</h2>
            </div>
            <div className="dialog-actions">
              <button type="button" className="ghost-button" onClick={() => setDialog(null)}>
                关闭
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
