// Real-client test harness: drives the built client (`ORVALE_BIN`, default build/orvale) through
// WebKitWebDriver with plain fetch(); no npm dependency. Needs a DISPLAY (and, for secrets, a D-Bus
// session with an unlocked keyring): scripts/test-client provides them when run by hand.
//
// API (keep it small):
//   const client = await startClient({ env, dataHome })   // one driver + one client process
//     env:      extra environment for the client (e.g. ORVALE_DIALOG_SCRIPT, ORVALE_OPENER_LOG)
//     dataHome: the client's XDG data/cache/config home (default: a fresh temp folder; pass the
//               same folder to a second client to see what the first one stored)
//     args:     the client's command line (default ["--automation"])
//     startTimeoutMs: how long the driver may wait for the client to accept the session
//     binary:   another program to drive instead of the client (benchmarks' peers)
//   await client.invoke(command, args)     -> { ok: true, value } | { ok: false, error }
//                                             (byte arrays in replies come back as number[])
//   await client.run(fnSource, ...args)    -> result of an async function run in the page:
//                                             run("async (a, b) => a + b", 1, 2)
//   await client.driver(method, path, body)-> raw W3C WebDriver call under the session
//   await client.gotoApp(path = "index.html")  navigate back to orvale://localhost/<path>, wait for load
//   await client.navigate(url)             navigate and wait for load (the client refuses, and the driver
//                                          then waits in vain for, every address outside the app)
//   await client.switchTo(label)           make the window with this label the driver's current one
//                                          (waits until it exists and its page has loaded)
//   client.stdoutText(), client.stderrText()  what the client wrote so far
//   await client.exitStatus(timeoutMs)     the client's exit status once it has ended (null on timeout)
//   await client.close()                   end the session, the driver and the client
//   tempDir(prefix)                        a fresh temporary folder (removed by cleanupTemp())
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, existsSync, rmSync, chmodSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

export const ORVALE_BIN = path.resolve(process.env.ORVALE_BIN ?? "build/orvale");
const DRIVER = process.env.WEBKIT_WEBDRIVER ?? "WebKitWebDriver";

const temps = [];
export function tempDir(prefix = "orvale-client-") {
  const dir = mkdtempSync(path.join(tmpdir(), prefix));
  temps.push(dir);
  return dir;
}
export function cleanupTemp() {
  for (const dir of temps.splice(0)) rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every client of a run shares one GStreamer plugin registry. Each client has a fresh cache home,
// where the engine would otherwise rebuild the registry (scanning every plugin) at its first
// audio element: seconds on a busy machine, longer than the page's duration probe waits.
const GST_REGISTRY = process.env.GST_REGISTRY ?? path.join(tmpdir(), `orvale-client-tests-gstreamer-${process.getuid?.() ?? 0}.bin`);

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The client runs under a small wrapper so that its exit status and output can be read.
function writeWrapper(dir) {
  const wrapper = path.join(dir, "orvale-wrapper.sh");
  writeFileSync(
    wrapper,
    `#!/bin/sh
"$ORVALE_TEST_BIN" "$@" >"$ORVALE_TEST_DIR/stdout" 2>"$ORVALE_TEST_DIR/stderr" &
child=$!
echo $child >"$ORVALE_TEST_DIR/pid"
trap 'kill $child 2>/dev/null' TERM INT HUP
wait $child
status=$?
while kill -0 $child 2>/dev/null; do wait $child; status=$?; done
echo $status >"$ORVALE_TEST_DIR/status"
exit $status
`,
  );
  chmodSync(wrapper, 0o755);
  return wrapper;
}

// Longer than any command takes on a busy machine (a session's start is bounded at 120 s): a
// command with no reply by then means a hung client or page, which the test should say soon.
const REPLY_TIMEOUT_MS = 150000;

async function request(base, method, route, body) {
  let response;
  try {
    response = await fetch(base + route, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(REPLY_TIMEOUT_MS),
    });
  } catch (error) {
    if (error?.name === "TimeoutError") throw new Error(`WebDriver ${method} ${route}: no reply within ${REPLY_TIMEOUT_MS / 1000} s (the client or its page hangs)`);
    throw error;
  }
  const reply = await response.json().catch(() => ({}));
  if (!response.ok) {
    const value = reply.value ?? {};
    throw new Error(`WebDriver ${method} ${route}: ${value.error ?? response.status} ${value.message ?? ""}`);
  }
  return reply.value;
}

