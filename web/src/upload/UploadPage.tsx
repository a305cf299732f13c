// The page "upload": pick local audio, sort the queue out and upload it into the current space.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";
import { useCurrentSpaceId, useSpaceRole } from "../auth";
import type { PageChange } from "../shared/navigation";
import { useUploadIntentStore } from "../shared/selection";
import { ClearQueueDialog } from "./components/ClearQueueDialog";
import { ImportWorkspacePanel } from "./components/ImportWorkspacePanel";
import { QueueBatchEditor, QueueBulkBar, QueueFilterBar } from "./components/QueueToolbar";
import { UploadCompletedPanel } from "./components/UploadCompletedPanel";
import { UploadHeader } from "./components/UploadHeader";
import { UploadPickArea } from "./components/UploadPickArea";
import { UploadProgressPanel } from "./components/UploadProgressPanel";
import { UploadQueueTable } from "./components/UploadQueueTable";
import { useUploadCatalogueLists } from "./uploadQueries";
import { matchesFilter, pendingCount } from "./uploadEditRules";
import { noticeIsWarning } from "./uploadTextRules";
import { clearQueue } from "./uploadEdits";
import { leaveUploadPage, openUploadSpace } from "./uploadSpace";
import { useUploadState, useUploadStore } from "./uploadContext";
import "./upload.css";
import "./upload-workspace.css";

function ReadOnlyUploadView() {
  return (
    <section className="upload-page upload-readonly">
      <header className="page-header">
        <div>
          <h1>上传与整理</h1>
          <p>当前空间是只读权限，你可以浏览和播放音乐，但不能上传、整理或修改空间内容。</p>
        </div>
      </header>
      <div className="empty-panel">如需上传歌曲，请联系空间所有者把你的角色调整为“可编辑”。</div>
    </section>
  );
}

function AlbumTargetPanel() {
  const intent = useUploadIntentStore((s) => s.intent);
  const clearIntent = useUploadIntentStore((s) => s.clearIntent);
  if (intent?.type !== "album") return null;
  return (
    <div className="upload-target-panel">
      <div>
        <strong>正在添加到专辑《{intent.albumTitle}》</strong>
        <span>{intent.singerName ? `歌手：${intent.singerName}` : "选择文件或文件夹后，会自动填入当前专辑。"}</span>
      </div>
      <button type="button" className="ghost-button" onClick={clearIntent}>
        取消目标
      </button>
    </div>
  );
}

export function UploadPage({ onPageChange }: { onPageChange: PageChange }) {
  const spaceId = useCurrentSpaceId();
  const role = useSpaceRole();
  const queryClient = useQueryClient();
  const upload = useUploadState();
  useEffect(() => {
    openUploadSpace(upload, spaceId, queryClient);
  }, [upload, spaceId, queryClient]);
  useEffect(() => () => leaveUploadPage(upload), [upload]);

  const { singerOptions, albumOptions, loading } = useUploadCatalogueLists(spaceId);
  const items = useUploadStore((s) => s.items);
  const selection = useUploadStore((s) => s.selection);
  const filter = useUploadStore((s) => s.filter);
  const notice = useUploadStore((s) => s.notice);
  const error = useUploadStore((s) => s.error);
  const progress = useUploadStore((s) => s.progress);
  const running = useUploadStore((s) => s.running);
  const paused = useUploadStore((s) => s.paused);
  const completed = useUploadStore((s) => s.completed);
  const [workspaceShown, setWorkspaceShown] = useState(false);
  const [confirmClear, setConfirmClear] = useState(false);

  const visible = useMemo(() => items.filter((item) => matchesFilter(item, filter)), [items, filter]);
  const pending = useMemo(() => pendingCount(items), [items]);
  const conflicts = useMemo(() => items.filter((item) => item.status === "conflict").length, [items]);
  const failed = useMemo(() => items.filter((item) => item.status === "failed").length, [items]);

  if (role === "VIEWER") return <ReadOnlyUploadView />;

  return (
    <section className="upload-page">
      <UploadHeader
        queued={items.length}
        pending={pending}
        completed={completed.length}
        loading={loading}
        refreshDisabled={running || spaceId <= 0}
      />
      {error && <div className="error-panel">{error}</div>}
      {notice && <div className={noticeIsWarning(notice, progress) ? "warning-panel" : "success-panel"}>{notice}</div>}
      <AlbumTargetPanel />
      <UploadPickArea workspaceShown={workspaceShown} onToggleWorkspace={() => setWorkspaceShown(!workspaceShown)} />
      {workspaceShown && <ImportWorkspacePanel />}
      {items.length > 0 ? (
        <>
          <QueueFilterBar filter={filter} count={visible.length} />
          <QueueBatchEditor singerOptions={singerOptions} albumOptions={albumOptions} />
          <QueueBulkBar pending={pending} conflicts={conflicts} failed={failed} onClearQueue={() => setConfirmClear(true)} />
          <UploadProgressPanel progress={progress} running={running} paused={paused} />
          <UploadQueueTable visible={visible} selection={selection} singerOptions={singerOptions} albumOptions={albumOptions} />
        </>
      ) : (
        <>
          <UploadProgressPanel progress={progress} running={running} paused={paused} />
          <div className="empty-panel">
            {completed.length > 0
              ? "待处理队列已清空。可以继续选择歌曲，或查看下方本次完成记录。"
              : "整理队列还是空的。先选择几首歌、一个文件夹，或者扫描资料包工作区。"}
          </div>
        </>
      )}
      <UploadCompletedPanel completed={completed} onPageChange={onPageChange} />
      {confirmClear && (
        <ClearQueueDialog
          onClose={() => setConfirmClear(false)}
          onConfirm={() => {
            clearQueue(upload);
            setConfirmClear(false);
          }}
        />
      )}
    </section>
  );
}
