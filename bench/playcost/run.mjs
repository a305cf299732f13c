// What playing a song costs in the real client, against the plainest WebKitGTK window playing the
// same song with one <audio> element (bench/playcost/plain_player.c, 1200 x 800), in one run:
//   (a) the plain window playing the song          (the peer; measured before and after the client)
//   (a') the plain window doing the client's job: the same bytes fetched whole and played from an
//        object address at the client's default volume (before and after the client; a second ratio)
//   (b) the client playing it, main window shown
//   (c) the client playing it, main window minimised
//   (d) the client playing it, main window shown, with the desktop lyrics window on
// Each for --seconds (default 30): the CPU time (utime + stime) of the whole process tree (the
// program and every engine process it started) over that time, as a share of one core, and the
// tree's PSS (smaps_rollup) at the end. Also the client's PSS after sign-in, before anything plays.
// bench/playcost/run-bench pins the whole run (this script, the stand-in, the driver, both sides) to
// the same cores, so that both sides meet the same contention; only the ratios within one run mean
// anything on a shared machine.
//   node bench/playcost/run.mjs --peer PLAIN_PLAYER [--seconds 30] [--only shown,minimised,lyrics]
//   --only floor: only the plain window, each way of playing (file or object address, volume 1 or
//   0.75) there and back
// Needs DISPLAY with a window manager (minimising), a D-Bus session with a keyring, ffmpeg.
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";
import { PASSWORD, PHONE, click, forgetSignIn, sleep, startStandIn, typeInto, waitFor } from "../../tests/client/support.mjs";
import { processesWith } from "../soak/tree.mjs";

const { values } = parseArgs({
  options: {
    peer: { type: "string" },
    seconds: { type: "string", default: "30" },
    only: { type: "string", default: "" },
    // Where the shown client's time goes (and the lyrics window's): the same measure with parts
    // of the page held still.
    attribution: { type: "boolean", default: false },
    // Also records each measurement's processes with perf (call graphs, 999 Hz) into this folder.
    perf: { type: "string" },
  },
});
if (!values.peer) throw new Error("--peer PLAIN_PLAYER is needed");
const SECONDS = Number(values.seconds);
const CPUS = execFileSync("taskset", ["-cp", String(process.pid)], { encoding: "utf8" }).split(":").pop().trim();
const TICK = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;
const SONG_SECONDS = 180;
const TITLE = "长夜的歌";

// --- the process tree of one side, found by a marker in its environment


function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return null;
  }
}

function pssKiB(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").split("\n").find((l) => l.startsWith("Pss:"));
    return Number(line.split(/\s+/)[1]);
  } catch {
    return 0;
  }
}

const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");

/** CPU of the tree over `seconds` (processes that appear meanwhile count from their start) and PSS at the end. */
let perfRuns = 0;
async function measure(marker, seconds) {
  const start = new Map(processesWith(marker).map((p) => [p.pid, { ...p, ticks: cpuTicks(p.pid) ?? 0 }]));
  const loadBefore = load();
  const recording = values.perf ? record([...start.keys()], seconds) : null;
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  await recording;
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const rows = [];
  for (const p of processesWith(marker)) {
    const now = cpuTicks(p.pid);
    if (now === null) continue;
    const before = start.get(p.pid)?.ticks ?? 0;
    rows.push({ pid: p.pid, comm: p.comm, cpu: (now - before) / TICK / wall, pss: pssKiB(p.pid) / 1024 });
  }
  const cpu = rows.reduce((s, r) => s + r.cpu, 0);
  const pss = rows.reduce((s, r) => s + r.pss, 0);
  return { cpu, pss, rows, load: `${loadBefore} -> ${load()}` };
}

/** perf record of these processes for `seconds`; the file's name is printed. */
function record(pids, seconds) {
  const file = path.resolve(values.perf, `playcost-${process.pid}-${++perfRuns}.data`);
  const perf = spawn("perf", ["record", "-q", "-F", "999", "-g", "-o", file, "-p", pids.join(","), "--", "sleep", String(seconds)], { stdio: "ignore" });
  console.log(`perf record ${perfRuns}: ${file}`);
  return new Promise((done) => perf.once("exit", done));
}

function pssOf(marker) {
  return processesWith(marker).reduce((s, p) => s + pssKiB(p.pid) / 1024, 0);
}

// --- the song: 180 s of stereo 128 kbit/s mp3 with a lyric line every 3 s