export async function startClient({
  env = {},
  dataHome,
  args = ["--automation"],
  startTimeoutMs = 120000,
  binary = ORVALE_BIN,
} = {}) {
  if (!existsSync(binary)) throw new Error(`no client binary at ${binary} (set ORVALE_BIN)`);
  const dir = tempDir("orvale-run-");
  const home = dataHome ?? tempDir("orvale-home-");
  const port = await freePort();
  const driverEnv = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    NO_AT_BRIDGE: "1",
    GST_REGISTRY,
    ...env,
    ORVALE_TEST_BIN: path.resolve(binary),
    ORVALE_TEST_DIR: dir,
  };
  const driver = spawn(DRIVER, [`--port=${port}`], { env: driverEnv, stdio: ["ignore", "ignore", "pipe"] });
  let driverLog = "";
  driver.stderr.on("data", (chunk) => (driverLog += chunk));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      await request(base, "GET", "/status");
      break;
    } catch (e) {
      if (i > 100) {
        driver.kill();
        throw new Error(`WebKitWebDriver did not start: ${driverLog}`);
      }
      await sleep(50);
    }
  }
  let session;
  // A client that ends during its start would leave the driver waiting for it: watch for that.
  let watching = true;
  const ended = (async () => {
    while (watching) {
      const status = readOr(path.join(dir, "status"), "").trim();
      if (status !== "") return status;
      await sleep(100);
    }
    return null;
  })();
  try {
    session = await Promise.race([
      request(base, "POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary: writeWrapper(dir), args },
          },
        },
      }),
      ended.then((status) => {
        if (status !== null) throw new Error(`the client ended with status ${status} during its start`);
        return new Promise(() => {});
      }),
      new Promise((_, reject) =>
        setTimeout(
          () => reject(new Error(`the client did not accept a WebDriver session within ${startTimeoutMs} ms`)),
          startTimeoutMs,
        ).unref(),
      ),
    ]);
  } catch (e) {
    const pid = Number(readOr(path.join(dir, "pid"), "0"));
    if (pid > 0) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // gone
      }
    }
    driver.kill();
    throw new Error(`${e.message}\nclient stderr: ${readOr(path.join(dir, "stderr"))}`);
  } finally {
    watching = false;
  }
  const client = new Client(base, session.sessionId, driver, dir);
  try {
    await client.waitForLoad();
  } catch (e) {
    // A client whose page never loaded is ended here: nobody else holds it, and a driver or client
    // left running would keep the test runner waiting after the failure.
    await client.close();
    throw new Error(`${e.message}\nclient stderr: ${readOr(path.join(dir, "stderr"))}`);
  }
  return client;
}

// Every live process of one client run: the client and the engine's helper processes, which
// outlive it for a moment and keep writing into its data home (caches, storage). All of them
// inherit ORVALE_TEST_DIR, also once the client has gone and they have been handed to init.
function processesOf(dir) {
  const marker = `\0ORVALE_TEST_DIR=${dir}\0`;
  const found = [];
  let entries = [];
  try {
    entries = readdirSync("/proc");
  } catch {
    return found;
  }
  for (const entry of entries) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const state = stat.charAt(stat.lastIndexOf(")") + 2);
      if (state === "Z" || state === "X") continue;
      if (("\0" + readFileSync(`/proc/${entry}/environ`, "latin1")).includes(marker)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

async function waitForProcessesOf(dir, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const left = processesOf(dir);
    if (left.length === 0) return;
    if (Date.now() > until) {
      for (const pid of left) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // gone
        }
      }
      return;
    }
    await sleep(50);
  }
}

