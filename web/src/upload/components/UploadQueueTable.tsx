import { useVirtualizer } from "@tanstack/react-virtual";
import { CopyPlus, FileAudio, FileText, RotateCcw, Trash2 } from "lucide-react";
import { memo, useRef } from "react";
import { formatDuration } from "../../shared/format";
import { formatFileSize, pathFileName } from "../../shared/localFile";
import type { UploadQueueItem } from "../uploadEntryRules";
import { canKeepDuplicate } from "../uploadMatchRules";
import { uploadActionLabel, uploadStatusLabel } from "../uploadTextRules";
import { editUploadItem, keepDuplicate, removeItemById, retryItem, toggleAllVisible, toggleSelected } from "../uploadEdits";
import { mountLyric } from "../uploadIntake";
import { useUploadState } from "../uploadContext";
import { UploadSuggestField } from "./UploadSuggestField";

const ESTIMATED_ROW = 76;

const QueueRow = memo(function QueueRow({
  item,
  selected,
  singerOptions,
  albumOptions,
}: {
  item: UploadQueueItem;
  selected: boolean;
  singerOptions: readonly string[];
  albumOptions: readonly string[];
}) {
  const upload = useUploadState();
  const statusClass = item.status === "ready" || item.status === "uploaded" ? "ready" : "review";
  return (
    <div className="upload-row-block" data-entry-id={item.id}>
      <div className="upload-row">
        <input type="checkbox" title="选择项目" aria-label="选择项目" checked={selected} onChange={() => toggleSelected(upload, item.id)} />
        <div className="upload-file-cell" title={item.filePath}>
          <FileAudio size={16} />
          <div>
            <strong>{item.fileName}</strong>
            <span>
              {formatFileSize(item.fileSize)} / {item.fileFormat || pathFileName(item.filePath)}
            </span>
          </div>
        </div>
        <label className="upload-field">
          <span>时长</span>
          <input readOnly value={item.duration ? formatDuration(item.duration) : "--"} aria-label="时长" />
        </label>
        <label className="upload-field">
          <span>歌曲名</span>
          <input
            value={item.title}
            aria-label="歌曲名"
            onChange={(event) => editUploadItem(upload, item.id, "title", event.target.value)}
          />
        </label>
        <div className="upload-field">
          <UploadSuggestField
            label="歌手"
            value={item.singer}
            options={singerOptions}
            onChange={(value) => editUploadItem(upload, item.id, "singer", value)}
          />
        </div>
        <div className="upload-field">
          <UploadSuggestField
            label="专辑"
            value={item.album}
            options={albumOptions}
            placeholder="可选"
            onChange={(value) => editUploadItem(upload, item.id, "album", value)}
          />
        </div>
        <div className="upload-lyric-cell">
          <span title={item.lyricPath || undefined}>{item.lyricPath ? pathFileName(item.lyricPath) : "未选择"}</span>
          <button type="button" className="row-icon-button" aria-label="选择歌词" onClick={() => void mountLyric(upload, item.id)}>
            <FileText size={14} />
          </button>
        </div>
        <span className={`status-pill action-${item.action}`}>{uploadActionLabel(item.action)}</span>
        <span className={`status-pill ${statusClass}`}>{uploadStatusLabel(item)}</span>
        <div className="upload-row-actions">
          {canKeepDuplicate(item) && (
            <button
              type="button"
              className="row-icon-button"
              aria-label="仍然导入同名歌曲"
              title="仍然导入"
              onClick={() => keepDuplicate(upload, item.id)}
            >
              <CopyPlus size={14} />
            </button>
          )}
          {item.status === "failed" && (
            <button
              type="button"
              className="row-icon-button"
              aria-label="重试该项目"
              title="重试该项目"
              onClick={() => retryItem(upload, item.id)}
            >
              <RotateCcw size={14} />
            </button>
          )}
          <button type="button" className="row-icon-button" aria-label="移出队列" onClick={() => removeItemById(upload, item.id)}>
            <Trash2 size={14} />
          </button>
        </div>
      </div>
      {item.actionReason && <p className="queue-action-note">{item.actionReason}</p>}
      {item.precheck && (
        <div className={`precheck-panel ${item.precheck.allowed ? "allowed" : "blocked"}`}>
          <strong>{item.precheck.allowed ? "可上传" : "暂不可上传"}</strong>
          {item.precheck.message && <span>{item.precheck.message}</span>}
          <span>
            当前空间已用 {item.precheck.storageUsedFormatted ?? "-"} / {item.precheck.storageLimitFormatted ?? "-"}，剩余{" "}
            {item.precheck.remainingFormatted ?? "-"}
          </span>
        </div>
      )}
      {item.uploadError && <div className="precheck-panel blocked upload-error">{item.uploadError}</div>}
    </div>
  );
});

export function UploadQueueTable({
  visible,
  selection,
  singerOptions,
  albumOptions,
}: {
  visible: readonly UploadQueueItem[];
  selection: ReadonlySet<string>;
  singerOptions: readonly string[];
  albumOptions: readonly string[];
}) {
  const upload = useUploadState();
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: visible.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ESTIMATED_ROW,
    getItemKey: (index) => visible[index].id,
    overscan: 6,
    // Before the first layout (and where nothing is laid out) a window's worth of rows is shown.
    initialRect: { width: 1200, height: 720 },
  });
  const allSelected = visible.length > 0 && visible.every((item) => selection.has(item.id));
  const rows = virtualizer.getVirtualItems();
  return (
    <div className="upload-table-wrap">
      <div className="upload-table" role="table" aria-label="整理队列">
        <div className="upload-row upload-head-row" role="row">
          <input
            type="checkbox"
            title="选择当前筛选结果"
            aria-label="选择当前筛选结果"
            checked={allSelected}
            onChange={() => toggleAllVisible(upload)}
          />
          <span>文件</span>
          <span>时长</span>
          <span>歌曲名</span>
          <span>歌手</span>
          <span>专辑</span>
          <span>歌词</span>
          <span>动作</span>
          <span>状态</span>
          <span>操作</span>
        </div>
        {visible.length === 0 ? (
          <p className="upload-table-empty">当前筛选下没有项目。</p>
        ) : (
          <div className="upload-table-body" ref={scroller}>
            <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
              {rows.map((row) => {
                const item = visible[row.index];
                return (
                  <div
                    key={row.key}
                    data-index={row.index}
                    ref={virtualizer.measureElement}
                    className="upload-virtual-row"
                    style={{ transform: `translateY(${row.start}px)` }}
                  >
                    <QueueRow item={item} selected={selection.has(item.id)} singerOptions={singerOptions} albumOptions={albumOptions} />
                  </div>
                );
              })}
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
