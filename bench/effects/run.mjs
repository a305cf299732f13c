#!/usr/bin/env node
// Frame times of the immersive view's effects and the CPU cost of the lyrics window.
//   Effects: each effect in its slot of a 1200 × 800 window, against the same page with no effect
//   ("无效果", the peer), in Chromium and in a plain WebKitGTK window (the client's engine) under
//   Xvfb: median and 95th percentile frame interval and the share of frames over 16.7 ms.
//   Lyrics window: CPU time of the web process over N seconds while a stand-in main window
//   publishes the playing song, against the same engine showing a static line (the peer).
//   The lyrics window is measured at its own default size (760 × 118; --lyrics-size WxH for another).
//   node bench/effects/run.mjs [--seconds N] [--cpu-seconds N] [--webkit PLAIN_WINDOW_BINARY] [--only effects|lyrics] [--lyrics-size WxH]
// Ends with a summary: every figure with its ratio to its peer in the same run.
// Not part of the tests.
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const HERE = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(HERE, "../..");
const MODULES = join(ROOT, "web/node_modules");
const { values } = parseArgs({ options: { seconds: { type: "string", default: "5" }, "cpu-seconds": { type: "string", default: "60" }, webkit: { type: "string" }, only: { type: "string" }, "lyrics-size": { type: "string", default: "760x118" } } });
const LYRICS_SIZE = values["lyrics-size"];
if (!/^\d+x\d+$/.test(LYRICS_SIZE)) throw new Error(`--lyrics-size takes WxH, not "${LYRICS_SIZE}"`);
const ONLY = values.only ?? "";
const SUMMARY = [];
const SECONDS = Number(values.seconds);
const CPU_SECONDS = Number(values["cpu-seconds"]);
const MODES = ["none", "spectrum", "aquarium", "cityNeon"];
const LABELS = { none: "无效果 (peer)", spectrum: "频谱图", aquarium: "鱼缸", cityNeon: "城市霓虹" };

const { build } = await import(pathToFileURL(join(MODULES, "vite/dist/node/index.js")).href);
const react = (await import(pathToFileURL(join(MODULES, "@vitejs/plugin-react/dist/index.js")).href)).default;
const config = (await import(pathToFileURL(join(HERE, "vite.config.mjs")).href)).default;
await build({ ...config, configFile: false, plugins: [react()] });
const dist = join(HERE, "dist");

const waiting = new Map();
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((request, response) => {
  const url = new URL(request.url, "http://x");
  if (request.method === "POST" && url.pathname === "/result") {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      const result = JSON.parse(body);
      waiting.get(result.mode)?.(result);
      response.end("ok");
    });
    return;
  }
  let file = join(dist, url.pathname);
  if (!existsSync(file) || statSync(file).isDirectory()) file = join(dist, "index.html");
  response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream", "Cache-Control": "no-store" });
  response.end(readFileSync(file));
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const base = `http://127.0.0.1:${server.address().port}/`;
const resultOf = (mode) => new Promise((done) => waiting.set(mode, done));

function summary(intervals) {
  const sorted = [...intervals].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
  return { median: at(0.5), p95: at(0.95), over: intervals.filter((v) => v > 16.7).length / Math.max(1, intervals.length) };
}

function print(engine, results) {
  const peer = results.none;
  console.log(`\n  ${engine}: frame intervals at 1200 × 800 (${SECONDS} s each)`);
  for (const mode of MODES) {
    const r = results[mode];
    if (!r) continue;
    const extra = mode === "none" ? "" : `   +${(r.median - peer.median).toFixed(2)} ms median, ${(r.median / peer.median).toFixed(2)}× the peer, p95 ${(r.p95 / peer.p95).toFixed(2)}×`;
    if (mode !== "none") SUMMARY.push(`  ${engine.split(" ")[0].padEnd(10)} ${LABELS[mode].padEnd(6)} median ${(r.median / peer.median).toFixed(2)}×  p95 ${(r.p95 / peer.p95).toFixed(2)}× the peer (${r.median.toFixed(1)} / ${r.p95.toFixed(1)} ms against ${peer.median.toFixed(1)} / ${peer.p95.toFixed(1)} ms)`);
    console.log(`  ${LABELS[mode].padEnd(14)} median ${r.median.toFixed(2)} ms  p95 ${r.p95.toFixed(2)} ms  over 16.7 ms ${(r.over * 100).toFixed(1)} %${extra}`);
  }
}