function readOr(file, fallback = "") {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return fallback;
  }
}

class Client {
  constructor(base, id, driverProcess, dir) {
    this.base = base;
    this.id = id;
    this.driverProcess = driverProcess;
    this.dir = dir;
  }

  driver(method, route, body) {
    return request(this.base, method, `/session/${this.id}${route}`, body);
  }

  async run(fnSource, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${fnSource})(...args)).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: String(error && error.stack ? error.stack : error) }));`;
    const reply = await this.driver("POST", "/execute/async", { script, args });
    if (!reply.ok) throw new Error(`page script failed: ${reply.error}`);
    return reply.value;
  }

  async invoke(command, args = {}) {
    return this.run(
      `async (command, args) => {
        try {
          const value = await window.__ORVALE_SHELL__.invoke(command, args);
          if (value && value.bytes instanceof Uint8Array) value.bytes = Array.from(value.bytes);
          return { ok: true, value: value === undefined ? null : value };
        } catch (error) {
          return { ok: false, error, errorType: typeof error };
        }
      }`,
      command,
      args,
    );
  }

  // The limit only ends a page that never loads: on a machine whose cores are all busy a first
  // load of the engine and the page takes far longer than on a quiet one.
  async waitForLoad(timeoutMs = 60000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        // Loaded, and the page's first render is in: until then the page has not yet written
        // what it stores at its start (its current page), which would overwrite a test's write.
        const state = await this.driver("POST", "/execute/sync", {
          script:
            "const root = document.getElementById('root');" +
            "return document.readyState === 'complete' && (!root || root.childElementCount > 0) ? 'complete' : document.readyState;",
          args: [],
        });
        if (state === "complete") return;
      } catch (e) {
        if (Date.now() > until) throw e;
      }
      if (Date.now() > until) throw new Error("the page did not finish loading");
      await sleep(50);
    }
  }

  async navigate(url) {
    await this.driver("POST", "/url", { url });
    await this.waitForLoad();
  }

  async switchTo(label, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      for (const handle of await this.driver("GET", "/window/handles")) {
        await this.driver("POST", "/window", { handle });
        const seen = await this.driver("POST", "/execute/sync", {
          script: "return window.__ORVALE_SHELL__ ? window.__ORVALE_SHELL__.label : null",
          args: [],
        }).catch(() => null);
        if (seen === label) return this.waitForLoad();
      }
      if (Date.now() > until) throw new Error(`no window labelled ${label}`);
      await sleep(100);
    }
  }

  gotoApp(page = "index.html") {
    return this.navigate(`orvale://localhost/${page}`);
  }

  stdoutText() {
    return readOr(path.join(this.dir, "stdout"));
  }

  stderrText() {
    return readOr(path.join(this.dir, "stderr"));
  }

  async exitStatus(timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    while (Date.now() < until) {
      const text = readOr(path.join(this.dir, "status"), null);
      if (text !== null && text.trim() !== "") return Number(text.trim());
      await sleep(50);
    }
    return null;
  }

  async close() {
    try {
      await request(this.base, "DELETE", `/session/${this.id}`);
    } catch {
      // the client may have ended already
    }
    const pid = Number(readOr(path.join(this.dir, "pid"), "0"));
    if (pid > 0) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // gone
      }
    }
    this.driverProcess.kill();
    await new Promise((resolve) => (this.driverProcess.exitCode !== null ? resolve() : this.driverProcess.once("exit", resolve)));
    // The client and its engine's helper processes are gone before its folders are removed.
    if (pid > 0) await this.exitStatus(5000);
    await waitForProcessesOf(this.dir);
  }
}
