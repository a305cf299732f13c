import { Toast } from "../../shared/components/Toast";

export function SettingsToast({ text, onClose }: { text: string; onClose: () => void }) {
  return <Toast className="settings-toast" text={text} onClose={onClose} />;
}
