// The plain song table of the catalogue pages (search results, singer and album detail): cover,
// title, singer, album and length; a double click plays from that row.
import { memo, useRef } from "react";
import type { Song } from "../../api";
import { formatDuration } from "../format";
import { useFixedRows } from "../useFixedRows";
import { SongCover } from "./SongCover";
import { TableHead } from "./TableHead";

const HEAD_COLUMNS = ["封面", "歌曲", "歌手", "专辑", "时长"] as const;

export interface CatalogueSongTableProps {
  songs: Song[];
  onPlay: (index: number) => void;
  /** Names the table's and rows' own classes: "{variant}-song-table", "{variant}-song-row". */
  variant: string;
  emptyText: string;
  /** A further class of the song rows. */
  rowClassName?: string;
  /** Long lists: only the rows in view are on screen, inside the table's own scrolling box. */
  virtual?: boolean;
}

/** The height of a body row (`.catalogue-song-table-body .catalogue-song-row` in cataloguePages.css). */
const ROW_HEIGHT = 48;

interface RowProps {
  song: Song;
  index: number;
  className: string;
  /** Where the row sits in a virtual list, in pixels; undefined in a plain one. */
  start?: number;
  onPlay: (index: number) => void;
}

/** One song row; it re-renders only when its own song, place or handler changes. */
const CatalogueSongRow = memo(function CatalogueSongRow({ song, index, className, start, onPlay }: RowProps) {
  return (
    <div
      role="row"
      className={className}
      style={start === undefined ? undefined : { transform: `translateY(${start}px)` }}
      title="双击播放"
      onDoubleClick={() => onPlay(index)}
    >
      <SongCover song={song} />
      <strong className="cell-ellipsis">{song.title}</strong>
      <span className="cell-ellipsis">{song.singerName || "-"}</span>
      <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
      <span>{formatDuration(song.duration)}</span>
    </div>
  );
});

export function CatalogueSongTable({ songs, onPlay, variant, emptyText, rowClassName, virtual = false }: CatalogueSongTableProps) {
  // The rows keep one handler for the table's life, so a page that passes a new one each render
  // does not re-render every row.
  const latestPlay = useRef(onPlay);
  latestPlay.current = onPlay;
  const play = useRef((index: number) => latestPlay.current(index)).current;
  const scroller = useRef<HTMLDivElement>(null);
  const list = useFixedRows(virtual ? songs.length : 0, ROW_HEIGHT, (index) => `${songs[index]?.id}-${index}`, scroller);
  if (songs.length === 0) return <div className="empty-panel local-empty">{emptyText}</div>;
  const rowClass = `song-row catalogue-song-row ${variant}-song-row`;
  const bodyRowClass = `${rowClass}${rowClassName ? ` ${rowClassName}` : ""} dblclick-play-row`;
  return (
    <div className={`song-table ${variant}-song-table`} role="table">
      <TableHead className={`${rowClass} table-head`} columns={HEAD_COLUMNS} />
      {virtual ? (
        <div className="catalogue-song-table-body" role="rowgroup" ref={scroller}>
          <div style={{ height: list.getTotalSize(), position: "relative" }}>
            {list.getVirtualItems().map((item) => (
              <CatalogueSongRow
                key={item.key}
                song={songs[item.index]!}
                index={item.index}
                className={bodyRowClass}
                start={item.start}
                onPlay={play}
              />
            ))}
          </div>
        </div>
      ) : (
        songs.map((song, index) => (
          <CatalogueSongRow key={`${song.id}-${index}`} song={song} index={index} className={bodyRowClass} onPlay={play} />
        ))
      )}
    </div>
  );
}
