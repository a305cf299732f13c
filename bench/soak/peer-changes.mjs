// The engine's share of the soak's growth: the plain WebKitGTK window (bench/playcost/plain_player.c)
// changing the source of its one <audio> element --changes times the way the client's player does
// (play, wait for the position to move, seek to the middle, next), between songs it fetches whole
// and plays from object addresses, each revoked when the next one is in. Memory of its process tree
// (smaps_rollup) after the first song and at the end, each after a quiet wait, and every 50 changes.
//   node bench/soak/peer-changes.mjs --peer PLAIN_PLAYER [--changes 500] [--songs 4]
//        [--source blob|blob-kept|fetch-only|http] [--empty] [--quiet 20] [--samples 5]
// --source http plays the served files by their addresses instead, blob-kept makes one object
// address per song once and keeps it, fetch-only plays the served addresses but still fetches each
// song whole into an object address (revoked at once); --empty empties the element
// (removeAttribute("src") and load()) before each next source.
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { anonRegions, settledPss, sleep, treePss } from "./tree.mjs";
import { cleanupTemp, tempDir } from "../../tests/client/harness.mjs";

const { values } = parseArgs({
  options: {
    peer: { type: "string" },
    changes: { type: "string", default: "500" },
    songs: { type: "string", default: "4" },
    source: { type: "string", default: "blob" },
    empty: { type: "boolean", default: false },
    quiet: { type: "string", default: "20" },
    samples: { type: "string", default: "5" },
  },
});
if (!values.peer) throw new Error("--peer PLAIN_PLAYER is needed");
const CHANGES = Number(values.changes);
const SONGS = Number(values.songs);
const SETTLE = { quietMs: Number(values.quiet) * 1000, samples: Number(values.samples), everyMs: 2000 };
const CPUS = execFileSync("taskset", ["-cp", String(process.pid)], { encoding: "utf8" }).split(":").pop().trim();
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");

const work = tempDir("orvale-peer-changes-");
// Songs of different lengths (about 0.6 to 2.5 MB: larger than the stand-in's, which are tens of KB).
const songs = [];
for (let i = 0; i < SONGS; i++) {
  const file = path.join(work, `song-${i}.mp3`);
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", `sine=frequency=${220 + 55 * i}:duration=${40 + 40 * i}`, "-ac", "2", "-b:a", "128k", "-y", file]);
  songs.push(readFileSync(file));
}

const page = `<!doctype html><meta charset="utf-8"><title>peer</title><body><audio></audio><script>
const audio = document.querySelector("audio");
const params = new URLSearchParams(location.search);
const changes = Number(params.get("changes"));
const songs = Number(params.get("songs"));
const mode = params.get("source");
const blobs = mode === "blob";
const kept = new Map();
const empty = params.get("empty") === "1";
let url = "";
let change = 0;
const say = (text) => { document.title = text; };
let retries = 0;
let stalled = 0;
// The engine's reader of object addresses now and then fails a whole, playable song before its
// metadata; the client loads it again (a bounded number of times), and so does the peer.
function playing() {
  return new Promise((resolve, reject) => {
    const check = () => { if (audio.currentTime > 0.15 && !audio.paused) { done(); resolve(); } };
    const fail = () => {
      if (audio.readyState === 0 && tries < 8) { tries += 1; retries += 1; audio.load(); audio.play().catch(() => undefined); return; }
      done();
      reject(new Error("error " + (audio.error && audio.error.code)));
    };
    let tries = 0;
    let stalls = 0;
    // A load that neither plays nor fails is loaded again too (the client's bench counts it as a
    // change that did not start).
    const watch = () => setTimeout(() => {
      if (finished) return;
      stalled += 1;
      if (++stalls > 3) { done(); reject(new Error("stalled")); return; }
      audio.load();
      audio.play().catch(() => undefined);
      timer = watch();
    }, 10000);
    let timer = watch();
    let finished = false;
    const done = () => { finished = true; clearTimeout(timer); audio.removeEventListener("timeupdate", check); audio.removeEventListener("error", fail); };
    audio.addEventListener("timeupdate", check);
    audio.addEventListener("error", fail);
  });
}
let refetched = 0;
// A fetch that never answers would hold the run: it is given 10 s, and made again a bounded number of times.
async function fetchBlob(address) {
  for (let tries = 0; ; tries++) {
    try {
      return await (await fetch(address, { signal: AbortSignal.timeout(10000) })).blob();
    } catch (error) {
      if (tries >= 3) throw error;
      refetched += 1;
    }
  }
}
async function next() {
  const address = "/song-" + (change % songs) + ".mp3";
  let source = address;
  if (blobs) source = URL.createObjectURL(await fetchBlob(address));
  if (mode === "blob-kept") {
    if (!kept.has(address)) kept.set(address, URL.createObjectURL(await fetchBlob(address)));
    source = kept.get(address);
  }
  if (mode === "fetch-only") URL.revokeObjectURL(URL.createObjectURL(await fetchBlob(address)));
  if (empty && audio.getAttribute("src")) { audio.removeAttribute("src"); audio.load(); }
  audio.src = source;
  audio.load();
  if (url) URL.revokeObjectURL(url);
  url = blobs ? source : "";
  const started = playing();
  audio.play().catch(() => undefined);
  await started;
  if (audio.duration > 3) audio.currentTime = audio.duration / 2;
}
(async () => {
  try {
    await next();
    say("first");
    // The bench measures the first song, then lets the changes begin.
    while ((await fetch("/go")).status !== 204) await new Promise((resolve) => setTimeout(resolve, 300));
    for (change = 1; change <= changes; change++) {
      await next();
      if (change % 50 === 0 && change < changes) say("changes " + change);
      else if (params.get("verbose")) say("at " + change);
    }
    audio.loop = true;
    say("done " + retries + " " + stalled + " " + refetched);
  } catch (error) {
    say("error " + error.message);
  }
})();
</script></body>`;

