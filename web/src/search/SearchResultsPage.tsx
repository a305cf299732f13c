// The full results of the top bar's keyword in five tabs over the current space.
import { Album as AlbumIcon, FileText, ListMusic, MicVocal, Music2, RefreshCw } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { formatErrorMessage, type Album, type LyricSearchHit, type Playlist, type Singer, type Song } from "../api";
import { useCurrentSpaceId } from "../auth";
import type { PageId } from "../shared/navigation";
import { albumCoverImagePath, albumCoverUrl, singerAvatarImagePath, singerAvatarUrl } from "../shared/media/artworkPaths";
import { usePlayerStore } from "../player/store/playerStore";
import { useLibrarySelectionStore, usePlaylistSelectionStore, useSearchKeywordStore } from "../shared/selection";
import { SearchLyricList } from "./components/SearchLyricList";
import { SearchMediaGrid, type MediaCard } from "./components/SearchMediaGrid";
import { SearchSongTable } from "./components/SearchSongTable";
import { fetchSongDetail, useSearchResultsLists } from "./searchResultsQueries";
import { LyricPlayTickets, SEARCH_TABS, type SearchResultsTab } from "./searchRules";
import "./search.css";

const TAB_ICONS: Record<SearchResultsTab, ReactNode> = {
  songs: <Music2 size={16} />,
  singers: <MicVocal size={16} />,
  albums: <AlbumIcon size={16} />,
  lyrics: <FileText size={16} />,
  playlists: <ListMusic size={16} />,
};

export function SearchResultsPage({ onPageChange }: { onPageChange: (page: PageId) => void }) {
  const keyword = useSearchKeywordStore((s) => s.keyword);
  const spaceId = useCurrentSpaceId();
  const [tab, setTab] = useState<SearchResultsTab>("songs");
  const [warning, setWarning] = useState("");
  const [loadingSongId, setLoadingSongId] = useState<number | null>(null);
  const tickets = useRef(new LyricPlayTickets());

  const lists = useSearchResultsLists(spaceId, keyword, tab);
  const { songs, singers, albums, lyrics, playlists } = lists;
  const current = lists[tab];

  // A new tab, space or keyword forgets the warning and a lyric play still fetching.
  useEffect(() => {
    setWarning("");
    setLoadingSongId(null);
    tickets.current.reset();
  }, [tab, spaceId, keyword]);
  useEffect(() => () => tickets.current.reset(), []);

  const openSinger = (singer: Singer) => {
    setWarning("");
    useLibrarySelectionStore.getState().openSinger(singer);
    onPageChange("library-singer-detail");
  };
  const openAlbum = (album: Album) => {
    setWarning("");
    useLibrarySelectionStore.getState().openAlbum(album);
    onPageChange("library-album-detail");
  };
  const openPlaylist = (playlist: Playlist) => {
    setWarning("");
    usePlaylistSelectionStore.getState().openPlaylist(playlist.id);
    onPageChange("playlist-detail");
  };

  const playSongs = (list: Song[], index: number) =>
    usePlayerStore.getState().setQueueAndPlay(
      list.map((song) => ({ ...song, sourceType: "cloud" as const })),
      index,
    );

  const playLyricHit = async (hit: LyricSearchHit) => {
    const ticket = tickets.current.start();
    if (ticket === null) return;
    setWarning("");
    setLoadingSongId(hit.songId);
    try {
      const song = await fetchSongDetail(hit.songId);
      if (!tickets.current.isCurrent(ticket)) return;
      usePlayerStore.getState().setQueueAndPlay([{ ...song, sourceType: "cloud" }], 0);
    } catch (failure) {
      if (!tickets.current.isCurrent(ticket)) return;
      usePlayerStore.getState().setQueueAndPlay([{ id: hit.songId, title: hit.title, singerName: hit.singerName, sourceType: "cloud" }], 0);
      setWarning(`已尝试直接播放，详情加载失败：${formatErrorMessage(failure)}`);
    } finally {
      if (tickets.current.isCurrent(ticket)) setLoadingSongId(null);
      tickets.current.finish(ticket);
    }
  };

  const refresh = () => {
    setWarning("");
    void current.refetch();
  };

  let results: ReactNode = null;
  if (keyword) {
    if (current.isError) results = <div className="error-panel">{formatErrorMessage(current.error)}</div>;
    else if (current.data === undefined) results = <div className="loading-panel">加载中...</div>;
    else if (tab === "songs") results = <SearchSongTable songs={songs.data ?? []} onPlay={(index) => playSongs(songs.data ?? [], index)} />;
    else if (tab === "lyrics")
      results = (
        <SearchLyricList
          hits={lyrics.data ?? []}
          keyword={keyword}
          loadingSongId={loadingSongId}
          onPlay={(hit) => void playLyricHit(hit)}
        />
      );
    else {
      const cards: MediaCard[] =
        tab === "singers"
          ? (singers.data ?? []).map((s) => ({
              key: String(s.id),
              name: s.name,
              path: singerAvatarImagePath(s),
              fallbackUrl: singerAvatarUrl(s),
              kind: "singer",
              onOpen: () => openSinger(s),
            }))
          : tab === "albums"
            ? (albums.data ?? []).map((a) => ({
                key: String(a.id),
                name: a.title,
                line: a.singerName || "专辑",
                path: albumCoverImagePath(a),
                fallbackUrl: albumCoverUrl(a),
                kind: "album",
                onOpen: () => openAlbum(a),
              }))
            : (playlists.data ?? []).map((p) => ({
                key: String(p.id),
                name: p.name,
                line: `${p.songCount ?? 0} 首歌`,
                fallbackUrl: p.fullCoverUrl || p.coverUrl || "",
                kind: "album",
                onOpen: () => openPlaylist(p),
              }));
      results = <SearchMediaGrid cards={cards} empty={SEARCH_TABS.find((t) => t.key === tab)!.empty} />;
    }
  }

  return (
    <section className="search-results-page">
      <header className="page-header search-results-header">
        <h1>搜索结果</h1>
        {keyword && (
          <button type="button" className="ghost-button" disabled={current.isFetching} onClick={refresh}>
            <RefreshCw size={15} />
            {current.isFetching ? "刷新中" : "刷新"}
          </button>
        )}
      </header>
      <div className="search-results-tabs" role="tablist">
        {SEARCH_TABS.map((t) => (
          <button
            key={t.key}
            type="button"
            role="tab"
            aria-selected={tab === t.key}
            className={tab === t.key ? "active" : ""}
            onClick={() => setTab(t.key)}
          >
            {TAB_ICONS[t.key]}
            {t.label}
          </button>
        ))}
      </div>
      {warning && <div className="warning-panel">{warning}</div>}
      {results}
    </section>
  );
}
