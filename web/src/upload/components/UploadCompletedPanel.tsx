import type { PageChange } from "../../shared/navigation";
import { openCompletedAlbum, openCompletedSinger, openLibraryTab, playCompleted } from "../uploadCompleted";
import { clearCompleted } from "../uploadEdits";
import type { UploadQueueItem } from "../uploadEntryRules";
import { useUploadState } from "../uploadContext";

export const COMPLETED_SHOWN = 20;

export function UploadCompletedPanel({ completed, onPageChange }: { completed: readonly UploadQueueItem[]; onPageChange: PageChange }) {
  const upload = useUploadState();
  if (completed.length === 0) return null;
  // The summary's buttons act without folding the panel.
  const act = (action: () => void) => (event: React.MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    action();
  };
  return (
    <details className="upload-completed-panel">
      <summary>
        <span>本次完成 {completed.length} 首</span>
        <span className="upload-completed-actions">
          <button type="button" className="link-button" onClick={act(() => openLibraryTab("songs", onPageChange))}>
            查看歌曲
          </button>
          <button type="button" className="link-button" onClick={act(() => openLibraryTab("singers", onPageChange))}>
            整理歌手
          </button>
          <button type="button" className="link-button" onClick={act(() => clearCompleted(upload))}>
            清空记录
          </button>
        </span>
      </summary>
      <div className="upload-completed-list">
        {completed.slice(0, COMPLETED_SHOWN).map((item) => (
          <div className="upload-completed-row" key={item.id}>
            <button type="button" className="link-button" onClick={() => void playCompleted(upload, item)}>
              {item.title || item.fileName}
            </button>
            <span className="upload-completed-meta">
              {item.singer.trim() ? (
                <button type="button" className="link-button" onClick={() => void openCompletedSinger(upload, item.singer, onPageChange)}>
                  {item.singer}
                </button>
              ) : (
                "-"
              )}
              {item.album.trim() && (
                <>
                  {" · "}
                  <button
                    type="button"
                    className="link-button"
                    onClick={() => void openCompletedAlbum(upload, item.album, item.singer, onPageChange)}
                  >
                    {item.album}
                  </button>
                </>
              )}
            </span>
          </div>
        ))}
        {completed.length > COMPLETED_SHOWN && (
          <p className="upload-completed-more">还有 {completed.length - COMPLETED_SHOWN} 首已完成，清空记录不会影响音乐库。</p>
        )}
      </div>
    </details>
  );
}
