import type { Song } from "../../api";
import { SongCover } from "../../shared/components/SongCover";
import { formatDuration } from "../../shared/format";
import { useProgressiveCount } from "../../shared/useProgressiveCount";

export function SearchSongTable({ songs, onPlay }: { songs: Song[]; onPlay: (index: number) => void }) {
  const shown = useProgressiveCount(songs.length);
  if (songs.length === 0) return <div className="empty-panel local-empty">没有匹配的歌曲。</div>;
  return (
    <div className="song-table search-song-table" role="table">
      <div className="song-row catalogue-song-row search-song-row table-head" role="row">
        <span>封面</span>
        <span>歌曲</span>
        <span>歌手</span>
        <span>专辑</span>
        <span>时长</span>
      </div>
      {songs.slice(0, shown).map((song, index) => (
        <div key={`${song.id}-${index}`} role="row" className="song-row catalogue-song-row search-song-row dblclick-play-row" title="双击播放" onDoubleClick={() => onPlay(index)}>
          <SongCover song={song} />
          <strong className="cell-ellipsis">{song.title}</strong>
          <span className="cell-ellipsis">{song.singerName || "-"}</span>
          <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
          <span>{formatDuration(song.duration)}</span>
        </div>
      ))}
    </div>
  );
}
