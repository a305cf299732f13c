import type { ReactNode } from "react";
import { ModalFrame } from "../../shared/components/ModalFrame";

/** The frame of the two account dialogs; a press on the backdrop outside closes it. */
export function AccountDialog({
  title,
  line,
  onClose,
  onSubmit,
  children,
}: {
  title: string;
  line: string;
  onClose: () => void;
  onSubmit: () => void;
  children: ReactNode;
}) {
  return (
    <ModalFrame
      backdropClassName="modal-backdrop"
      className="edit-song-dialog settings-account-dialog"
      headClassName="dialog-head dialog-head-row"
      title={title}
      text={line}
      closeClassName="dialog-close"
      onClose={onClose}
      insidePress="target"
      onSubmit={onSubmit}
      nativeValidation
    >
      {children}
    </ModalFrame>
  );
}
