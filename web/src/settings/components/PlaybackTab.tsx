import { STORED_SETTINGS, isSwitchOn, switchText } from "../settingsRules";
import { useStoredSetting } from "../useStoredSetting";
import { SettingsToggle } from "../../shared/components/SettingsToggle";

function StoredToggle({ setting, label }: { setting: keyof typeof STORED_SETTINGS; label: string }) {
  const [value, setValue] = useStoredSetting(STORED_SETTINGS[setting]);
  return <SettingsToggle checked={isSwitchOn(value)} label={label} onChange={(on) => setValue(switchText(on))} />;
}

export { StoredToggle };

export function PlaybackTab() {
  return (
    <section className="settings-card">
      <h2>播放</h2>
      <div className="settings-row-stack">
        <StoredToggle setting="resumePlayback" label="启动时恢复上次播放队列" />
        <StoredToggle setting="resumeProgress" label="恢复上次播放进度" />
        <StoredToggle setting="autoOpenQueue" label="开始播放时自动展开播放队列" />
      </div>
    </section>
  );
}
