// The desktop shell's own drag-area handling, taken from the script the shell injects into every
// web view, for pages tested in Chromium. Instead of moving or maximising a window it records the
// commands it would send, in order, in `window.__shellDragCalls`.
import { readFileSync } from "node:fs";
import path, { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "@playwright/test";

const HERE = dirname(fileURLToPath(import.meta.url));

function shellDragScript(): string {
  const source = readFileSync(path.resolve(HERE, "../../../src/shell/bridge.js"), "utf8");
  // The script is one arrow function called at once: its body ends before the closing "})();".
  const body = source.slice(0, source.lastIndexOf("})();"));
  const start = body.indexOf("const controls");
  if (start < 0) throw new Error("the shell's drag handling was not found in its injected script");
  return body.slice(start);
}

export async function installShellDrag(page: Page): Promise<void> {
  const script = `(() => {
    const label = "main";
    window.__shellDragCalls = [];
    const invoke = (command) => {
      window.__shellDragCalls.push(command.replace("plugin:window|", ""));
      return Promise.resolve(null);
    };
    ${shellDragScript()}
  })();`;
  await page.addInitScript({ content: script });
}

/** The commands recorded since the last call, and a fresh record. */
export function takeShellDragCalls(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const record = window as unknown as { __shellDragCalls: string[] };
    const calls = record.__shellDragCalls;
    record.__shellDragCalls = [];
    return calls;
  });
}

/** A point of the element's box where the element itself, not a child, is hit. */
export async function pointOnItself(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const point = await page.evaluate((css) => {
    const element = document.querySelector(css);
    if (!element) return null;
    const box = element.getBoundingClientRect();
    for (let y = box.top + 2; y < box.bottom - 1; y += 4) {
      for (let x = box.left + 2; x < box.right - 1; x += 4) {
        if (document.elementFromPoint(x, y) === element) return { x, y };
      }
    }
    return null;
  }, selector);
  if (!point) throw new Error(`no free point on ${selector}`);
  return point;
}
