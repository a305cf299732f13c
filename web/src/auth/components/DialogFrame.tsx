// The frame every catalogue and playlist dialog shares: backdrop, box, heading with its explanation, close button.
import type { ReactNode } from "react";
import { useCloseOnSpaceSwitch } from "../useCloseOnSpaceSwitch";
import { ModalFrame } from "../../shared/components/ModalFrame";
import "./dialogFrame.css";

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
  // Songs, singers, albums and playlists all belong to the space the dialog opened in.
  useCloseOnSpaceSwitch(onClose);
  return (
    <ModalFrame
      backdropClassName="modal-backdrop"
      backdropPresentation
      className={`edit-song-dialog ${className}`.trim()}
      headClassName="dialog-head"
      title={title}
      titleId={titleId}
      text={explanation ?? ""}
      closeClassName="icon-button"
      closeTooltip
      closeDisabled={!closable}
      onClose={close}
    >
      {children}
    </ModalFrame>
  );
}

/** The failure text at the end of a dialog's form, while there is one. */
export function DialogFailure({ text, wide = false }: { text: string; wide?: boolean }) {
  if (!text) return null;
  return (
    <div className={`error-panel compact-panel${wide ? " dialog-form-wide" : ""}`} role="alert">
      {text}
    </div>
  );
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