function makeSong(dir) {
  const file = path.join(dir, "song.mp3");
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", `sine=frequency=330:duration=${SONG_SECONDS}`, "-ac", "2", "-b:a", "128k", "-y", file]);
  const lines = [];
  for (let t = 0; t < SONG_SECONDS; t += 3) {
    const mm = String(Math.floor(t / 60)).padStart(2, "0");
    const ss = String(t % 60).padStart(2, "0");
    lines.push(`[${mm}:${ss}.00]第 ${t / 3 + 1} 行 长夜里的歌声慢慢地唱`);
  }
  return { file, lyric: lines.join("\n") };
}

async function upload(standIn, song) {
  const login = await (await fetch(`${standIn.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" }),
  })).json();
  const form = new FormData();
  form.set("file", new Blob([readFileSync(song.file)], { type: "audio/mpeg" }), `${TITLE}.mp3`);
  form.set("title", TITLE);
  form.set("singerId", "101");
  form.set("albumId", "151");
  form.set("duration", String(SONG_SECONDS));
  form.set("lyricFile", new Blob([song.lyric], { type: "text/plain" }), `${TITLE}.lrc`);
  const reply = await (await fetch(`${standIn.url}/api/songs/upload`, { method: "POST", headers: { Authorization: `Bearer ${login.data.accessToken}` }, body: form })).json();
  if (!reply?.data?.id) throw new Error(`upload failed: ${JSON.stringify(reply)}`);
  return reply.data.id;
}

// --- the peer

// How the client plays a cloud song: fetched whole, then from the file the shell keeps the bytes
// in, at its default volume. The engine's cost differs with the volume (and with an object address,
// which costs about a quarter more: `--only floor` measures both), so the bench also measures the
// plain window playing that way.
const CLIENT_JOB = { volume: 0.75 };

/**
 * The plain window playing the song: by default its file address at full volume; `job` makes it
 * play the way the client does (`volume`, and `blob`: the same bytes fetched whole and played from
 * an object address); `changes` also changes one small box's colour that often a second (as often as
 * the client's progress row changes), and `noCompositing` draws as the client's main window does
 * without a GPU.
 */
async function runPeer(dir, song, job = {}) {
  const volume = job.volume ?? 1;
  const name = `peer-${job.blob ? "blob" : "file"}-${volume}-${job.changes ?? 0}.html`;
  const page = path.join(dir, name);
  const start = job.blob
    ? `const get = new XMLHttpRequest(); get.open("GET", ${JSON.stringify(path.basename(song.file))}); get.responseType = "blob";
get.onload = () => { audio.src = URL.createObjectURL(new Blob([get.response], { type: "audio/mpeg" })); audio.play(); };
get.onerror = () => (document.title = "error"); get.send();`
    : `audio.src = ${JSON.stringify(path.basename(song.file))}; audio.play();`;
  writeFileSync(
    page,
    `<!doctype html><meta charset="utf-8"><title>peer</title><body><audio autoplay loop></audio>${job.changes ? `<div id="box" style="width:20px;height:12px;background:#000"></div>` : ""}<script>
const audio = document.querySelector("audio");
audio.volume = ${volume};
audio.addEventListener("timeupdate", () => { if (audio.currentTime > 0.5 && document.title !== "playing") document.title = "playing"; });
// The engine now and then fails an object address before it reads any of it (the client loads
// it again, a bounded number of times): so does the peer.
let retries = 0;
audio.addEventListener("error", () => {
  if (audio.src.startsWith("blob:") && audio.readyState === 0 && retries++ < 3) { audio.load(); audio.play(); }
  else document.title = "error";
});
${start}
${job.changes ? `const box = document.getElementById("box"); let n = 0; setInterval(() => { box.style.background = n++ % 2 ? "#000" : "#111"; }, ${Math.round(1000 / job.changes)});` : ""}
</script></body>`,
  );
  const marker = `PLAYCOST_SIDE=peer-${process.pid}-${Date.now()}`;
  const [key, value] = marker.split("=");
  const child = spawn(values.peer, [`file://${page}`, ...(job.noCompositing ? ["--no-compositing"] : [])], {
    env: { ...process.env, [key]: value, NO_AT_BRIDGE: "1" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let titles = "";
  child.stdout.on("data", (chunk) => (titles += chunk));
  try {
    // Playing: the page says so once its position has moved; then the same settling time as the client.
    const until = Date.now() + 60000;
    while (!/^(playing|error)$/m.test(titles)) {
      if (Date.now() > until) throw new Error("the peer did not start playing");
      await sleep(100);
    }
    if (/^error$/m.test(titles)) throw new Error(`the peer could not play the song (${name})`);
    await sleep(2000);
    return await measure(marker, SECONDS);
  } finally {
    child.kill("SIGTERM");
    await new Promise((done) => (child.exitCode !== null ? done() : child.once("exit", done)));
  }
}

// --- the client

const audioState = `async () => {
  const audio = document.querySelector(".player-bar audio");
  return audio ? { time: audio.currentTime, paused: audio.paused, title: document.querySelector(".player-bar .song-title")?.textContent ?? "", visibility: document.visibilityState } : null;
}`;

/** What the element holds, for a start that never comes. */
const elementState = `async () => {
  const a = document.querySelector(".player-bar audio");
  return a && { src: (a.getAttribute("src") ?? "").slice(0, 12), readyState: a.readyState, networkState: a.networkState, error: a.error?.code ?? null, paused: a.paused, time: a.currentTime };
}`;

async function playing(client) {
  const first = await waitFor(client, `async () => { const s = await (${audioState})(); return s && !s.paused && s.time > 0.2 ? s : null; }`, "the song to play", 60000).catch(async (failure) => {
    throw new Error(`${failure.message}\n  the audio element: ${JSON.stringify(await client.run(elementState).catch(() => null))}`);
  });
  await waitFor(client, `async (t) => { const s = await (${audioState})(); return s && !s.paused && s.time > t + 0.5; }`, "the song to keep playing", 60000, first.time);
}

/** Changes to the page's document per second while it plays (after a measurement, not during one). */
const mutationRate = `async (ms) => {
  let count = 0;
  const where = new Map();
  const name = (node) => {
    const el = node.nodeType === 1 ? node : node.parentElement;
    return el ? el.tagName.toLowerCase() + (el.className && typeof el.className === "string" ? "." + el.className.trim().split(/\\s+/).join(".") : "") : "?";
  };
  const observer = new MutationObserver((records) => {
    count += records.length;
    for (const r of records) {
      const key = name(r.target) + " " + r.type + (r.attributeName ? ":" + r.attributeName : "");
      where.set(key, (where.get(key) ?? 0) + 1);
    }
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  await new Promise((done) => setTimeout(done, ms));
  observer.disconnect();
  const top = [...where].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([k, n]) => k + " " + ((n * 1000) / ms).toFixed(1) + "/s");
  return { rate: (count * 1000) / ms, top };
}`;

function clientWindowId(title) {
  const ids = execFileSync("xdotool", ["search", "--name", `^${title}$`], { encoding: "utf8" }).trim().split("\n").filter(Boolean);
  return ids.at(-1);
}

/** One side's rows; `job` (the plain window playing as the client plays) adds a second ratio. */
function printRows(name, r, peer, job) {
  const changes = r.changes === undefined ? "" : `   page changes ${r.changes.rate.toFixed(1)}/s${r.windowChanges === undefined ? "" : `, lyrics window ${r.windowChanges.rate.toFixed(1)}/s`}`;
  console.log(`  ${name.padEnd(44)} CPU ${(r.cpu * 100).toFixed(1).padStart(5)} % of a core (${(r.cpu / peer.cpu).toFixed(2)}x${job ? `; ${(r.cpu / job.cpu).toFixed(2)}x same job` : ""})   PSS ${r.pss.toFixed(0).padStart(4)} MB (${(r.pss / peer.pss).toFixed(2)}x)   load ${r.load}${changes}`);
  for (const row of r.rows.filter((x) => x.cpu > 0.002 || x.pss > 20)) {
    console.log(`      ${`${row.comm} ${row.pid}`.padEnd(30)} ${(row.cpu * 100).toFixed(1).padStart(5)} %   ${row.pss.toFixed(0).padStart(4)} MB`);
  }
  if (r.changes) console.log(`      page changes by element: ${r.changes.top.join("; ")}`);
  if (r.windowChanges) console.log(`      lyrics window changes by element: ${r.windowChanges.top.join("; ")}`);
}

const work = tempDir("orvale-playcost-");
const song = makeSong(work);
const standIn = await startStandIn();
const results = {};
try {
  const songId = await upload(standIn, song);
  if (values.only.split(",").includes("floor")) {
    // What the plain window's cost owes to how it plays: each way there and back, in the same minutes.
    const jobs = [
      ["file address, volume 1", {}],
      ["file address, volume 0.75", { volume: 0.75 }],
      ["object address, volume 1", { blob: true }],
      ["object address, volume 0.75", { blob: true, volume: 0.75 }],
      ["file address, a box changed 3.2/s", { changes: 3.2 }],
      ["file address, a box changed 3.2/s, no compositing", { changes: 3.2, noCompositing: true }],
    ];
    const runs = [];
    for (const [name, job] of [...jobs, ...jobs.toReversed()]) runs.push([name, await runPeer(work, song, job)]);
    const base = runs.filter(([name]) => name === jobs[0][0]).map(([, r]) => r);
    const peer = { cpu: (base[0].cpu + base[1].cpu) / 2, pss: (base[0].pss + base[1].pss) / 2 };
    console.log(`the plain window playing a ${SONG_SECONDS} s mp3 for ${SECONDS} s on cores ${CPUS}, each way twice; ratios against its file address at volume 1`);
    for (const [name, r] of runs) printRows(`plain window, ${name}`, r, peer);
    process.exit(0);
  }
  results.peerBefore = await runPeer(work, song);
  results.jobBefore = await runPeer(work, song, CLIENT_JOB);

  const clientMarker = "ORVALE_TEST_DIR";
  const client = await startClient();
  try {
    const marker = `${clientMarker}=${client.dir}`;
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.clear(); localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "library"); }`, standIn.url);
    await client.gotoApp();
    await waitFor(client, `async () => { const b = [...document.querySelectorAll("button, a")].find((b) => b.textContent.trim() === "云端音乐库"); if (!b) return false; b.click(); return true; }`, "the library entry");
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async (t) => [...document.querySelectorAll(".cloud-song-row")].some((r) => r.textContent.includes(t))`, "the song in the library", 30000, TITLE);
    await sleep(3000);
    results.signedIn = pssOf(marker);

    await client.run(`async (t) => { const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes(t)); row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })); return true; }`, TITLE);
    await playing(client);
    await sleep(2000);

    const only = values.only ? new Set(values.only.split(",")) : null;
    if (!only || only.has("shown")) {
      results.shown = await measure(marker, SECONDS);
      results.shown.changes = await client.run(mutationRate, 5000);
    }

    if (values.attribution) {
      // The position reaches the page through the element's time updates: stopped at the document
      // (a capturing listener runs before the element's own), nothing on the page follows it.
      const seconds = Math.max(10, SECONDS / 2);
      results.attribution = [];
      results.attribution.push(["as it is", await measure(marker, seconds)]);
      // Out of the page, not only invisible: the engine repaints a hidden box's place at each change.
      await client.run(`async () => { const s = document.createElement("style"); s.id = "__bench_hide"; s.textContent = ".mini-progress { display: none; }"; document.head.append(s); return true; }`);
      results.attribution.push(["progress row out of the page", await measure(marker, seconds)]);
      await client.run(`async () => { window.__benchHold = (e) => e.stopPropagation(); document.addEventListener("timeupdate", window.__benchHold, true); return true; }`);
      results.attribution.push(["no time updates reach the page", await measure(marker, seconds)]);
      // What one visible change costs the engine and the shell, the page's script left out: with
      // the time updates still held, the elapsed time's text written as often as the page
      // changes while it plays (about three times a second), then the same writes to a hidden element.
      await client.run(`async () => { document.getElementById("__bench_hide").remove(); const el = document.querySelector(".mini-progress .progress-time"); window.__benchText = [el, [...el.childNodes]]; let n = 0; window.__benchWrites = setInterval(() => { el.textContent = String(n++ % 60); }, 312); return true; }`);
      results.attribution.push(["no time updates, one text written 3.2/s", await measure(marker, seconds)]);
      await client.run(`async () => { clearInterval(window.__benchWrites); const [shown, nodes] = window.__benchText; shown.replaceChildren(...nodes); const el = document.createElement("div"); el.id = "__bench_hidden"; el.style.display = "none"; document.body.append(el); let n = 0; window.__benchWrites = setInterval(() => { el.textContent = String(n++ % 60); }, 312); return true; }`);
      results.attribution.push(["no time updates, a hidden text written 3.2/s", await measure(marker, seconds)]);
      await client.run(`async () => { clearInterval(window.__benchWrites); document.getElementById("__bench_hidden").remove(); document.removeEventListener("timeupdate", window.__benchHold, true); return true; }`);
    }

    if (!only || only.has("minimised")) {
      const id = clientWindowId("Orvale") ?? null;
      execFileSync("xdotool", ["windowminimize", "--sync", id]);
      await waitFor(client, `async () => document.visibilityState === "hidden"`, "the page to be hidden", 15000).catch(() => null);
      results.minimisedVisibility = (await client.run(audioState)).visibility;
      await sleep(1000);
      results.minimised = await measure(marker, SECONDS);
      execFileSync("xdotool", ["windowactivate", "--sync", id]);
      await waitFor(client, `async () => document.visibilityState === "visible"`, "the page to be shown again", 15000).catch(() => null);
    }

    if (!only || only.has("lyrics")) {
      await waitFor(client, `async () => { const b = document.querySelector('.player-bar [title="桌面歌词"]'); if (!b) return false; b.click(); return true; }`, "the desktop lyrics switch");
      await client.switchTo("desktop-lyrics", 60000);
      await waitFor(client, `async () => (document.querySelector(".desktop-lyrics-line")?.textContent ?? "").includes("长夜")`, "a lyric line in the lyrics window", 60000);
      await client.switchTo("main");
        await sleep(2000);
      results.lyrics = await measure(marker, SECONDS);
      results.lyrics.changes = await client.run(mutationRate, 5000);
      await client.switchTo("desktop-lyrics");
      results.lyrics.windowChanges = await client.run(mutationRate, 5000);
      await client.switchTo("main");
      if (values.attribution) {
        // Where the lyrics window's time goes: with the snapshot held (the main window's writes
        // of its key dropped), the lyrics window shows nothing new and only its polls run; then,
        // still held, a 2 px layer of its page moved as often as the fill steps: what one frame
        // of that window costs, whatever moves in it.
        const seconds = Math.max(10, SECONDS / 2);
        results.lyricsAttribution = [];
        await client.run(`async () => { const own = Storage.prototype.setItem; window.__benchSetItem = own; Storage.prototype.setItem = function (key, value) { if (key !== "music.desktopLyrics.snapshot") own.call(this, key, value); }; return true; }`);
        results.lyricsAttribution.push(["the snapshot held", await measure(marker, seconds)]);
        await client.switchTo("desktop-lyrics");
        await client.run(`async () => { const dot = document.createElement("div"); dot.id = "__bench_dot"; dot.style.cssText = "position:absolute;left:0;top:0;width:2px;height:2px;background:rgba(255,0,0,0.5);will-change:transform"; document.body.append(dot); let n = 0; window.__benchMoves = setInterval(() => { dot.style.transform = "translateX(" + (n++ % 10) + "px)"; }, 250); return true; }`);
        results.lyricsAttribution.push(["the snapshot held, a 2 px layer moved 4/s", await measure(marker, seconds)]);
        await client.run(`async () => { clearInterval(window.__benchMoves); document.getElementById("__bench_dot").remove(); return true; }`);
        await client.switchTo("main");
        await client.run(`async () => { Storage.prototype.setItem = window.__benchSetItem; return true; }`);
      }
    }
    const state = await client.run(audioState);
    results.stillPlaying = state && !state.paused && state.title === TITLE;
  } finally {
    await client.close();
  }
  results.jobAfter = await runPeer(work, song, CLIENT_JOB);
  results.peerAfter = await runPeer(work, song);
} finally {
  standIn.stop();
  cleanupTemp();
}

