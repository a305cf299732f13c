import type { ReactNode } from "react";
import { useCloseOnSpaceSwitch } from "../../auth";
import { ModalFrame } from "../../shared/components/ModalFrame";

/**
 * A dialog over a dimmed backdrop. A press on the backdrop closes it; presses inside do not
 * reach the backdrop. With `onSubmit` the dialog is a form. With `spaceBound` it works on the
 * space on show and closes when the current space changes.
 */
export function Dialog({
  className,
  title,
  text,
  onClose,
  onSubmit,
  spaceBound = false,
  children,
}: {
  className: string;
  title: string;
  text?: ReactNode;
  onClose: () => void;
  onSubmit?: () => void;
  spaceBound?: boolean;
  children: ReactNode;
}) {
  useCloseOnSpaceSwitch(spaceBound ? onClose : () => undefined);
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
