// What the web engine does around a folder scan's list, from its own timeline: the client is started
// with the engine's remote inspector (WEBKIT_INSPECTOR_HTTP_SERVER) and driven through it, "选择目录"
// is pressed for each folder in turn, and the timeline's records (style, layout, paint, script, with
// their times) are printed for the task that puts the rows on screen and the frames after it.
// Message-port gaps cannot tell this: a message between two ports of the page takes a hop through
// another process of the engine (about 1.5 ms on an idle machine), so a gap may be a wait, not a task.
//   scripts/with-display node bench/local-library/timeline.mjs BUILD/orvale FOLDER[,FOLDER...]
//        [--clear] [--css CSS] [--pre JS] [--out FILE.json] [--port 9333]
// A FOLDER without a leading "/" is taken under ORVALE_BENCH_MUSIC (e.g. songs-2000/music).
// --clear presses "清空列表" between the scans (a second table in the same page life); --css puts a
// style sheet in first (e.g. ".local-cover img{display:none}"), --pre runs a script in the page first;
// --out keeps the records (FILE-N.json) and, with TIMELINE_SAMPLES=1, the script profiler's samples.
// The inspector slows the page's scripts by about half again: compare runs with each other, never
// with the bench's figures.
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import WS from "../../web/node_modules/ws/wrapper.mjs";
const { values, positionals } = parseArgs({ allowPositionals: true, options: { clear: { type: "boolean", default: false }, css: { type: "string", default: "" }, out: { type: "string" }, port: { type: "string", default: "9333" }, pre: { type: "string", default: "" } } });
const [bin, foldersArg] = positionals;
const folders = foldersArg.split(",").map((f) => (f.startsWith("/") ? f : path.join(process.env.ORVALE_BENCH_MUSIC ?? "build/bench-music", f)));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const home = mkdtempSync(path.join(tmpdir(), "orvale-timeline-"));
const script = path.join(home, "dialogs.json");
writeFileSync(script, JSON.stringify(folders.map((f) => ({ paths: [f] }))));
const port = values.port;
const child = spawn(bin, ["--automation"], { env: { ...process.env, XDG_DATA_HOME: home + "/data", XDG_CACHE_HOME: home + "/cache", XDG_CONFIG_HOME: home + "/config", NO_AT_BRIDGE: "1", ORVALE_DIALOG_SCRIPT: script, WEBKIT_INSPECTOR_HTTP_SERVER: "127.0.0.1:" + port }, stdio: ["ignore", "ignore", "ignore"] });
let ws;
for (let i = 0; ; i++) {
  await sleep(300);
  const page = await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text()).catch(() => "");
  const m = page.match(/socket\/(\d+)\/(\d+)\/WebPage/);
  if (m) { ws = new WS(`ws://127.0.0.1:${port}/socket/${m[1]}/${m[2]}/WebPage`, { maxPayload: 2 ** 31 }); break; }
  if (i > 100) throw new Error("no target");
}
let samples = []; let samplesDone; let nextId = 1; const pending = new Map(); let target; const records = []; let targetReady;
const ready = new Promise((r) => (targetReady = r));
ws.onmessage = (ev) => {
  const msg = JSON.parse(ev.data);
  
  if (msg.method === "Target.targetCreated") { if (msg.params.targetInfo.type === "page") { target = msg.params.targetInfo.targetId; targetReady(); } return; }
  if (msg.method === "Target.dispatchMessageFromTarget") {
    const inner = JSON.parse(msg.params.message);
    if (inner.id && pending.has(inner.id)) { pending.get(inner.id)(inner); pending.delete(inner.id); }
    else if (inner.method === "Timeline.eventRecorded") records.push(inner.params.record);
    else if (inner.method === "ScriptProfiler.trackingComplete") { samples.push(...(inner.params.samples?.stackTraces ?? [])); samplesDone?.(); }
    return;
  }
};
await new Promise((r) => (ws.onopen = r)); ws.onerror = (e) => console.log("ws error", e.message);
await ready;
const send = (method, params = {}) => new Promise((resolve) => {
  const id = nextId++;
  pending.set(id, resolve);
  ws.send(JSON.stringify({ id: nextId++, method: "Target.sendMessageToTarget", params: { targetId: target, message: JSON.stringify({ id, method, params }) } }));
});
const evaluate = async (expr) => { const r = await send("Runtime.evaluate", { expression: expr, returnByValue: true, awaitPromise: true }); if (r.error || r.result?.wasThrown) throw new Error(JSON.stringify(r)); return r.result.result.value; };
const until = async (expr, what, ms = 600000) => { const end = Date.now() + ms; let k = 0; for (;;) { const v = await evaluate(expr).catch((e) => { if (process.env.TIMELINE_DEBUG) console.log("eval failed", e.message.slice(0, 300)); return null; }); if (v) return v; if (Date.now() > end) throw new Error("timeout " + what); if (process.env.TIMELINE_DEBUG && ++k % 30 === 0) console.log(what, await evaluate(`(document.querySelector(".local-downloads-page")?.innerText ?? document.body.innerText).slice(0, 300)`).catch((e) => e.message)); await sleep(100); } };
try {
  await until(`(() => { if (document.querySelector(".local-downloads-page")) return true; const e=[...document.querySelectorAll(".sidebar-nav button")].find(b=>b.textContent.includes("本地与下载")); e?.click(); return false; })()`, "page", 60000);
  if (values.css) await evaluate(`(() => { const s=document.createElement("style"); s.textContent=${JSON.stringify(values.css)}; document.head.appendChild(s); return true; })()`);
  if (values.pre) await evaluate(values.pre);
  await sleep(2000);
  for (const [i, folder] of folders.entries()) {
    if (values.clear && i > 0) { await evaluate(`[...document.querySelectorAll("button")].find(b=>b.textContent.trim()==="清空列表").click()`); await sleep(1500); }
    await until(`[...document.querySelectorAll("button")].some(b=>b.textContent.trim()==="选择目录" && !b.disabled) && !(document.querySelector(".local-summary")?.textContent??"").includes("正在读取")`, "idle", 180000);
    await sleep(500);
    records.length = 0;
    // The timeline's clock runs only once the inspector is set up as its own front end sets it up.
    for (const m of ["Inspector.enable", "Inspector.initialized", "Runtime.enable", "Page.enable", "Timeline.enable"]) await send(m);
    await send("Timeline.setInstruments", { instruments: process.env.TIMELINE_SAMPLES ? ["ScriptProfiler", "Timeline"] : ["Timeline"] });
    await send("Timeline.start", { maxCallStackDepth: 0 });
    if (process.env.TIMELINE_SAMPLES) await send("ScriptProfiler.startTracking", { includeSamples: true });
    await evaluate(`(() => {
      const w = window.__w = { start: performance.now(), listAt: 0, rowsAt: 0, done: false, cleared: false, frames: [] };
      const mo = new MutationObserver(() => {
        const text = document.querySelector(".success-panel")?.textContent ?? "";
        if (!/已扫描/.test(text)) { w.cleared = true; return; }
        if (w.cleared && !w.listAt) { w.listAt = performance.now(); console.timeStamp("success text"); }
        if (w.listAt && !w.rowsAt && document.querySelector(".local-table-body .local-row")) { w.rowsAt = performance.now(); console.timeStamp("rows"); setTimeout(() => { w.done = true; mo.disconnect(); }, 2500); }
      });
      mo.observe(document.body, { subtree: true, childList: true, characterData: true });
      let last = 0; const frame = () => { const now = performance.now(); if (last) w.frames.push([last, now - last]); last = now; if (!w.done) requestAnimationFrame(frame); }; requestAnimationFrame(frame);
      console.timeStamp("press");
      setTimeout(() => [...document.querySelectorAll("button")].find(b=>b.textContent.trim()==="选择目录").click());
      return true; })()`);
    const w = await until(`window.__w.done ? window.__w : null`, "list");
    samples = []; const gotSamples = new Promise((r) => (samplesDone = r));
    await send("Timeline.stop"); if (process.env.TIMELINE_SAMPLES) await send("ScriptProfiler.stopTracking");
    if (process.env.TIMELINE_SAMPLES) await Promise.race([gotSamples, sleep(5000)]); else await sleep(300);
    console.log(`\n== ${path.basename(folder)}: press to text ${(w.listAt - w.start).toFixed(0)} ms, rows ${(w.rowsAt - w.listAt).toFixed(0)} ms after the text`);
    const bigFrames = w.frames.filter(([, d]) => d > 40).map(([t, d]) => `${(t - w.listAt).toFixed(0)}:${d.toFixed(0)}`);
    console.log("  frame gaps > 40 ms (from the text): " + bigFrames.join(" "));
    if (values.out) writeFileSync(values.out.replace(".json", `-${i}.json`), JSON.stringify(records));
    if (values.out && samples.length) writeFileSync(values.out.replace(".json", `-${i}-samples.json`), JSON.stringify(samples));
    // Analysis: times in seconds on the timeline's clock.
    const stamps = []; const walkS = (x) => { if (x.type === "TimeStamp") stamps.push(x); (x.children ?? []).forEach(walkS); }; records.forEach(walkS);
    const stamp = (label) => stamps.find((r) => r.data?.message === label)?.startTime;
    const t0 = stamp("success text");
    const rel = (t) => ((t - t0) * 1000).toFixed(0);
    const sum = (r, acc = {}) => { for (const c of r.children ?? []) { const d = ((c.endTime ?? c.startTime) - c.startTime) * 1000; acc[c.type] = (acc[c.type] ?? 0) + d; } return acc; };
    const describe = (r, depth = 0) => {
      const d = ((r.endTime ?? r.startTime) - r.startTime) * 1000;
      const name = r.type + (r.data?.name ? `[${r.data.name}]` : "") + (r.data?.type ? `(${r.data.type})` : "") + (r.data?.functionName ? `(${r.data.functionName})` : "") + (r.data?.url ? `(${String(r.data.url).slice(-30)})` : "");
      let out = `${"  ".repeat(depth)}${rel(r.startTime)} ${d.toFixed(1)} ms ${name}`;
      const kids = (r.children ?? []).filter((c) => ((c.endTime ?? c.startTime) - c.startTime) * 1000 >= 1.5);
      for (const c of kids.slice(0, 14)) out += "\n    " + describe(c, depth + 1);
      return out;
    };
    const tr = stamp("rows");
    const engine = {}; const hits = [];
    const walkE = (x, top) => { for (const c of x.children ?? []) { const d = (c.endTime - c.startTime) * 1000; if (["RecalculateStyles", "Layout", "Paint", "Composite"].includes(c.type)) { engine[c.type] = (engine[c.type] ?? 0) + d; if (d >= 3) hits.push(`${((c.startTime - tr) * 1000).toFixed(0)}:${c.type}:${d.toFixed(1)}`); } walkE(c, top); } };
    const near = records.filter((x) => x.startTime > tr - 0.05 && x.startTime < tr + 1.0);
    near.forEach((x) => walkE(x, x));
    console.log("  engine work from rows-50ms to rows+1s:", Object.fromEntries(Object.entries(engine).map(([k, v]) => [k, v.toFixed(1)])));
    console.log("  pieces >= 3 ms (from rows):", hits.join(" "));
    console.log("  top records >= 20 ms near rows:", near.filter((x) => (x.endTime - x.startTime) * 1000 >= 20).map((x) => `${((x.startTime - tr) * 1000).toFixed(0)}:${((x.endTime - x.startTime) * 1000).toFixed(0)}`).join(" "));
  }
} finally {
  ws.close(); child.kill("SIGTERM"); await sleep(500); rmSync(home, { recursive: true, force: true });
}
