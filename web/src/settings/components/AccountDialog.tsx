import { useRef, type FormEvent, type ReactNode } from "react";
import { X } from "lucide-react";
import { ModalFocus } from "../../shared/components/ModalFrame";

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
  onSubmit: (event: FormEvent) => void;
  children: ReactNode;
}) {
  const box = useRef<HTMLFormElement | null>(null);
  return (
    <ModalFocus box={() => box.current}>
      <div className="modal-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
        <form ref={box} className="edit-song-dialog settings-account-dialog" role="dialog" aria-modal="true" aria-label={title} tabIndex={-1} onSubmit={onSubmit}>
          <div className="dialog-head dialog-head-row">
            <div>
              <h2>{title}</h2>
              <p>{line}</p>
            </div>
            <button type="button" className="dialog-close" aria-label="关闭" onClick={onClose}>
              <X size={16} />
            </button>
          </div>
          {children}
        </form>
      </div>
    </ModalFocus>
  );
}
