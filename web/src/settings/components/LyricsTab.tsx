import { CustomSelect } from "../../shared/components/CustomSelect";
import { usePlayerStore } from "../../player/store/playerStore";
import { LYRIC_FONT_SIZE_BOUNDS, LYRIC_POSITION_CHOICES, STORED_SETTINGS, lyricFontSizeLabel } from "../settingsRules";
import { useStoredSetting } from "../useStoredSetting";
import { SettingsToggle } from "../../shared/components/SettingsToggle";

/** The lyrics window reads both stored values every 120 ms, so a change shows there at once. */
export function LyricsTab() {
  const open = usePlayerStore((state) => state.desktopLyricsOpen);
  const toggle = usePlayerStore((state) => state.toggleDesktopLyrics);
  const [fontSize, setFontSize] = useStoredSetting(STORED_SETTINGS.lyricFontSize);
  const [position, setPosition] = useStoredSetting(STORED_SETTINGS.lyricPosition);
  return (
    <section className="settings-card">
      <h2>桌面歌词</h2>
      <SettingsToggle checked={open} label="显示桌面歌词" onChange={(on) => toggle(on)} />
      <div className="settings-form-grid">
        <label className="settings-field">
          {lyricFontSizeLabel(fontSize)}
          <input
            type="range"
            className="settings-range"
            min={LYRIC_FONT_SIZE_BOUNDS.min}
            max={LYRIC_FONT_SIZE_BOUNDS.max}
            step={LYRIC_FONT_SIZE_BOUNDS.step}
            value={Number(fontSize) || Number(STORED_SETTINGS.lyricFontSize.defaultValue)}
            onChange={(event) => setFontSize(event.target.value)}
          />
        </label>
        <div className="settings-field">
          默认位置
          <CustomSelect
            value={position}
            options={LYRIC_POSITION_CHOICES.map((choice) => ({ value: choice.value, label: choice.label }))}
            onChange={setPosition}
            ariaLabel="桌面歌词默认位置"
          />
        </div>
      </div>
    </section>
  );
}
