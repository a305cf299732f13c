import { DIALOG_TITLES, type LibraryDialogState } from "../libraryRules";

/** The frame of a catalogue dialog; its form comes with the dialog itself. */
export function LibraryDialog({ dialog, onClose }: { dialog: LibraryDialogState; onClose: () => void }) {
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="edit-song-dialog" role="dialog" aria-modal="true" aria-label={DIALOG_TITLES[dialog.kind]} data-dialog={dialog.kind}>
        <div className="dialog-head">
          <h2>{DIALOG_TITLES[dialog.kind]}</h2>
        </div>
        <div className="dialog-actions">
          <button type="button" className="ghost-button" onClick={onClose}>
            关闭
          </button>
        </div>
      </div>
    </div>
  );
}
