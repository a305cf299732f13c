// One singer or one album of the current space: its header, its albums and songs.
import { Album as AlbumIcon, Music2, Play, Plus, RefreshCw, Search } from "lucide-react";
import { useMemo, useState } from "react";
import { formatErrorMessage, type Album, type Singer } from "../../api";
import { useCurrentSpaceId, useSpaceRole } from "../../auth";
import type { PageId } from "../../shared/navigation";
import { usePlayerStore } from "../../player/store/playerStore";
import { useLibrarySelectionStore, useUploadIntentStore } from "../../shared/selection";
import { filterSongs } from "../../shared/songFilter";
import { canEditCatalogue } from "../libraryRules";
import { toPlayerEntries } from "../../shared/songs";
import { DetailAlbumGrid, DetailArtwork, DetailSongTable } from "./components/DetailParts";
import { useDetailLists } from "./detailQueries";
import { albumUploadIntent, detailArtwork, detailFacts, detailTexts, type DetailType } from "./detailRules";
import "./detail.css";

export interface LibraryDetailPageProps {
  type: DetailType;
  onPageChange: (page: PageId) => void;
}

export function LibraryDetailPage({ type, onPageChange }: LibraryDetailPageProps) {
  const record = useLibrarySelectionStore((s) => (type === "singer" ? s.singer : s.album)) as Singer | Album | null;
  const spaceId = useCurrentSpaceId();
  const canEdit = canEditCatalogue(useSpaceRole());
  const [tab, setTab] = useState<"albums" | "songs">(type === "singer" ? "albums" : "songs");
  const [filter, setFilter] = useState("");

  const { songs, albums } = useDetailLists(spaceId, type, record?.id);
  const shown = useMemo(() => filterSongs(songs.data?.list ?? [], filter), [songs.data, filter]);

  if (!record) {
    return (
      <section className="library-detail-page">
        <div className="empty-panel">没有找到要展示的详情，请从云端音乐库重新进入。</div>
      </section>
    );
  }

  const texts = detailTexts(type, record);
  const art = detailArtwork(type, record);
  const refreshing = songs.isFetching || (type === "singer" && albums.isFetching);
  const play = (index: number) => usePlayerStore.getState().setQueueAndPlay(toPlayerEntries(shown), index);
  const refresh = () => {
    void songs.refetch();
    if (type === "singer") void albums.refetch();
  };
  const openAlbum = (album: Album) => {
    useLibrarySelectionStore.getState().openAlbum(album);
    onPageChange("library-album-detail");
  };
  const addSongs = () => {
    if (type !== "album" || !canEdit) return;
    useUploadIntentStore.getState().setAlbumIntent(albumUploadIntent(record as Album));
    onPageChange("upload");
  };

  const songTools = (
    <>
      <button type="button" className="ghost-button" disabled={shown.length === 0} onClick={() => play(0)}>
        <Play size={15} />
        播放全部
      </button>
      <label className="local-search-box catalogue-search-box">
        <Search size={15} />
        <input value={filter} placeholder="搜索歌曲、歌手或专辑" onChange={(event) => setFilter(event.target.value)} />
      </label>
    </>
  );

  let content;
  if (type === "singer" && tab === "albums") {
    if (albums.isError) content = <div className="error-panel">{formatErrorMessage(albums.error)}</div>;
    else if (albums.data === undefined) content = <div className="loading-panel">加载中...</div>;
    else content = <DetailAlbumGrid albums={albums.data} onOpenAlbum={openAlbum} />;
  } else if (songs.isError) {
    content = <div className="error-panel">{formatErrorMessage(songs.error)}</div>;
  } else if (songs.data === undefined) {
    content = <div className="loading-panel">加载中...</div>;
  } else {
    content = (
      <>
        {type === "album" && (
          <div className="playlist-detail-toolbar">
            {canEdit ? (
              <button type="button" className="primary-button" onClick={addSongs}>
                <Plus size={15} />
                新增歌曲
              </button>
            ) : (
              <span className="detail-readonly-hint">当前空间为只读权限，不能向专辑新增歌曲。</span>
            )}
            {songTools}
          </div>
        )}
        <DetailSongTable songs={shown} onPlay={play} />
      </>
    );
  }

  return (
    <section className="library-detail-page">
      <header className="library-detail-hero standalone">
        <DetailArtwork path={art.path} fallbackUrl={art.fallbackUrl} title={texts.title} kind={type} size={220} />
        <div className="library-detail-copy">
          <h1 title={texts.title}>{texts.title}</h1>
          <p>{texts.text}</p>
          <div className="detail-meta-row">
            {detailFacts(type, record).map((fact, index) => (
              <span key={`${fact}-${index}`}>{fact}</span>
            ))}
          </div>
          <div className="playlist-detail-toolbar library-detail-refresh-row">
            <button type="button" className="ghost-button" disabled={refreshing} onClick={refresh}>
              <RefreshCw size={15} />
              {refreshing ? "刷新中" : "刷新"}
            </button>
          </div>
        </div>
      </header>
      {type === "singer" && (
        <div className="detail-tabs-row">
          <div className="detail-tabs catalogue-tabs" role="tablist">
            <button
              type="button"
              role="tab"
              aria-selected={tab === "albums"}
              className={tab === "albums" ? "active" : ""}
              onClick={() => setTab("albums")}
            >
              <AlbumIcon size={15} />
              专辑
            </button>
            <button
              type="button"
              role="tab"
              aria-selected={tab === "songs"}
              className={tab === "songs" ? "active" : ""}
              onClick={() => setTab("songs")}
            >
              <Music2 size={15} />
              歌曲
            </button>
          </div>
          {tab === "songs" && <div className="playlist-detail-toolbar">{songTools}</div>}
        </div>
      )}
      {content}
    </section>
  );
}
