import { useEffect, useRef, useState } from "react";
import { X } from "lucide-react";
import { currentShellWindow, isDesktopShell, listenShellEvent } from "../native";
import { CustomSelect } from "../shared/components/CustomSelect";
import {
  LYRIC_ALIGN_OPTIONS,
  readDesktopLyricsPrefs,
  resetDesktopLyricsPrefs,
  toHexColor,
  writeDesktopLyricsPrefs,
  type DesktopLyricsPrefs,
  type LyricAlign,
} from "./desktopLyricsRules";
import "./desktopLyrics.css";

export const SETTINGS_LEAVE_CLOSE_MS = 550;
const FOCUS_EVENT = "shell://focus-changed";

function closeThisWindow(): void {
  if (!isDesktopShell()) return;
  currentShellWindow()
    .close()
    .catch(() => undefined);
}

const COLOR_FIELDS: Array<{ key: "doneColor" | "pendingColor" | "panelColor"; label: string }> = [
  { key: "doneColor", label: "已唱" },
  { key: "pendingColor", label: "未唱" },
  { key: "panelColor", label: "背景" },
];

/** The small window that sets the lyrics' alignment and colours. */
export function DesktopLyricsSettingsWindow() {
  const [prefs, setPrefs] = useState<DesktopLyricsPrefs>(readDesktopLyricsPrefs);
  const leaveTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    writeDesktopLyricsPrefs(prefs);
  }, [prefs]);

  // Losing the focus closes the window.
  useEffect(() => {
    if (!isDesktopShell()) return;
    const stop = listenShellEvent<boolean>(FOCUS_EVENT, (event) => {
      if (event.payload === false) closeThisWindow();
    });
    return () => {
      void stop.then((unlisten) => unlisten()).catch(() => undefined);
    };
  }, []);

  useEffect(() => () => clearTimeout(leaveTimer.current), []);

  const update = (change: Partial<DesktopLyricsPrefs>) => setPrefs((current) => ({ ...current, ...change }));

  return (
    <div
      className="desktop-lyrics-settings-window"
      data-view="desktop-lyrics-settings"
      onMouseLeave={() => {
        clearTimeout(leaveTimer.current);
        leaveTimer.current = setTimeout(closeThisWindow, SETTINGS_LEAVE_CLOSE_MS);
      }}
      onMouseEnter={() => clearTimeout(leaveTimer.current)}
    >
      <button type="button" className="desktop-lyrics-settings-close" title="关闭" aria-label="关闭" onClick={closeThisWindow}>
        <X size={14} />
      </button>
      <div className="desktop-lyrics-settings-row desktop-lyrics-settings-align">
        <span>对齐</span>
        <CustomSelect
          ariaLabel="桌面歌词对齐"
          value={prefs.align}
          options={LYRIC_ALIGN_OPTIONS.map((option) => ({ value: option.value, label: option.label }))}
          onChange={(value) => update({ align: value as LyricAlign })}
        />
      </div>
      {COLOR_FIELDS.map((field) => (
        <label key={field.key} className="desktop-lyrics-settings-row">
          <span>{field.label}</span>
          <input
            type="color"
            aria-label={field.label}
            value={toHexColor(prefs[field.key])}
            onChange={(event) => update({ [field.key]: event.target.value })}
          />
        </label>
      ))}
      <button type="button" className="desktop-lyrics-reset-button" onClick={() => setPrefs(resetDesktopLyricsPrefs())}>
        恢复默认
      </button>
    </div>
  );
}
