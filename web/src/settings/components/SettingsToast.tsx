import { X } from "lucide-react";

export function SettingsToast({ text, onClose }: { text: string; onClose: () => void }) {
  if (!text) return null;
  return (
    <div className="settings-toast" role="status" aria-live="polite">
      <span>{text}</span>
      <button type="button" title="关闭提示" aria-label="关闭提示" onClick={onClose}>
        <X size={14} />
      </button>
    </div>
  );
}
