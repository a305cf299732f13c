import { Toast } from "./Toast";

export function SettingsToast({ text, onClose }: { text: string; onClose: () => void }) {
  return <Toast className="settings-toast" text={text} onClose={onClose} />;
}