const mean = (a, b) => ({ cpu: (a.cpu + b.cpu) / 2, pss: (a.pss + b.pss) / 2 });
const peer = mean(results.peerBefore, results.peerAfter);
const job = mean(results.jobBefore, results.jobAfter);
console.log(`playing a ${SONG_SECONDS} s mp3 for ${SECONDS} s on cores ${CPUS}; ratios against the plain window (mean of its two runs), then`);
console.log(`against the same window doing the client's job ("same job": the song played from a file at volume ${CLIENT_JOB.volume})`);
printRows("(a) plain window, before the client", results.peerBefore, peer, job);
printRows("(a') plain window, same job, before", results.jobBefore, peer, job);
printRows("(a') plain window, same job, after", results.jobAfter, peer, job);
printRows("(a) plain window, after the client", results.peerAfter, peer, job);
console.log(`  client after sign-in, nothing played: PSS ${results.signedIn.toFixed(0)} MB (${(results.signedIn / peer.pss).toFixed(2)}x the playing plain window; goal <= 1.3x)`);
if (results.shown) printRows("(b) client, main window shown (goal <= 1.2x)", results.shown, peer, job);
for (const [name, r] of results.attribution ?? []) printRows(`    shown, ${name}`, r, peer, job);
if (results.minimised) printRows(`(c) client, minimised [page ${results.minimisedVisibility}] (goal <= 1.1x)`, results.minimised, peer, job);
if (results.lyrics) printRows("(d) client, desktop lyrics on (goal <= 1.5x)", results.lyrics, peer, job);
for (const [name, r] of results.lyricsAttribution ?? []) printRows(`    lyrics on, ${name}`, r, peer, job);
console.log(`  the song still playing at the end: ${results.stillPlaying ? "yes" : "NO"}`);
