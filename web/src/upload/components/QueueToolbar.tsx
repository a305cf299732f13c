import { MoreHorizontal, Pause, Play, Square, Upload } from "lucide-react";
import { useRef, useState } from "react";
import { useOutsidePress } from "../../shared/useOutsidePress";
import type { UploadQueueFilter } from "../uploadEntryRules";
import {
  applyBatchEdit,
  applyTool,
  clearCompleted,
  clearFailed,
  removeSelected,
  retryAllFailed,
  setBatchText,
  setFilter,
} from "../uploadEdits";
import { cancelUpload, pauseUpload, runUpload } from "../uploadSpace";
import { useUploadState, useUploadStore } from "../uploadContext";
import { UploadSuggestField } from "./UploadSuggestField";
import { useMenuPlacement } from "./popoverPlacement";

const MORE_FILTERS: [UploadQueueFilter, string][] = [
  ["create", "新建"],
  ["reuse", "复用"],
  ["conflict", "冲突"],
  ["skipped", "已跳过"],
];

export function QueueFilterBar({ filter, count }: { filter: UploadQueueFilter; count: number }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useOutsidePress(open, [box], () => setOpen(false));
  const upload = useUploadState();
  const more = MORE_FILTERS.some(([value]) => value === filter);
  const button = (value: UploadQueueFilter, label: string) => (
    <button
      type="button"
      className={filter === value ? "active" : ""}
      aria-pressed={filter === value}
      onClick={() => setFilter(upload, value)}
    >
      {label}
    </button>
  );
  return (
    <div className="queue-filter-bar">
      {button("all", "全部")}
      {button("pending", "待处理")}
      {button("failed", "失败")}
      <div className="upload-menu-box" ref={box}>
        <button type="button" className={more ? "active" : ""} aria-expanded={open} onClick={() => setOpen(!open)}>
          更多筛选
        </button>
        {open && (
          <div className="upload-menu" role="menu">
            {MORE_FILTERS.map(([value, label]) => (
              <button
                type="button"
                role="menuitem"
                key={value}
                className={filter === value ? "active" : ""}
                onClick={() => {
                  setFilter(upload, value);
                  setOpen(false);
                }}
              >
                {label}
              </button>
            ))}
          </div>
        )}
      </div>
      <span className="queue-filter-count">{count} 项</span>
    </div>
  );
}

export function QueueBatchEditor({ singerOptions, albumOptions }: { singerOptions: readonly string[]; albumOptions: readonly string[] }) {
  const upload = useUploadState();
  const size = useUploadStore((s) => s.selection.size);
  const batchSinger = useUploadStore((s) => s.batchSinger);
  const batchAlbum = useUploadStore((s) => s.batchAlbum);
  if (size === 0) return null;
  return (
    <div className="queue-batch-editor">
      <span>已选 {size} 项</span>
      <UploadSuggestField
        value={batchSinger}
        options={singerOptions}
        placeholder="批量设置歌手"
        onChange={(v) => setBatchText(upload, "batchSinger", v)}
      />
      <UploadSuggestField
        value={batchAlbum}
        options={albumOptions}
        placeholder="批量设置专辑"
        onChange={(v) => setBatchText(upload, "batchAlbum", v)}
      />
      <button
        type="button"
        className="ghost-button"
        disabled={!batchSinger.trim() && !batchAlbum.trim()}
        onClick={() => applyBatchEdit(upload)}
      >
        应用修改
      </button>
    </div>
  );
}

function RunControls({ pending }: { pending: number }) {
  const upload = useUploadState();
  const running = useUploadStore((s) => s.running);
  const checking = useUploadStore((s) => s.checking);
  const paused = useUploadStore((s) => s.paused);
  const pauseRequested = useUploadStore((s) => s.pauseRequested);
  if (running) {
    return (
      <>
        <button type="button" className="ghost-button" disabled={pauseRequested} onClick={() => pauseUpload(upload)}>
          <Pause size={15} />
          暂停
        </button>
        <button type="button" className="ghost-button" onClick={() => cancelUpload(upload)}>
          <Square size={15} />
          取消
        </button>
      </>
    );
  }
  return (
    <button type="button" className="primary-button" disabled={checking || pending === 0} onClick={() => void runUpload(upload)}>
      {checking ? null : paused ? <Play size={15} /> : <Upload size={15} />}
      {checking ? "检查中..." : paused ? "继续上传" : "上传入库"}
    </button>
  );
}

export function QueueBulkBar({
  pending,
  conflicts,
  failed,
  onClearQueue,
}: {
  pending: number;
  conflicts: number;
  failed: number;
  onClearQueue: () => void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useOutsidePress(open, [box], () => setOpen(false));
  const placement = useMenuPlacement(open);
  const upload = useUploadState();
  const selected = useUploadStore((s) => s.selection.size);
  const completed = useUploadStore((s) => s.completed.length);
  const closing = (action: () => void) => () => {
    action();
    setOpen(false);
  };
  return (
    <div className="queue-bulk-bar">
      <RunControls pending={pending} />
      <div className="upload-menu-box" ref={box}>
        <button
          type="button"
          className="ghost-button"
          aria-expanded={open}
          ref={placement.refs.setReference}
          onClick={() => setOpen(!open)}
        >
          <MoreHorizontal size={15} />
          更多操作
        </button>
        {open && (
          <div className="upload-menu" role="menu" ref={placement.refs.setFloating} style={placement.floatingStyles}>
            <button type="button" role="menuitem" onClick={() => applyTool(upload, "ignoreExisting")}>
              忽略已存在
            </button>
            <button type="button" role="menuitem" disabled={conflicts === 0} onClick={() => applyTool(upload, "skipConflicts")}>
              跳过冲突项
            </button>
            <button type="button" role="menuitem" onClick={() => applyTool(upload, "onlyNew")}>
              只导入新内容
            </button>
            <button type="button" role="menuitem" disabled={selected === 0} onClick={() => applyTool(upload, "skipSelected")}>
              跳过所选
            </button>
            <button type="button" role="menuitem" disabled={selected === 0} onClick={() => removeSelected(upload)}>
              移除所选
            </button>
            <button type="button" role="menuitem" disabled={failed === 0} onClick={closing(() => retryAllFailed(upload))}>
              重试所有失败项
            </button>
            <button type="button" role="menuitem" disabled={completed === 0} onClick={closing(() => clearCompleted(upload))}>
              清空完成记录
            </button>
            <button type="button" role="menuitem" disabled={failed === 0} onClick={closing(() => clearFailed(upload))}>
              清空失败项
            </button>
            <button type="button" role="menuitem" className="danger" onClick={closing(onClearQueue)}>
              清空整个队列
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
