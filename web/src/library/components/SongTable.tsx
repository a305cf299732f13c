import { Download, Heart, Pause, Play } from "lucide-react";
import { memo, useRef, type MouseEvent as ReactMouseEvent } from "react";
import { SongApi, type Song } from "../../api";
import { TableHead } from "../../shared/components/TableHead";
import { formatDuration } from "../../shared/format";
import { useFixedRows } from "../../shared/useFixedRows";
import { AuthArtwork } from "../AuthArtwork";

export interface SongTableProps {
  songs: Song[];
  favoriteIds: Set<number>;
  /** Whether a row is the song the player has now. */
  isCurrent: (song: Song) => boolean;
  playing: boolean;
  onPlay: (index: number) => void;
  onTogglePlaying: () => void;
  onFavorite: (song: Song) => void;
  onDownload: (song: Song) => void;
  onMenu: (event: ReactMouseEvent, song: Song, index: number) => void;
}

/** The height of a body row of the song table (`.song-table-body .cloud-song-row` in library.css). */
const ROW_HEIGHT = 48;

interface SongRowProps {
  song: Song;
  index: number;
  /** Where the row sits in the scrolled list, in pixels. */
  start: number;
  current: boolean;
  marked: boolean;
  pauses: boolean;
  onPlay: (index: number) => void;
  onTogglePlaying: () => void;
  onFavorite: (song: Song) => void;
  onDownload: (song: Song) => void;
  onMenu: (event: ReactMouseEvent, song: Song, index: number) => void;
}

/** One row of the song table; it re-renders only when its own song, place or marks change. */
const SongRow = memo(function SongRow({
  song,
  index,
  start,
  current,
  marked,
  pauses,
  onPlay,
  onTogglePlaying,
  onFavorite,
  onDownload,
  onMenu,
}: SongRowProps) {
  return (
    <div
      role="row"
      className="song-row cloud-song-row dblclick-play-row"
      title="双击播放，右键打开更多操作"
      style={{ transform: `translateY(${start}px)` }}
      onDoubleClick={() => onPlay(index)}
      onContextMenu={(event) => onMenu(event, song, index)}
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
        <RowButton label={pauses ? "暂停" : "播放"} onPress={() => (current ? onTogglePlaying() : onPlay(index))}>
          {pauses ? <Pause size={15} /> : <Play size={15} />}
        </RowButton>
        <RowButton
          label={marked ? "取消收藏" : "收藏"}
          className={`favorite-inline${marked ? " active" : ""}`}
          onPress={() => onFavorite(song)}
        >
          <Heart size={15} fill="currentColor" />
        </RowButton>
        <RowButton label="下载" onPress={() => onDownload(song)}>
          <Download size={15} />
        </RowButton>
      </span>
    </div>
  );
});

export function SongTable({
  songs,
  favoriteIds,
  isCurrent,
  playing,
  onPlay,
  onTogglePlaying,
  onFavorite,
  onDownload,
  onMenu,
}: SongTableProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const list = useFixedRows(songs.length, ROW_HEIGHT, (index) => songs[index].id, scroller);
  if (songs.length === 0) return <div className="empty-panel">当前空间还没有歌曲。</div>;
  return (
    <div className="song-table" role="table">
      <TableHead className="song-row cloud-song-row table-head" columns={["歌曲", "歌手", "专辑", "时长", "操作"]} />
      <div className="song-table-body" role="rowgroup" ref={scroller}>
        <div style={{ height: list.getTotalSize(), position: "relative" }}>
          {list.getVirtualItems().map((item) => {
            const song = songs[item.index];
            const current = isCurrent(song);
            return (
              <SongRow
                key={item.key}
                song={song}
                index={item.index}
                start={item.start}
                current={current}
                marked={favoriteIds.has(Number(song.id))}
                pauses={current && playing}
                onPlay={onPlay}
                onTogglePlaying={onTogglePlaying}
                onFavorite={onFavorite}
                onDownload={onDownload}
                onMenu={onMenu}
              />
            );
          })}
        </div>
      </div>
    </div>
  );
}

function RowButton({
  label,
  className,
  onPress,
  children,
}: {
  label: string;
  className?: string;
  onPress: () => void;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      className={`row-icon-button${className ? ` ${className}` : ""}`}
      title={label}
      aria-label={label}
      onClick={(event) => {
        event.stopPropagation();
        onPress();
      }}
    >
      {children}
    </button>
  );
}
