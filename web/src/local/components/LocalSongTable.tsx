import { memo } from "react";
import type { PlayableSong } from "../../player/store/songs";
import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { TableHead } from "../../shared/components/TableHead";
import { formatDuration } from "../../shared/format";
import { formatFileSize, type LocalSong } from "../localSong";

function LocalCover({ song }: { song: LocalSong }) {
  return (
    <span className="local-cover">
      <ArtworkImage src={song.coverUrl || song.fullCoverUrl || ""} kind="song" text={String(song.title ?? "")} />
    </span>
  );
}

/**
 * One row of the local table. Rows re-render only when their own song, place or mark changes, so a
 * background pass that changes a few songs of a long list does not rebuild every row.
 */
const LocalRow = memo(function LocalRow({
  song,
  index,
  active,
  onPlay,
}: {
  song: LocalSong;
  index: number;
  active: boolean;
  onPlay: (index: number) => void;
}) {
  return (
    <div
      role="row"
      className={`local-row${active ? " active" : ""}`}
      title={`${song.localPath || song.title}\n双击播放`}
      onDoubleClick={() => onPlay(index)}
    >
      <span className="local-title-cell">
        <LocalCover song={song} />
        <span className="local-title-text">
          <strong>{String(song.title ?? "")}</strong>
          <span>{song.singerName || "未知歌手"}</span>
        </span>
      </span>
      <span className="local-ellipsis">{String(song.albumTitle || song.albumName || "本地音乐")}</span>
      <span>{formatDuration(song.duration)}</span>
      <span>{formatFileSize(song.fileSize)}</span>
    </div>
  );
});

export interface LocalSongTableProps {
  /** Whether the library has any song at all. */
  empty: boolean;
  rows: LocalSong[];
  /** Whether the search keeps any song of the list on show. */
  anyShown: boolean;
  /** Whether the table has caught up with the list and the search. */
  settled: boolean;
  currentSong: PlayableSong | null;
  onPlay: (index: number) => void;
}

export function LocalSongTable({ empty, rows, anyShown, settled, currentSong, onPlay }: LocalSongTableProps) {
  let body;
  if (empty) body = <div className="empty-panel">暂无本地音乐，请先选择音乐文件夹。</div>;
  else if (!anyShown) body = settled ? <div className="empty-panel">没有匹配的本地音乐。</div> : null;
  else {
    body = rows.map((song, index) => (
      <LocalRow
        key={String(song.localPath ?? song.id)}
        song={song}
        index={index}
        active={currentSong?.sourceType === "local" && currentSong.id === song.id}
        onPlay={onPlay}
      />
    ));
  }
  return (
    <div className="local-table" role="table">
      <TableHead className="local-row table-head" columns={["歌曲", "专辑", "时长", "大小"]} />
      {body}
    </div>
  );
}
