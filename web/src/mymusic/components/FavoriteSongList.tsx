import { Heart } from "lucide-react";
import type { Song } from "../../api";
import { toPlayerEntries } from "../../shared/songs";
import { usePlayerStore } from "../../player/store/playerStore";
import { SongCover } from "../../shared/components/SongCover";
import { formatDuration } from "../../shared/format";
import { isNumericId } from "../myMusicRules";

export function FavoriteSongList({ songs, onUnfavorite }: { songs: Song[]; onUnfavorite: (song: Song) => void }) {
  if (songs.length === 0) return <div className="empty-panel">当前空间还没有收藏歌曲。</div>;
  return (
    <div className="song-table" role="table">
      <div className="song-row catalogue-song-row my-song-row table-head" role="row">
        <span>封面</span>
        <span>歌曲</span>
        <span>歌手</span>
        <span>专辑</span>
        <span>时长</span>
        <span />
      </div>
      {songs.map((song, index) => (
        <div
          key={`${song.id}-${index}`}
          role="row"
          className="song-row catalogue-song-row my-song-row"
          title="双击播放"
          onDoubleClick={() => usePlayerStore.getState().setQueueAndPlay(toPlayerEntries(songs), index)}
        >
          <SongCover song={song} />
          <strong className="cell-ellipsis">{song.title}</strong>
          <span className="cell-ellipsis">{song.singerName || "-"}</span>
          <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
          <span>{formatDuration(song.duration)}</span>
          {isNumericId(song.id) ? (
            <button
              type="button"
              className="row-icon-button favorite-inline active"
              title="取消收藏"
              aria-label="取消收藏"
              onDoubleClick={(e) => e.stopPropagation()}
              onClick={() => onUnfavorite(song)}
            >
              <Heart size={15} fill="currentColor" />
            </button>
          ) : (
            <span />
          )}
        </div>
      ))}
    </div>
  );
}
