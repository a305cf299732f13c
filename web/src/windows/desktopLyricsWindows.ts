// Opening and closing the lyric windows through the shell. Each failure to close is
// ignored: a window that is already gone needs no closing.
import { createWebviewWindow, findShellWindow, type WebviewWindowOptions } from "../native";
import { LYRICS_SETTINGS_WINDOW_LABEL, LYRICS_WINDOW_LABEL } from "./desktopLyricsChannel";

export const LYRICS_WINDOW_OPTIONS: WebviewWindowOptions = {
  label: LYRICS_WINDOW_LABEL,
  url: `/?view=${LYRICS_WINDOW_LABEL}`,
  title: "桌面歌词",
  width: 760,
  height: 118,
  minWidth: 420,
  minHeight: 86,
  center: true,
  decorations: false,
  transparent: true,
  alwaysOnTop: true,
  skipTaskbar: true,
  resizable: true,
  focus: false,
  shadow: false,
};

export function settingsWindowOptions(place: { x: number; y: number } | null): WebviewWindowOptions {
  return {
    label: LYRICS_SETTINGS_WINDOW_LABEL,
    url: `/?view=${LYRICS_SETTINGS_WINDOW_LABEL}`,
    title: "桌面歌词设置",
    width: 196,
    height: 214,
    ...(place ? { x: Math.round(place.x), y: Math.round(place.y) } : { center: true }),
    decorations: false,
    transparent: true,
    alwaysOnTop: true,
    skipTaskbar: true,
    resizable: false,
    focus: true,
    shadow: false,
  };
}

/** Whether the run that makes a call is still the one that counts; a stale run stops. */
export type StillCurrent = () => boolean;
const always: StillCurrent = () => true;

async function closeIfOpen(label: string, current: StillCurrent = always): Promise<void> {
  try {
    if (!current()) return;
    const window = await findShellWindow(label);
    if (!current()) return;
    await window?.close();
  } catch {
    // Gone already, or not ours to close.
  }
}

/** Closes the settings window, then the lyrics window; a run that is no longer current stops. */
export async function closeLyricWindows(current: StillCurrent = always): Promise<void> {
  await closeIfOpen(LYRICS_SETTINGS_WINDOW_LABEL, current);
  await closeIfOpen(LYRICS_WINDOW_LABEL, current);
}

export async function closeLyricsSettingsWindow(): Promise<void> {
  await closeIfOpen(LYRICS_SETTINGS_WINDOW_LABEL);
}

export type OpenOutcome = { ok: true } | { ok: false; failure: unknown };

/**
 * Opens the lyrics window; when one is there already (creation refused), it is shown and
 * put on top instead.
 */
export async function openLyricsWindow(current: StillCurrent = always): Promise<OpenOutcome> {
  try {
    await createWebviewWindow(LYRICS_WINDOW_OPTIONS);
    return { ok: true };
  } catch (failure) {
    try {
      if (!current()) return { ok: true };
      const existing = await findShellWindow(LYRICS_WINDOW_LABEL);
      if (!existing) return { ok: false, failure };
      if (!current()) return { ok: true };
      await existing.show().catch(() => undefined);
      if (!current()) return { ok: true };
      await existing.setAlwaysOnTop(true).catch(() => undefined);
      return { ok: true };
    } catch (lookupFailure) {
      return { ok: false, failure: lookupFailure };
    }
  }
}
