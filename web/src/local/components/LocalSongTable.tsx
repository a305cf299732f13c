import { memo, useRef } from "react";
import type { PlayableSong } from "../../shared/songs";
import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { TableHead } from "../../shared/components/TableHead";
import { formatDuration } from "../../shared/format";
import { useFixedRows } from "../../shared/useFixedRows";
import { formatMegabytes } from "../../shared/localFile";
import { localTableHeight } from "../localRules";
import { useRowsInSteps } from "../useRowsInSteps";
import { timeScanWork } from "../../shared/scanProfile";
import type { LocalSong } from "../localSong";

/** The height of a body row of the local table (`.local-table-body .local-row` in localDownloads.css). */
const ROW_HEIGHT = 52;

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
  start,
  active,
  onPlay,
}: {
  song: LocalSong;
  index: number;
  /** Where the row sits in the scrolled list, in pixels. */
  start: number;
  active: boolean;
  onPlay: (index: number) => void;
}) {
  return (
    <div
      role="row"
      className={`local-row${active ? " active" : ""}`}
      title={`${song.localPath || song.title}\n双击播放`}
      style={{ transform: `translateY(${start}px)` }}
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
      <span>{formatMegabytes(song.fileSize)}</span>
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
  const scroller = useRef<HTMLDivElement>(null);
  const list = useFixedRows(
    rows.length,
    ROW_HEIGHT,
    (index) => String(rows[index].localPath ?? rows[index].id),
    scroller,
    localTableHeight(window.innerHeight),
  );
  const items = list.getVirtualItems();
  // A table shown anew puts its rows on screen a few per frame, from the top.
  const limit = useRowsInSteps(!empty && anyShown, items.length, (list.scrollOffset ?? 0) > 0);
  let body;
  if (empty) body = <div className="empty-panel">暂无本地音乐，请先选择音乐文件夹。</div>;
  else if (!anyShown) body = settled ? <div className="empty-panel">没有匹配的本地音乐。</div> : null;
  else {
    body = (
      <div className="local-table-body" role="rowgroup" ref={scroller}>
        <div style={{ height: list.getTotalSize(), position: "relative" }}>
          {timeScanWork("table: the rows in view", () =>
            items.slice(0, limit).map((item) => {
              const song = rows[item.index];
              return (
                <LocalRow
                  key={item.key}
                  song={song}
                  index={item.index}
                  start={item.start}
                  active={currentSong?.sourceType === "local" && currentSong.id === song.id}
                  onPlay={onPlay}
                />
              );
            }),
          )}
        </div>
      </div>
    );
  }
  return (
    <div className="local-table" role="table">
      <TableHead className="local-row table-head" columns={["歌曲", "专辑", "时长", "大小"]} />
      {body}
    </div>
  );
}
