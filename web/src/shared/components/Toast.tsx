import { X } from "lucide-react";

/** A page's short notice with its close button; nothing while there is no text. */
export function Toast({ text, className, textClassName, onClose }: { text: string; className: string; textClassName?: string; onClose: () => void }) {
  if (!text) return null;
  return (
    <div className={className} role="status" aria-live="polite">
      <span className={textClassName}>{text}</span>
      <button type="button" title="关闭提示" aria-label="关闭提示" onClick={onClose}>
        <X size={14} />
      </button>
    </div>
  );
}