let go = false;
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  const song = /^\/song-(\d+)\.mp3$/.exec(url.pathname);
  if (url.pathname === "/") {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(page);
  } else if (url.pathname === "/go") {
    res.writeHead(go ? 204 : 404);
    res.end();
  } else if (song && songs[Number(song[1])]) {
    const body = songs[Number(song[1])];
    const range = /bytes=(\d+)-(\d*)/.exec(req.headers.range ?? "");
    if (range) {
      const start = Number(range[1]);
      const end = range[2] ? Number(range[2]) : body.length - 1;
      res.writeHead(206, { "Content-Type": "audio/mpeg", "Accept-Ranges": "bytes", "Content-Range": `bytes ${start}-${end}/${body.length}`, "Content-Length": end - start + 1 });
      res.end(body.subarray(start, end + 1));
    } else {
      res.writeHead(200, { "Content-Type": "audio/mpeg", "Accept-Ranges": "bytes", "Content-Length": body.length });
      res.end(body);
    }
  } else {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const marker = `SOAK_SIDE=peer-changes-${process.pid}-${Date.now()}`;
const [key, value] = marker.split("=");
const query = `?verbose=${process.env.SOAK_VERBOSE ? 1 : ""}&changes=${CHANGES}&songs=${SONGS}&source=${values.source}&empty=${values.empty ? 1 : 0}`;
const child = spawn(values.peer, [base + query], { env: { ...process.env, [key]: value, NO_AT_BRIDGE: "1" }, stdio: ["ignore", "pipe", "inherit"] });
let titles = "";
child.stdout.on("data", (chunk) => { titles += chunk; if (process.env.SOAK_VERBOSE) process.stderr.write(`peer: ${chunk}`); });
const waitTitle = async (pattern, ms) => {
  const until = Date.now() + ms;
  while (!pattern.test(titles)) {
    if (/^error/m.test(titles)) throw new Error(`the peer failed: ${titles.split("\n").find((l) => l.startsWith("error"))}`);
    if (Date.now() > until) throw new Error(`the peer did not reach ${pattern}; titles: ${titles.trim().split("\n").slice(-3).join(" / ")}`);
    await sleep(100);
  }
};
const webRegions = (tree) => {
  const web = tree.rows.filter((r) => r.comm.startsWith("WebKitWebProces")).sort((a, b) => b.pss - a.pss)[0];
  return web ? anonRegions(web.pid) : null;
};
const describeRegions = (k) => (k ? Object.entries(k).map(([name, n]) => `${name} ${n.toFixed(1)}`).join(", ") + " MB" : "no web process");
const progress = [];
let first;
let end;
let firstLoad;
let endLoad;
const started = Date.now();
try {
  await waitTitle(/^first$/m, 30000);
  firstLoad = load();
  first = await settledPss(marker, SETTLE);
  first.regions = webRegions(first);
  go = true;
  for (let n = 50; n < CHANGES; n += 50) {
    await waitTitle(new RegExp(`^changes ${n}$`, "m"), 600000);
    const now = treePss(marker);
    progress.push(`${now.total.toFixed(0)}/${now.anon.toFixed(0)}`);
  }
  await waitTitle(/^done \d+ \d+ \d+$/m, 600000);
  endLoad = load();
  end = await settledPss(marker, SETTLE);
  end.regions = webRegions(end);
} finally {
  child.kill("SIGTERM");
  await new Promise((done) => (child.exitCode !== null ? done() : child.once("exit", done)));
  server.close();
  cleanupTemp();
}

const figures = (r) => `${r.total.toFixed(0)} MB PSS, ${r.anon.toFixed(0)} MB anonymous [${r.rows.filter((x) => x.pss > 5).map((x) => `${x.comm} ${x.pss.toFixed(0)} (anon ${x.anon.toFixed(0)})`).join(", ")}]`;
console.log(`plain window on cores ${CPUS}: ${CHANGES} changes of its <audio> source (${{ blob: "fetched whole, object addresses revoked at each change", "blob-kept": "one object address per song, made once", "fetch-only": "served addresses, each song also fetched whole into an object address revoked at once" }[values.source] ?? "served addresses"}${values.empty ? ", element emptied before each" : ""}), ${SONGS} songs, ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(`  after the first song: ${figures(first)}   load ${firstLoad}`);
console.log(`  web process's anonymous memory after the first song: ${describeRegions(first.regions)}`);
console.log(`  web process's anonymous memory at the end:          ${describeRegions(end.regions)}`);
console.log(`  every 50 changes (PSS/anonymous): ${progress.join(", ")} MB`);
const [, retried, stalled, refetched] = /^done (\d+) (\d+) (\d+)$/m.exec(titles);
console.log(`  loads made again: after a failure before the metadata ${retried}, after 10 s without playing or failing ${stalled}; fetches made again after 10 s ${refetched}`);
console.log(`  at the end: ${figures(end)}, anonymous growth ${(end.anon - first.anon).toFixed(1)} MB   load ${endLoad}`);
