import type { ReactNode } from "react";
import { ModalFrame } from "../../shared/components/ModalFrame";

/**
 * A dialog over a dimmed backdrop. A press on the backdrop closes it; presses inside do not
 * reach the backdrop. With `onSubmit` the dialog is a form.
 */
export function Dialog({
  className,
  title,
  text,
  onClose,
  onSubmit,
  children,
}: {
  className: string;
  title: string;
  text?: ReactNode;
  onClose: () => void;
  onSubmit?: () => void;
  children: ReactNode;
}) {
  return (
    <ModalFrame
      backdropClassName="modal-backdrop space-dialog-backdrop"
      backdropPresentation
      className={className}
      headClassName="space-dialog-head"
      title={title}
      text={text}
      closeClassName="space-dialog-close"
      closeTooltip
      onClose={onClose}
      onSubmit={onSubmit}
    >
      {children}
    </ModalFrame>
  );
}
