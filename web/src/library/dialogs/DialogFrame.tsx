// The frame every catalogue dialog shares: backdrop, box, heading with its explanation, close button.
import { X } from "lucide-react";
import type { ReactNode } from "react";

export interface DialogFrameProps {
  titleId: string;
  title: string;
  explanation: ReactNode;
  /** Whether a press on the backdrop, the close button and "取消" may close it now. */
  closable: boolean;
  onClose: () => void;
  className?: string;
  children: ReactNode;
}

export function DialogFrame({ titleId, title, explanation, closable, onClose, className = "", children }: DialogFrameProps) {
  const close = () => {
    if (closable) onClose();
  };
  return (
    <div className="modal-backdrop" role="presentation" onMouseDown={close}>
      <div
        className={`edit-song-dialog ${className}`.trim()}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onMouseDown={(event) => event.stopPropagation()}
      >
        <div className="dialog-head">
          <div>
            <h2 id={titleId}>{title}</h2>
            <p>{explanation}</p>
          </div>
          <button type="button" className="icon-button" title="关闭" aria-label="关闭" disabled={!closable} onClick={close}>
            <X size={16} />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

/** The failure text at the end of a dialog's form, while there is one. */
export function DialogFailure({ text, wide = false }: { text: string; wide?: boolean }) {
  if (!text) return null;
  return <div className={`error-panel compact-panel${wide ? " dialog-form-wide" : ""}`} role="alert">{text}</div>;
}

export function DialogActions({
  closable,
  onCancel,
  submitLabel,
  submitDisabled,
  danger = false,
  compact = false,
  wide = false,
}: {
  closable: boolean;
  onCancel: () => void;
  submitLabel: string;
  submitDisabled: boolean;
  danger?: boolean;
  compact?: boolean;
  wide?: boolean;
}) {
  return (
    <div className={`dialog-actions${compact ? " compact-actions" : ""}${wide ? " dialog-form-wide" : ""}`}>
      <button type="button" className="ghost-button" disabled={!closable} onClick={onCancel}>
        取消
      </button>
      <button type="submit" className={danger ? "danger-inline" : "primary-button"} disabled={submitDisabled}>
        {submitLabel}
      </button>
    </div>
  );
}
