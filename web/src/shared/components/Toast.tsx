import type { ReactNode } from "react";
import { X } from "lucide-react";

export interface ToastProps {
  text: string;
  className: string;
  textClassName?: string;
  onClose: () => void;
  /** false: the notice is not read out as it changes (the window's status line). */
  polite?: boolean;
  /** What the close button shows; the cross icon unless told. */
  closeMark?: ReactNode;
}

/** A short notice with its close button; nothing while there is no text. */
export function Toast({ text, className, textClassName, onClose, polite = true, closeMark = <X size={14} /> }: ToastProps) {
  if (!text) return null;
  return (
    <div className={className} role="status" aria-live={polite ? "polite" : undefined}>
      <span className={textClassName}>{text}</span>
      <button type="button" title="关闭提示" aria-label="关闭提示" onClick={onClose}>
        {closeMark}
      </button>
    </div>
  );
}
