// The window functions of the main window's own title bar. Each does nothing outside the
// desktop shell and acts on the window that runs this page.
import { currentShellWindow, invokeCommand, isDesktopShell } from "./";

/** Controls that never move the window, whatever area holds them. */
export const NO_HANDLE_SELECTOR = "button, input, select, textarea, a";

/**
 * Starts moving the window from a primary-button press outside controls, once the pointer has
 * passed the drag threshold with the button held (the shell waits for that, so a double click
 * keeps its second press). Areas marked with the shell's drag-region attribute are moved by the
 * shell itself, so presses there are left to it rather than starting a second move; parts marked
 * as no drag area never move the window.
 */
export function startWindowDrag(event: { button: number; detail: number; target: EventTarget | null }): void {
  if (!isDesktopShell()) return;
  if (event.button !== 0 || event.detail > 1) return;
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest(NO_HANDLE_SELECTOR)) return;
  if (target?.closest("[data-shell-drag-region], [data-shell-no-drag]")) return;
  currentShellWindow()
    .startDragging()
    .catch(() => undefined);
}

export async function minimizeWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  await currentShellWindow()
    .minimize()
    .catch(() => undefined);
}

export async function toggleMaximizeWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  await currentShellWindow()
    .toggleMaximize()
    .catch(() => undefined);
}

/** Switches fullscreen and gives the new state; false outside the shell. */
export async function toggleFullscreen(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  const window = currentShellWindow();
  const now = await window.isFullscreen();
  await window.setFullscreen(!now);
  return !now;
}

export async function readFullscreen(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  return currentShellWindow()
    .isFullscreen()
    .catch(() => false);
}

export async function quitApplication(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invokeCommand("quit_app", {});
  } catch (error) {
    console.error("退出应用失败，尝试关闭当前窗口", error);
    try {
      await currentShellWindow().close();
    } catch (closeError) {
      console.error("关闭窗口失败", closeError);
    }
  }
}
