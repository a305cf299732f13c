import { X } from "lucide-react";

/** The page's short success notice, with its close button. */
export function LibraryToast({ text, onClose }: { text: string; onClose: () => void }) {
  if (!text) return null;
  return (
    <div className="library-toast success-panel" role="status" aria-live="polite">
      <span className="library-toast-text">{text}</span>
      <button type="button" title="关闭提示" aria-label="关闭提示" onClick={onClose}>
        <X size={14} />
      </button>
    </div>
  );
}
