import { useEffect, useRef, useState } from "react";
import { currentShellWindow, findShellWindow } from "../native";
import { LYRICS_SETTINGS_WINDOW_LABEL } from "./desktopLyricsChannel";
import { nextInteractive, pointInRect, settingsAwayStep, type Rect } from "./desktopLyricsRules";
import { closeLyricsSettingsWindow } from "./desktopLyricsWindows";

export const POINTER_POLL_MS = 90;

function boxOf(element: Element | null): Rect | null {
  if (!element) return null;
  const r = element.getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}

/**
 * Clicks fall through except near the line and, once awake, on the toolbar; the settings
 * window closes a while after the cursor left it and its button.
 */
export function useLyricsClickThrough(inShell: boolean) {
  const [interactive, setInteractive] = useState(false);
  const lineRef = useRef<HTMLDivElement | null>(null);
  const toolbarRef = useRef<HTMLDivElement | null>(null);
  const settingsButtonRef = useRef<HTMLButtonElement | null>(null);
  const interactiveRef = useRef(false);

  useEffect(() => {
    if (!inShell) return;
    const window = currentShellWindow();
    let alive = true;
    let busy = false;
    let awaySince: number | null = null;
    const apply = async (value: boolean) => {
      try {
        await window.setIgnoreCursorEvents(!value);
        interactiveRef.current = value;
        setInteractive(value);
      } catch {
        // The previous state stays.
      }
    };
    void apply(false);
    const poll = async () => {
      // One call to the shell: the cursor on the screen and from the window's corner. The
      // window has no frame, so its outer place and size are its view's, and the view's pixel
      // ratio is the window's scale factor. (The page's own screenX and screenY would each
      // cost a synchronous message to the shell.)
      const cursor = await window.cursorPosition();
      if (!alive) return;
      const scale = globalThis.devicePixelRatio;
      const s = scale > 0 ? scale : 1;
      const place = { x: cursor.x - cursor.window.x, y: cursor.y - cursor.window.y };
      const local = { x: cursor.window.x / s, y: cursor.window.y / s };
      const view = { width: globalThis.innerWidth, height: globalThis.innerHeight };
      const was = interactiveRef.current;
      const next = nextInteractive(was, local, view, boxOf(lineRef.current), boxOf(toolbarRef.current));
      if (next !== was) await apply(next);
      if (!was || !alive) return;
      let settings = null;
      try {
        settings = await findShellWindow(LYRICS_SETTINGS_WINDOW_LABEL);
      } catch {
        settings = null;
      }
      let over = false;
      if (settings) {
        const button = boxOf(settingsButtonRef.current);
        if (button) {
          over = pointInRect(cursor, {
            x: place.x + button.x * s,
            y: place.y + button.y * s,
            width: button.width * s,
            height: button.height * s,
          });
        }
        if (!over) {
          try {
            const [sp, ss] = await Promise.all([settings.outerPosition(), settings.outerSize()]);
            over = pointInRect(cursor, { x: sp.x, y: sp.y, width: ss.width, height: ss.height });
          } catch {
            over = false;
          }
        }
      }
      const step = settingsAwayStep(!!settings, over, awaySince, Date.now());
      awaySince = step.awaySince;
      if (step.close) await closeLyricsSettingsWindow();
    };
    const timer = setInterval(() => {
      if (busy) return;
      busy = true;
      poll()
        .catch(() => undefined)
        .finally(() => {
          busy = false;
        });
    }, POINTER_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
      window.setIgnoreCursorEvents(false).catch(() => undefined);
    };
  }, [inShell]);

  return { interactive, lineRef, toolbarRef, settingsButtonRef };
}
