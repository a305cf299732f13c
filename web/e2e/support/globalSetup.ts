// Builds the page once and serves it for the whole run; each worker starts its own stand-in.
import { execFileSync } from "node:child_process";
import { rmSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));
import { serveStatic } from "./staticServer";
import { waitForHealth } from "./standIn";
import type { FullConfig } from "@playwright/test";

const WEB_DIR = resolve(HERE, "../..");

export default async function globalSetup(config: FullConfig): Promise<() => Promise<void>> {
  const stops: Array<() => Promise<void>> = [];

  // The workers start their stand-ins themselves (fixtures.ts); one named here is checked only
  // when it is the one a single worker will use.
  if (process.env.ORVALE_STAND_IN_URL && config.workers === 1) {
    await waitForHealth(process.env.ORVALE_STAND_IN_URL.replace(/\/$/, ""));
  }

  // ORVALE_E2E_DIST names an already built page; otherwise build one for this run only. The
  // output folder is this run's own, so other builds of the page may run meanwhile.
  let dist = process.env.ORVALE_E2E_DIST;
  if (!dist) {
    dist = resolve(WEB_DIR, `dist-e2e-${process.pid}`);
    execFileSync("npx", ["vite", "build", "--outDir", dist, "--emptyOutDir", "--logLevel", "error", "--bypass-lock"], {
      cwd: WEB_DIR,
      stdio: "inherit",
    });
    const built = dist;
    stops.push(async () => rmSync(built, { recursive: true, force: true }));
  }
  const server = await serveStatic(dist);
  process.env.ORVALE_E2E_PAGE_URL = server.url;
  stops.push(server.close);

  return async () => {
    for (const stop of stops.reverse()) await stop();
  };
}