// Chromium.
if (ONLY !== "lyrics") {
const { chromium } = await import(pathToFileURL(join(MODULES, "playwright/index.mjs")).href);
const browser = await chromium.launch({
  executablePath: process.env.ORVALE_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
});
const chromiumResults = {};
for (const mode of MODES) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const result = resultOf(mode);
  await page.goto(`${base}?mode=${mode}&seconds=${SECONDS}`);
  chromiumResults[mode] = summary((await result).intervals);
  await page.close();
}
await browser.close();
print("Chromium", chromiumResults);
}

// WebKitGTK: a plain window of the engine the client embeds.
const webkit = values.webkit;
// The engine's web processes of one window: its descendants (a sandbox may sit in between).
function webProcessesOf(pid) {
  const parents = new Map();
  const names = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), Number(fields[1]));
      names.set(Number(entry), stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")));
    } catch {
      // gone
    }
  }
  const descends = (p) => {
    for (let at = parents.get(p), steps = 0; at && steps < 10; at = parents.get(at), steps++) if (at === pid) return true;
    return false;
  };
  return [...names].filter(([p, name]) => name.startsWith("WebKitWebProces") && descends(p)).map(([p]) => p);
}
function cpuTicks(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      total += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone
    }
  }
  return total;
}
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (webkit && existsSync(webkit)) {
  const webkitResults = {};
  for (const mode of ONLY === "lyrics" ? [] : MODES) {
    const result = resultOf(mode);
    const child = spawn(webkit, [`${base}?mode=${mode}&seconds=${SECONDS}`], { stdio: "ignore" });
    const timeout = sleep((SECONDS + 60) * 1000).then(() => null);
    const got = await Promise.race([result, timeout]);
    child.kill();
    if (got) webkitResults[mode] = summary(got.intervals);
  }
  if (webkitResults.none) print("WebKitGTK (plain window, Xvfb)", webkitResults);

  const cpu = {};
  for (const mode of ONLY === "effects" ? [] : ["static", "lyrics"]) {
    const child = spawn(webkit, [`${base}?mode=${mode}`], { stdio: "ignore", env: { ...process.env, PLAIN_WINDOW_SIZE: LYRICS_SIZE } });
    // The engine starts its web process when it loads the page; a busy machine can take a while.
    let pids = [];
    for (let waited = 0; pids.length === 0 && waited < 60000; waited += 250) {
      await sleep(250);
      pids = webProcessesOf(child.pid);
    }
    if (pids.length === 0) throw new Error(`no web process of the ${mode} window`);
    await sleep(5000);
    pids = webProcessesOf(child.pid);
    const before = cpuTicks(pids);
    await sleep(CPU_SECONDS * 1000);
    cpu[mode] = (cpuTicks(pids) - before) / ticksPerSecond;
    child.kill();
  }
  if (ONLY !== "effects") {
    const ratio = (cpu.lyrics / Math.max(cpu.static, 0.01)).toFixed(1);
    const share = ((cpu.lyrics / CPU_SECONDS) * 100).toFixed(1);
    console.log(`\n  lyrics window web process over ${CPU_SECONDS} s of playback, window ${LYRICS_SIZE.replace("x", " × ")}`);
    console.log(`  static line (peer)   ${cpu.static.toFixed(2)} s CPU`);
    console.log(`  lyrics window        ${cpu.lyrics.toFixed(2)} s CPU   ${ratio}× the peer, ${share} % of one core`);
    SUMMARY.push(`  WebKitGTK  lyrics window (${LYRICS_SIZE}) ${cpu.lyrics.toFixed(2)} s CPU in ${CPU_SECONDS} s: ${share} % of one core, ${ratio}× the static line (${cpu.static.toFixed(2)} s)`);
  }
} else {
  console.log("\n  (no WebKitGTK window given: --webkit PATH to a plain WebKitGTK window, see run-bench)");
}
console.log("\n  summary (ratios to the peer of the same run)");
for (const line of SUMMARY) console.log(line);
server.close();
