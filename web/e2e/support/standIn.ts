// Starting, resetting and scripting the stand-in service from tests.
import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));

export const STAND_IN_DIR = resolve(HERE, "../../../stand-in");

export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => done(port));
    });
  });
}

export async function waitForHealth(url: string, timeoutMs = 30_000): Promise<void> {
  const until = Date.now() + timeoutMs;
  let lastError: unknown;
  while (Date.now() < until) {
    try {
      const reply = await fetch(`${url}/api/health`);
      if (reply.ok) return;
      lastError = new Error(`HTTP ${reply.status}`);
    } catch (error) {
      lastError = error;
    }
    await new Promise((done) => setTimeout(done, 200));
  }
  throw new Error(`stand-in at ${url} did not answer: ${String(lastError)}`);
}

/** Starts a stand-in of our own on a free port; resolves once it answers. */
export async function startStandIn(): Promise<{ url: string; stop: () => Promise<void> }> {
  const port = await freePort();
  const child: ChildProcess = spawn("npm", ["--prefix", STAND_IN_DIR, "start", "--", "--port", String(port)], {
    stdio: ["ignore", "ignore", "inherit"],
    detached: true,
  });
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForHealth(url);
  } catch (error) {
    stopGroup(child);
    throw error;
  }
  return {
    url,
    stop: async () => {
      stopGroup(child);
    },
  };
}

function stopGroup(child: ChildProcess): void {
  // npm runs the server as its child: end the whole group that was started here.
  if (child.pid !== undefined && child.exitCode === null) {
    try {
      process.kill(-child.pid, "SIGTERM");
    } catch {
      // Already gone.
    }
  }
}

export function standInUrl(): string {
  const url = process.env.ORVALE_STAND_IN_URL;
  if (!url) throw new Error("ORVALE_STAND_IN_URL is not set (the global set-up sets it)");
  return url.replace(/\/$/, "");
}

export async function resetStandIn(url = standInUrl()): Promise<void> {
  const reply = await fetch(`${url}/__stand-in/reset`, { method: "POST" });
  if (!reply.ok) throw new Error(`stand-in reset failed: HTTP ${reply.status}`);
}

export interface StandInFault {
  method: string;
  path: string;
  status?: number;
  code?: number;
  message?: string;
  delayMs?: number;
  times?: number;
}

export async function addFaults(faults: StandInFault[], url = standInUrl()): Promise<void> {
  const reply = await fetch(`${url}/__stand-in/faults`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(faults),
  });
  if (!reply.ok) throw new Error(`stand-in faults failed: HTTP ${reply.status}`);
}

export interface StandInLogEntry {
  method: string;
  path: string;
  query?: Record<string, unknown> | string;
  headers?: Record<string, string>;
  body?: unknown;
}

export async function readLog(url = standInUrl()): Promise<StandInLogEntry[]> {
  const reply = await fetch(`${url}/__stand-in/log`);
  const data = (await reply.json()) as unknown;
  if (Array.isArray(data)) return data as StandInLogEntry[];
  const wrapped = data as { data?: unknown; entries?: unknown };
  if (Array.isArray(wrapped.data)) return wrapped.data as StandInLogEntry[];
  if (Array.isArray(wrapped.entries)) return wrapped.entries as StandInLogEntry[];
  return [];
}
