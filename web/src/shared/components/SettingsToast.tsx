import { Toast } from "./Toast";

export function SettingsToast({ text, onClose }: { text: string; onClose: () => void }) {
  return <Toast className="app-toast settings-toast" text={text} onClose={onClose} />;
}
