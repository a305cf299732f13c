import type { FormEvent, ReactNode } from "react";
import { X } from "lucide-react";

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
  const head = (
    <div className="space-dialog-head">
      <div>
        <h2>{title}</h2>
        {text !== undefined && <p>{text}</p>}
      </div>
      <button type="button" className="space-dialog-close" aria-label="关闭" title="关闭" onClick={onClose}>
        <X size={16} aria-hidden />
      </button>
    </div>
  );
  const inner = onSubmit ? (
    <form
      className={className}
      role="dialog"
      aria-modal="true"
      aria-label={title}
      noValidate
      onMouseDown={(event) => event.stopPropagation()}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {head}
      {children}
    </form>
  ) : (
    <div className={className} role="dialog" aria-modal="true" aria-label={title} onMouseDown={(event) => event.stopPropagation()}>
      {head}
      {children}
    </div>
  );
  return (
    <div className="modal-backdrop space-dialog-backdrop" role="presentation" onMouseDown={onClose}>
      {inner}
    </div>
  );
}
