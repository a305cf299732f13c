import type { ReactNode } from "react";
import { ModalFrame } from "../../shared/components/ModalFrame";

/** The centre's modal box: a backdrop press calls `onBackdrop`. */
export function SubscriptionDialog({
  className,
  title,
  subtitle,
  onClose,
  closeDisabled,
  onBackdrop,
  children,
}: {
  className: string;
  title: string;
  subtitle?: string;
  onClose: () => void;
  closeDisabled?: boolean;
  onBackdrop?: () => void;
  children: ReactNode;
}) {
  return (
    <ModalFrame
      backdropClassName="subscription-backdrop"
      className={`subscription-dialog ${className}`}
      headClassName="subscription-dialog-head"
      headAs="header"
      title={title}
      text={subtitle || undefined}
      textClassName="subscription-muted"
      closeClassName="icon-button"
      closeDisabled={closeDisabled}
      onClose={onClose}
      onBackdrop={onBackdrop}
      insidePress="target"
    >
      {children}
    </ModalFrame>
  );
}

export function Messages({ success, error }: { success?: string; error?: string }) {
  return (
    <>
      {success && (
        <div className="success-panel" role="status">
          {success}
        </div>
      )}
      {error && (
        <div className="error-panel" role="alert">
          {error}
        </div>
      )}
    </>
  );
}
