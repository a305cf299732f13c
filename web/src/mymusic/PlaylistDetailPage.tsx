// One playlist of the current space: its songs, filtered, played, removed and reordered by dragging.
import { GripVertical, Play, RefreshCw, Search, Trash2 } from "lucide-react";
import { useMemo, useState, type DragEvent } from "react";
import { formatErrorMessage, type Song } from "../api";
import { useCurrentSpaceId, useSpaceRole } from "../auth";
import { toPlayerEntries } from "../shared/songs";
import { usePlayerStore } from "../player/store/playerStore";
import { ArtworkPlaceholder } from "../shared/components/ArtworkImage";
import { SongCover } from "../shared/components/SongCover";
import { formatDuration, roleLabel } from "../shared/format";
import { usePlaylistSelectionStore } from "../shared/selection";
import { filterSongs } from "../shared/songFilter";
import { usePlaylistDetail, useRemoveFromPlaylist, useReorderPlaylist } from "./myMusicQueries";
import { canDragSongs, isNumericId, numericSongIds, reorderSongs, viewerNotice } from "./myMusicRules";
import "./myMusic.css";

function HeroCover({ url, name }: { url: string; name: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  return (
    <span className="playlist-detail-cover">
      {url && failed !== url ? (
        <img src={url} alt="" onError={() => setFailed(url)} />
      ) : url ? null : (
        <ArtworkPlaceholder kind="album" text={name} />
      )}
    </span>
  );
}

export function PlaylistDetailPage() {
  const playlistId = usePlaylistSelectionStore((s) => s.playlistId);
  const spaceId = useCurrentSpaceId();
  const role = useSpaceRole();
  const [filter, setFilter] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [dragged, setDragged] = useState("");
  const [over, setOver] = useState("");
  const [saving, setSaving] = useState(false);

  const detail = usePlaylistDetail(spaceId, playlistId);
  const remove = useRemoveFromPlaylist();
  const reorder = useReorderPlaylist(spaceId);
  const allSongs = useMemo(() => detail.data?.songs ?? [], [detail.data]);
  const shown = useMemo(() => filterSongs(allSongs, filter), [allSongs, filter]);

  if (playlistId === null) {
    return (
      <section className="playlist-detail-page">
        <div className="empty-panel">没有找到要展示的歌单，请从“我的音乐”重新进入。</div>
      </section>
    );
  }

  const clearTexts = () => {
    setError("");
    setSuccess("");
  };
  const dragAllowed = canDragSongs(filter, allSongs.length, saving);
  const play = (index: number) => usePlayerStore.getState().setQueueAndPlay(toPlayerEntries(shown), index);
  const endDrag = () => {
    setDragged("");
    setOver("");
  };

  const removeSong = async (song: Song) => {
    if (!isNumericId(song.id)) return;
    clearTexts();
    try {
      await remove.mutateAsync({ playlistId, songId: song.id });
      setSuccess(`已从歌单移除「${song.title ?? ""}」。`);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const drop = async (event: DragEvent, target: Song) => {
    event.preventDefault();
    const source = dragged || event.dataTransfer.getData("text/plain");
    const next = dragAllowed && detail.data ? reorderSongs(allSongs, source, String(target.id)) : null;
    if (!next || !detail.data) {
      endDrag();
      return;
    }
    clearTexts();
    setSaving(true);
    try {
      await reorder.mutateAsync({ playlist: { ...detail.data, songs: next }, songIds: numericSongIds(next) });
      setSuccess("歌单顺序已更新。");
    } catch (failure) {
      setError(formatErrorMessage(failure));
    } finally {
      setSaving(false);
      endDrag();
    }
  };

  let body;
  if (detail.isError) body = <div className="error-panel">{formatErrorMessage(detail.error)}</div>;
  else if (detail.isPending) body = <div className="loading-panel">加载中...</div>;
  else if (!detail.data) body = <div className="empty-panel">没有找到歌单详情。</div>;
  else {
    const playlist = detail.data;
    body = (
      <>
        <header className="playlist-detail-hero">
          <HeroCover url={playlist.fullCoverUrl || playlist.coverUrl || ""} name={playlist.name} />
          <div className="playlist-detail-copy">
            <h1>{playlist.name}</h1>
            <p>{playlist.description || "还没有描述"}</p>
          </div>
          <span className="playlist-count-badge">{allSongs.length} 首歌</span>
        </header>
        <div className="playlist-detail-toolbar">
          <button
            type="button"
            className="ghost-button"
            disabled={detail.isFetching}
            onClick={() => {
              clearTexts();
              void detail.refetch();
            }}
          >
            <RefreshCw size={15} />
            {detail.isFetching ? "刷新中" : "刷新"}
          </button>
          <button type="button" className="ghost-button" disabled={shown.length === 0} onClick={() => play(0)}>
            <Play size={15} />
            播放全部
          </button>
          {saving && <span className="playlist-saving">保存排序中...</span>}
          <label className="local-search-box catalogue-search-box">
            <Search size={15} />
            <input value={filter} placeholder="搜索歌单里的歌曲、歌手或专辑" onChange={(event) => setFilter(event.target.value)} />
          </label>
        </div>
        {shown.length === 0 ? (
          <div className="empty-panel">{allSongs.length > 0 ? "没有匹配的歌曲。" : "这个歌单还没有歌曲。"}</div>
        ) : (
          <div className="song-table playlist-song-table" role="table">
            <div className="song-row catalogue-song-row playlist-song-row table-head" role="row">
              <span />
              <span>封面</span>
              <span>歌曲</span>
              <span>歌手</span>
              <span>专辑</span>
              <span>时长</span>
              <span />
            </div>
            {shown.map((song, index) => {
              const id = String(song.id);
              return (
                <div
                  key={id}
                  role="row"
                  data-song-id={id}
                  className={`song-row catalogue-song-row playlist-song-row my-song-row${dragged === id ? " dragging" : ""}${over === id ? " drag-over" : ""}`}
                  title="双击播放"
                  onDoubleClick={() => play(index)}
                  onDragOver={(event) => {
                    if (!dragAllowed || !dragged || dragged === id) return;
                    event.preventDefault();
                    event.dataTransfer.dropEffect = "move";
                    if (over !== id) setOver(id);
                  }}
                  onDragLeave={() => {
                    if (over === id) setOver("");
                  }}
                  onDrop={(event) => void drop(event, song)}
                >
                  <button
                    type="button"
                    className="row-icon-button drag-handle"
                    title={filter.trim() ? "搜索结果中暂不支持拖拽排序" : "拖拽调整顺序"}
                    aria-label="拖拽调整顺序"
                    draggable={dragAllowed}
                    onDragStart={(event) => {
                      if (!dragAllowed) {
                        event.preventDefault();
                        return;
                      }
                      event.dataTransfer.setData("text/plain", id);
                      event.dataTransfer.effectAllowed = "move";
                      setDragged(id);
                    }}
                    onDragEnd={endDrag}
                  >
                    <GripVertical size={15} />
                  </button>
                  <SongCover song={song} />
                  <strong className="cell-ellipsis">{song.title}</strong>
                  <span className="cell-ellipsis">{song.singerName || "-"}</span>
                  <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
                  <span>{formatDuration(song.duration)}</span>
                  {isNumericId(song.id) ? (
                    <button
                      type="button"
                      className="row-icon-button"
                      title="从歌单移除"
                      aria-label="从歌单移除"
                      onDoubleClick={(e) => e.stopPropagation()}
                      onClick={() => void removeSong(song)}
                    >
                      <Trash2 size={15} />
                    </button>
                  ) : (
                    <span />
                  )}
                </div>
              );
            })}
          </div>
        )}
      </>
    );
  }

  return (
    <section className="playlist-detail-page">
      {error && <div className="error-panel">{error}</div>}
      {success && <div className="success-panel">{success}</div>}
      {role === "VIEWER" && <div className="info-panel">{viewerNotice(roleLabel(role), "playlist")}</div>}
      {body}
    </section>
  );
}
