import { Download, FolderOpen, Trash2 } from "lucide-react";
import type { PlayableSong } from "../../shared/songs";
import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { TableHead } from "../../shared/components/TableHead";
import { useCachedMediaUrl } from "../../shared/media/useCachedMediaUrl";
import { songCoverPath } from "../../shared/playerHelpers";
import { useDownloadHistoryStore, type DownloadRecord } from "../../downloads/downloadHistoryStore";
import { formatMegabytes } from "../../shared/localFile";
import { formatDownloadedAt, formatFolder, totalSize } from "../localRules";

function DownloadCover({ record }: { record: DownloadRecord }) {
  const cached = useCachedMediaUrl(songCoverPath({ id: record.songId, sourceType: "cloud" }));
  return (
    <span className="local-cover">
      <ArtworkImage src={cached || record.fullCoverUrl || record.coverUrl || ""} kind="song" text={record.title} />
    </span>
  );
}

export interface DownloadHistoryViewProps {
  records: DownloadRecord[];
  currentSong: PlayableSong | null;
  onPlay: (index: number) => void;
  onOpenFolder: (record: DownloadRecord) => void;
}

/** The songs downloaded from the cloud: play them, open their folder, drop their records. */
export function DownloadHistoryView({ records, currentSong, onPlay, onOpenFolder }: DownloadHistoryViewProps) {
  return (
    <>
      <div className="local-summary">
        <span>最近下载 {records.length} 首</span>
        <span>总大小 {totalSize(records)}</span>
      </div>
      <div className="local-actions">
        <button type="button" className="primary-button" disabled={records.length === 0} onClick={() => onPlay(0)}>
          播放全部
        </button>
        <button
          type="button"
          className="ghost-button local-clear"
          disabled={records.length === 0}
          onClick={() => useDownloadHistoryStore.getState().clearRecords()}
        >
          清空记录
        </button>
      </div>
      {records.length === 0 ? (
        <div className="download-empty">
          <Download size={28} />
          <strong>下载音乐</strong>
          <span>在沉浸页点击“下载”并保存到本地后，会在这里显示最近下载记录。</span>
        </div>
      ) : (
        <div className="download-table" role="table">
          <TableHead className="download-row table-head" columns={["歌曲", "保存位置", "大小", "下载时间", ""]} />
          {records.map((record, index) => (
            <div
              key={record.id}
              role="row"
              className={`download-row${currentSong?.id === record.filePath ? " active" : ""}`}
              title={`${record.filePath}\n双击播放`}
              onDoubleClick={() => onPlay(index)}
            >
              <span className="local-title-cell">
                <DownloadCover record={record} />
                <span className="local-title-text">
                  <strong>{record.title}</strong>
                  <span>
                    {record.singerName || "未知歌手"}
                    {record.albumTitle ? ` · ${record.albumTitle}` : ""}
                  </span>
                </span>
              </span>
              <span className="local-ellipsis">{formatFolder(record.filePath)}</span>
              <span>{formatMegabytes(record.fileSize)}</span>
              <span>{formatDownloadedAt(record.downloadedAt)}</span>
              <span className="download-actions" onDoubleClick={(event) => event.stopPropagation()}>
                <button
                  type="button"
                  className="row-icon-button"
                  title="打开所在目录"
                  aria-label="打开所在目录"
                  onClick={(event) => {
                    event.stopPropagation();
                    onOpenFolder(record);
                  }}
                >
                  <FolderOpen size={15} />
                </button>
                <button
                  type="button"
                  className="row-icon-button danger-inline"
                  title="移除记录"
                  aria-label="移除记录"
                  onClick={(event) => {
                    event.stopPropagation();
                    useDownloadHistoryStore.getState().removeRecord(record.id);
                  }}
                >
                  <Trash2 size={15} />
                </button>
              </span>
            </div>
          ))}
        </div>
      )}
    </>
  );
}
