// Builds the page once, serves it, and provides a stand-in for the whole run.
import { execFileSync } from "node:child_process";
import { rmSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));
import { serveStatic } from "./staticServer";
import { startStandIn, waitForHealth } from "./standIn";

const WEB_DIR = resolve(HERE, "../..");

export default async function globalSetup(): Promise<() => Promise<void>> {
  const stops: Array<() => Promise<void>> = [];

  if (process.env.ORVALE_STAND_IN_URL) {
    await waitForHealth(process.env.ORVALE_STAND_IN_URL.replace(/\/$/, ""));
  } else {
    const standIn = await startStandIn();
    process.env.ORVALE_STAND_IN_URL = standIn.url;
    stops.push(standIn.stop);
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
