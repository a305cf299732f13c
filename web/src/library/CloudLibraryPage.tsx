import { X } from "lucide-react";
import { useLayoutEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { formatErrorMessage, listItems, type Song } from "../api";
import { useCurrentSpaceId, useSpaceRole } from "../auth";
import { useToggleFavorite } from "../favorites/favoriteQueries";
import { useTimedText } from "../shared/useTimedText";
import { downloadNotice } from "../downloads/downloadRules";
import { useDownloadCloudSong } from "../downloads/downloadQueries";
import { usePlayerStore } from "../player/store/playerStore";
import { useLibrarySelectionStore } from "../shared/selection";
import { useOutsidePress } from "../shared/useOutsidePress";
import { LibraryContextMenu, type LibraryMenuState } from "./components/LibraryContextMenu";
import { LibraryFilterBar } from "./components/LibraryFilterBar";
import { LibraryHeader } from "./components/LibraryHeader";
import { LibraryToast } from "./components/LibraryToast";
import { LibraryToolbar } from "./components/LibraryToolbar";
import { MediaCardGrid } from "./components/MediaCardGrid";
import { SongTable } from "./components/SongTable";
import { LibraryDialogs } from "./dialogs/LibraryDialogs";
import { openLibraryDialog, type LibraryDialog } from "./dialogs/libraryDialogStore";
import { canAddToPlaylist } from "./dialogs/songDialogRules";
import { useLibraryLists } from "./libraryQueries";
import {
  canEditCatalogue,
  currentCloudSongId,
  EMPTY_FILTERS,
  favoriteIdSet,
  libraryTotals,
  listView,
  READ_ONLY_TEXT,
  scopeLabel,
  type CatalogueTarget,
  type LibraryFilters,
  type LibraryTab,
  type SongScope,
} from "./libraryRules";
import { toPlayerEntries } from "../shared/songs";
import "./library.css";

const NOTICE_MS = 3000;

export interface CloudLibraryPageProps {
  onPageChange?: (page: "library-singer-detail" | "library-album-detail") => void;
  /** The tab to start on instead of the songs. */
  initialTab?: LibraryTab;
}

export function CloudLibraryPage({ onPageChange, initialTab }: CloudLibraryPageProps = {}) {
  const spaceId = useCurrentSpaceId();
  const canEdit = canEditCatalogue(useSpaceRole());

  const [tab, setTab] = useState<LibraryTab>(initialTab ?? "songs");
  const [keyword, setKeyword] = useState("");
  const [filters, setFilters] = useState<LibraryFilters>(EMPTY_FILTERS);
  const [scope, setScope] = useState<SongScope>(null);
  const [menu, setMenu] = useState<LibraryMenuState | null>(null);
  const [notice, setNotice] = useTimedText(NOTICE_MS);
  const [actionFailure, setActionFailure] = useState("");
  const menuRef = useRef<HTMLDivElement | null>(null);

  const lists = useLibraryLists(spaceId, tab, keyword, scope, filters);
  const toggleFavoriteMark = useToggleFavorite();
  const downloadSong = useDownloadCloudSong();
  // Only the current cloud song's id: the page does not render again when the player fills in
  // the song's lyric or other fields, only when the marked row changes.
  const currentCloudId = usePlayerStore((s) => currentCloudSongId(s.currentSong));
  const playing = usePlayerStore((s) => s.playing);
  const openSinger = useLibrarySelectionStore((s) => s.openSinger);
  const openAlbum = useLibrarySelectionStore((s) => s.openAlbum);

  const songs = lists.songs.data?.list ?? [];
  const playerEntries = useMemo(() => toPlayerEntries(lists.songs.data?.list ?? []), [lists.songs.data]);
  const favoriteIds = useMemo(() => favoriteIdSet(lists.marks.data?.list), [lists.marks.data]);

  // While the menu is open, a press anywhere outside it closes it.
  useOutsidePress(menu !== null, [menuRef], () => setMenu(null));

  const clearTexts = () => {
    setNotice("");
    setActionFailure("");
  };

  const chooseTab = (next: LibraryTab) => {
    setTab(next);
    clearTexts();
    setMenu(null);
    if (next !== "songs") setScope(null);
  };

  const playFrom = (index: number) => usePlayerStore.getState().setQueueAndPlay(playerEntries, index);

  const toggleFavorite = async (song: Song) => {
    const id = Number(song.id);
    if (typeof song.id !== "number" || !Number.isFinite(id)) return;
    clearTexts();
    try {
      await toggleFavoriteMark.mutateAsync({ songId: id, favorited: favoriteIds.has(id) });
    } catch (failure) {
      setActionFailure(formatErrorMessage(failure));
    }
  };

  const download = async (song: Song) => {
    clearTexts();
    try {
      setNotice(downloadNotice(await downloadSong.mutateAsync({ ...song, sourceType: "cloud" }), song.title ?? ""));
    } catch (failure) {
      setActionFailure(formatErrorMessage(failure));
    }
  };

  const openDialog = (next: LibraryDialog) => {
    // A song without a numeric id cannot join a playlist.
    if (next.kind === "add-to-playlist" && !canAddToPlaylist(next.song)) return;
    clearTexts();
    openLibraryDialog(next);
  };

  const openDetail = (target: CatalogueTarget) => {
    if (target.type === "singer") {
      openSinger(target.item);
      onPageChange?.("library-singer-detail");
    } else {
      openAlbum(target.item);
      onPageChange?.("library-album-detail");
    }
  };

  const showMenu = (event: ReactMouseEvent, next: LibraryMenuState) => {
    event.preventDefault();
    setMenu(next);
  };
  const menuAt = (event: ReactMouseEvent, target: CatalogueTarget) => showMenu(event, { ...target, x: event.clientX, y: event.clientY });

  // The song rows are memoised: their handlers stay the same from one render to the next and
  // call the page's latest ones, so a change of the current song renders only the rows it marks.
  const latest = useRef({ playFrom, toggleFavorite, download, showMenu, playerEntries });
  useLayoutEffect(() => {
    latest.current = { playFrom, toggleFavorite, download, showMenu, playerEntries };
  });
  const rowHandlers = useMemo(
    () => ({
      onPlay: (index: number) => latest.current.playFrom(index),
      onTogglePlaying: () => usePlayerStore.getState().togglePlaying(),
      onFavorite: (song: Song) => void latest.current.toggleFavorite(song),
      onDownload: (song: Song) => void latest.current.download(song),
      onMenu: (event: ReactMouseEvent, song: Song, index: number) =>
        latest.current.showMenu(event, {
          type: "song",
          item: song,
          queue: latest.current.playerEntries,
          index,
          x: event.clientX,
          y: event.clientY,
        }),
    }),
    [],
  );

  const currentList = tab === "songs" ? lists.songs : tab === "singers" ? lists.singers : lists.albums;
  const view = listView(currentList.isError, tab === "albums" ? lists.albumsData : currentList.data);

  let content: ReactNode;
  if (view === "error") content = <div className="error-panel">{formatErrorMessage(currentList.error)}</div>;
  else if (view === "loading") content = <div className="loading-panel">加载中...</div>;
  else if (tab === "songs") {
    content = (
      <SongTable
        songs={songs}
        favoriteIds={favoriteIds}
        isCurrent={(song) => currentCloudId === song.id}
        playing={playing}
        {...rowHandlers}
      />
    );
  } else if (tab === "singers") {
    content = <MediaCardGrid type="singer" items={listItems(lists.singers.data)} onOpen={openDetail} onMenu={menuAt} />;
  } else {
    content = <MediaCardGrid type="album" items={listItems(lists.albumsData)} onOpen={openDetail} onMenu={menuAt} />;
  }

  return (
    <section className="library-page">
      <LibraryHeader totals={libraryTotals(lists.songs.data, lists.singers.data, lists.albumsData)} />
      <LibraryToast text={notice} onClose={() => setNotice("")} />
      {actionFailure && <div className="error-panel">{actionFailure}</div>}

      <LibraryToolbar
        tab={tab}
        onTab={chooseTab}
        refreshing={lists.refreshing}
        onRefresh={lists.refresh}
        canEdit={canEdit}
        onNewSinger={() => openDialog({ kind: "singer", singer: null })}
        onNewAlbum={() => openDialog({ kind: "album", album: null })}
        keyword={keyword}
        onKeyword={setKeyword}
      />
      <LibraryFilterBar tab={tab} filters={filters} onFilters={setFilters} genres={lists.genres.data} languages={lists.languages.data} />

      {!canEdit && <div className="info-panel">{READ_ONLY_TEXT}</div>}

      {tab === "songs" && scope && (
        <div className="library-filter-chip">
          <span>正在查看 {scopeLabel(scope)}</span>
          <button type="button" title="清除筛选" aria-label="清除筛选" onClick={() => setScope(null)}>
            <X size={13} />
          </button>
        </div>
      )}

      {content}

      {menu && (
        <LibraryContextMenu
          menu={menu}
          menuRef={menuRef}
          canEdit={canEdit}
          choose={(action) => () => {
            setMenu(null);
            action();
          }}
          onPlay={(queue, index) => usePlayerStore.getState().setQueueAndPlay(queue, index)}
          onPlayNext={(song) => usePlayerStore.getState().playNextAfterCurrent({ ...song, sourceType: "cloud" })}
          onDownload={(song) => void download(song)}
          onDialog={openDialog}
          onOpenDetail={openDetail}
          onShowSongs={(target) => {
            setScope(target.type === "singer" ? { singer: target.item } : { album: target.item });
            setTab("songs");
          }}
        />
      )}

      <LibraryDialogs
        singers={listItems(lists.singers.data)}
        albums={listItems(lists.albumsData)}
        playlists={listItems(lists.playlists.data)}
        onNotice={setNotice}
        onLateFailure={setActionFailure}
      />
    </section>
  );
}
