// What the lyrics window asks of the shell for itself: its place, its closing, the settings
// window beside it and the main window.
import { createWebviewWindow, currentShellWindow, emitShellEventTo, findShellWindow } from "../native";
import { LYRICS_CLOSE_EVENT, LYRICS_SETTINGS_WINDOW_LABEL, MAIN_WINDOW_LABEL } from "./desktopLyricsChannel";
import { dockTarget, settingsWindowPlace, type LyricPosition } from "./desktopLyricsRules";
import { closeLyricsSettingsWindow, settingsWindowOptions } from "./desktopLyricsWindows";

let lastDock: { position: LyricPosition; x: number; y: number } | null = null;

/** Moves this window to where `position` docks it on its monitor's work area. */
export async function dockLyricsWindow(position: LyricPosition): Promise<void> {
  const window = currentShellWindow();
  const monitor = await window.currentMonitor();
  if (!monitor) return;
  const size = await window.outerSize();
  const area = monitor.workArea ?? { position: monitor.position, size: monitor.size };
  const target = dockTarget(
    position,
    { x: area.position.x, y: area.position.y, width: area.size.width, height: area.size.height },
    size,
    monitor.scaleFactor,
  );
  if (lastDock && lastDock.position === position && lastDock.x === target.x && lastDock.y === target.y) return;
  lastDock = { position, ...target };
  await window.setPosition({ type: "Physical", x: target.x, y: target.y }).catch(() => undefined);
}

/** Closes the settings window and this one, as when the main window switched the lyrics off. */
export async function closeSelf(): Promise<void> {
  await closeLyricsSettingsWindow();
  await currentShellWindow()
    .close()
    .catch(() => undefined);
}

/** The toolbar's close: the main window hears of it before this window goes. */
export async function closeSelfTellingMain(): Promise<void> {
  await closeLyricsSettingsWindow();
  await emitShellEventTo(MAIN_WINDOW_LABEL, LYRICS_CLOSE_EVENT).catch(() => undefined);
  await currentShellWindow()
    .close()
    .catch(() => undefined);
}

/** Shows the settings window next to the cursor, or brings up the one already open. */
export async function openSettingsWindow(): Promise<void> {
  const existing = await findShellWindow(LYRICS_SETTINGS_WINDOW_LABEL);
  if (existing) {
    await existing.show().catch(() => undefined);
    await existing.setFocus().catch(() => undefined);
    return;
  }
  let cursor: { x: number; y: number } | null = null;
  let scale = 1;
  try {
    const window = currentShellWindow();
    cursor = await window.cursorPosition();
    scale = await window.scaleFactor();
  } catch {
    cursor = null;
    scale = 1;
  }
  await createWebviewWindow(settingsWindowOptions(settingsWindowPlace(cursor, scale)));
}

/** Shows, restores and focuses the main window. */
export async function showMainWindow(): Promise<void> {
  const main = (await findShellWindow(MAIN_WINDOW_LABEL).catch(() => null)) ?? null;
  if (!main) return;
  await main.show().catch(() => undefined);
  await main.unminimize().catch(() => undefined);
  await main.setFocus().catch(() => undefined);
}
