// The plain song table of the catalogue pages (search results, singer and album detail): cover,
// title, singer, album and length; a double click plays from that row.
import type { Song } from "../../api";
import { formatDuration } from "../format";
import { useProgressiveCount } from "../useProgressiveCount";
import { SongCover } from "./SongCover";

export interface CatalogueSongTableProps {
  songs: Song[];
  onPlay: (index: number) => void;
  /** Names the table's and rows' own classes: "{variant}-song-table", "{variant}-song-row". */
  variant: string;
  emptyText: string;
  /** A further class of the song rows. */
  rowClassName?: string;
  /** Long lists go on screen a batch at a time. */
  progressive?: boolean;
}

export function CatalogueSongTable({ songs, onPlay, variant, emptyText, rowClassName, progressive = false }: CatalogueSongTableProps) {
  const batched = useProgressiveCount(songs.length);
  const shown = progressive ? batched : songs.length;
  if (songs.length === 0) return <div className="empty-panel local-empty">{emptyText}</div>;
  const rowClass = `song-row catalogue-song-row ${variant}-song-row`;
  return (
    <div className={`song-table ${variant}-song-table`} role="table">
      <div className={`${rowClass} table-head`} role="row">
        <span>封面</span>
        <span>歌曲</span>
        <span>歌手</span>
        <span>专辑</span>
        <span>时长</span>
      </div>
      {songs.slice(0, shown).map((song, index) => (
        <div
          key={`${song.id}-${index}`}
          role="row"
          className={`${rowClass}${rowClassName ? ` ${rowClassName}` : ""} dblclick-play-row`}
          title="双击播放"
          onDoubleClick={() => onPlay(index)}
        >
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
