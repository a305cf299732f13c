// The browser the page is tested in. Debian's headless shell when it is installed (scripts/setup
// installs it): the same engine without the full browser's own window and interface renderer,
// several times lighter per page on a small machine. ORVALE_CHROMIUM names another binary.
import { existsSync } from "node:fs";
import type { LaunchOptions } from "@playwright/test";

const HEADLESS_SHELL = "/usr/lib/chromium/chromium-headless-shell";

export const CHROMIUM = process.env.ORVALE_CHROMIUM ?? (existsSync(HEADLESS_SHELL) ? HEADLESS_SHELL : "/usr/bin/chromium");

const ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** The launch options of every test file; `extraArgs` adds switches for one file. */
export function launchOptions(extraArgs: string[] = []): LaunchOptions {
  return { executablePath: CHROMIUM, args: [...ARGS, ...extraArgs] };
}
