import type { ReactNode } from "react";
import { X } from "lucide-react";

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
    <div className="subscription-backdrop" onMouseDown={(event) => event.target === event.currentTarget && (onBackdrop ?? onClose)()}>
      <div className={`subscription-dialog ${className}`} role="dialog" aria-modal="true" aria-label={title}>
        <header className="subscription-dialog-head">
          <div>
            <h2>{title}</h2>
            {subtitle && <p className="subscription-muted">{subtitle}</p>}
          </div>
          <button type="button" className="icon-button" aria-label="关闭" disabled={closeDisabled} onClick={onClose}>
            <X size={16} />
          </button>
        </header>
        {children}
      </div>
    </div>
  );
}

export function Messages({ success, error }: { success?: string; error?: string }) {
  return (
    <>
      {success && <div className="success-panel" role="status">{success}</div>}
      {error && <div className="error-panel" role="alert">{error}</div>}
    </>
  );
}
