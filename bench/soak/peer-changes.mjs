// The engine's share of the soak's growth: the plain WebKitGTK window (bench/playcost/plain_player.c)
// changing the source of its one <audio> element --changes times the way the client's player does
// (play, wait for the position to move, seek to the middle, next), between songs it fetches whole
// and plays from object addresses, each revoked when the next one is in. Memory of its process tree
// (smaps_rollup) after the first song and at the end, each after a quiet wait, and every 50 changes.
//   node bench/soak/peer-changes.mjs --peer PLAIN_PLAYER [--changes 500] [--songs 4]
//        [--source blob|http] [--empty] [--quiet 20] [--samples 5]
// --source http plays the served files by their addresses instead; --empty empties the element
// (removeAttribute("src") and load()) before each next source.
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { settledPss, sleep, treePss } from "./tree.mjs";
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
// Songs of different lengths (about 0.5 to 2.5 MB), as the stand-in's are.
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
const blobs = params.get("source") === "blob";
const empty = params.get("empty") === "1";
let url = "";
let change = 0;
const say = (text) => { document.title = text; };
let retries = 0;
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
    const done = () => { audio.removeEventListener("timeupdate", check); audio.removeEventListener("error", fail); };
    audio.addEventListener("timeupdate", check);
    audio.addEventListener("error", fail);
  });
}
async function next() {
  const address = "/song-" + (change % songs) + ".mp3";
  let source = address;
  if (blobs) source = URL.createObjectURL(await (await fetch(address)).blob());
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
    say("done " + retries);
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
  go = true;
  for (let n = 50; n < CHANGES; n += 50) {
    await waitTitle(new RegExp(`^changes ${n}$`, "m"), 600000);
    const now = treePss(marker);
    progress.push(`${now.total.toFixed(0)}/${now.anon.toFixed(0)}`);
  }
  await waitTitle(/^done \d+$/m, 600000);
  endLoad = load();
  end = await settledPss(marker, SETTLE);
} finally {
  child.kill("SIGTERM");
  await new Promise((done) => (child.exitCode !== null ? done() : child.once("exit", done)));
  server.close();
  cleanupTemp();
}

const figures = (r) => `${r.total.toFixed(0)} MB PSS, ${r.anon.toFixed(0)} MB anonymous [${r.rows.filter((x) => x.pss > 5).map((x) => `${x.comm} ${x.pss.toFixed(0)} (anon ${x.anon.toFixed(0)})`).join(", ")}]`;
console.log(`plain window on cores ${CPUS}: ${CHANGES} changes of its <audio> source (${values.source === "blob" ? "fetched whole, object addresses revoked at each change" : "served addresses"}${values.empty ? ", element emptied before each" : ""}), ${SONGS} songs, ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(`  after the first song: ${figures(first)}   load ${firstLoad}`);
console.log(`  every 50 changes (PSS/anonymous): ${progress.join(", ")} MB`);
console.log(`  loads made again after a failure before the metadata: ${/^done (\d+)$/m.exec(titles)[1]}`);
console.log(`  at the end: ${figures(end)}, anonymous growth ${(end.anon - first.anon).toFixed(1)} MB   load ${endLoad}`);
