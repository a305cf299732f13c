import { Toast } from "../shared/components/Toast";

/** The window's own status lines (the sidebar's status, the page-wide notice): a plain cross, not read out. */
export function WindowToast({ className, text, onClose }: { className: string; text: string; onClose: () => void }) {
  return <Toast className={className} polite={false} closeMark="×" text={text} onClose={onClose} />;
}
