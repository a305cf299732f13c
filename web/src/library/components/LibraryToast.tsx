import { Toast } from "../../shared/components/Toast";

/** The page's short success notice, with its close button. */
export function LibraryToast({ text, onClose }: { text: string; onClose: () => void }) {
  return <Toast className="library-toast success-panel" textClassName="library-toast-text" text={text} onClose={onClose} />;
}
