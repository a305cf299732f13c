// Memory of a whole process tree (the program and every engine process it started), found by a
// marker in the processes' environment, and the plain WebKitGTK window that plays one song
// (bench/playcost/plain_player.c) as the peer it is measured against.
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The processes whose environment holds `marker` ("NAME=value"); the WebDriver is the bench's tool, not the client. */
export function processesWith(marker) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const comm = readFileSync(`/proc/${entry}/comm`, "utf8").trim();
      if (comm.startsWith("WebKitWebDrive")) continue;
      if (("\0" + readFileSync(`/proc/${entry}/environ`, "latin1")).includes(`\0${marker}\0`)) found.push({ pid: Number(entry), comm });
    } catch {
      // gone, or not ours
    }
  }
  return found;
}

/**
 * A process's smaps_rollup in MiB: `pss` (the figure the goals name), `anon` (Pss_Anon: the heaps,
 * which other programs on the machine do not share) and `priv` (Private_Clean + Private_Dirty). PSS
 * divides shared library pages among every process that maps them, so it falls when other WebKit
 * programs run on the machine at the same time; the anonymous share does not.
 */
export function rollup(pid) {
  const fields = {};
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").split("\n")) {
      const m = /^(\w+):\s+(\d+) kB/.exec(line);
      if (m) fields[m[1]] = Number(m[2]) / 1024;
    }
  } catch {
    // gone
  }
  return { pss: fields.Pss ?? 0, anon: fields.Pss_Anon ?? 0, priv: (fields.Private_Clean ?? 0) + (fields.Private_Dirty ?? 0) };
}

/** PSS of the tree in MiB (and its anonymous and private parts), with the share of each process. */
export function treePss(marker) {
  const rows = processesWith(marker).map((p) => ({ ...p, ...rollup(p.pid) }));
  const sum = (k) => rows.reduce((s, r) => s + r[k], 0);
  return { total: sum("pss"), anon: sum("anon"), priv: sum("priv"), rows };
}

/**
 * The figure after a quiet wait: the engine frees what it no longer needs on its own schedule (there
 * is no forced collection from outside), so the tree is left alone for `quietMs`, then sampled
 * `samples` times `everyMs` apart; the figure is the smallest sample, and all of them are kept.
 */
export async function settledPss(marker, { quietMs, samples, everyMs }) {
  await sleep(quietMs);
  const taken = [];
  for (let i = 0; i < samples; i++) {
    if (i > 0) await sleep(everyMs);
    taken.push(treePss(marker));
  }
  const least = taken.reduce((a, b) => (b.total < a.total ? b : a));
  return { ...least, samples: taken.map((t) => t.total), anonSamples: taken.map((t) => t.anon) };
}

/** 180 s of stereo 128 kbit/s mp3, the song the peer plays. */
export function makePeerSong(dir) {
  const file = path.join(dir, "peer-song.mp3");
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=180", "-ac", "2", "-b:a", "128k", "-y", file]);
  return file;
}

/** The peer playing `songFile`, measured with `settledPss` once it plays. */
export async function peerPss(binary, dir, songFile, settle) {
  const page = path.join(dir, "peer.html");
  writeFileSync(
    page,
    `<!doctype html><meta charset="utf-8"><title>peer</title><body><audio src="${path.basename(songFile)}" autoplay loop></audio><script>
const audio = document.querySelector("audio");
audio.addEventListener("timeupdate", () => { if (audio.currentTime > 0.5 && document.title !== "playing") document.title = "playing"; });
audio.addEventListener("error", () => (document.title = "error"));
</script></body>`,
  );
  const marker = `SOAK_SIDE=peer-${process.pid}-${Date.now()}`;
  const [key, value] = marker.split("=");
  const child = spawn(binary, [`file://${page}`], { env: { ...process.env, [key]: value, NO_AT_BRIDGE: "1" }, stdio: ["ignore", "pipe", "inherit"] });
  let titles = "";
  child.stdout.on("data", (chunk) => (titles += chunk));
  try {
    const until = Date.now() + 60000;
    while (!/^(playing|error)$/m.test(titles)) {
      if (Date.now() > until) throw new Error("the peer did not start playing");
      await sleep(100);
    }
    if (/^error$/m.test(titles)) throw new Error("the peer could not play the song");
    return await settledPss(marker, settle);
  } finally {
    child.kill("SIGTERM");
    await new Promise((done) => (child.exitCode !== null ? done() : child.once("exit", done)));
  }
}

/**
 * Where a process's anonymous memory lies, in MiB of `Anonymous:` by kind of mapping: the C
 * allocator's main heap ("[heap]"), its arenas for other threads (64 MiB reservations, the part in
 * use mapped writable and the rest not), the large reservations of the script engine's and the
 * engine's own allocators (above 64 MiB), the other anonymous maps, the stacks, and the written
 * private pages of mapped files (libraries' data, shared memory of other processes). Adjacent
 * anonymous mappings are taken as one reservation, since an arena or a heap is mapped in pieces.
 */
export function anonRegions(pid) {
  const kinds = { heap: 0, arenas: 0, reservations: 0, other: 0, stacks: 0, files: 0 };
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return kinds;
  }
  const maps = [];
  let current = null;
  for (const line of text.split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) {
      current = { start: parseInt(head[1], 16), end: parseInt(head[2], 16), name: head[3].trim(), anon: 0 };
      maps.push(current);
    } else if (current && line.startsWith("Anonymous:")) current.anon = Number(line.split(/\s+/)[1]) / 1024;
  }
  let group = null;
  const close = () => {
    if (!group) return;
    const size = group.end - group.start;
    const kind = size === 64 * 1024 * 1024 ? "arenas" : size > 64 * 1024 * 1024 ? "reservations" : "other";
    kinds[kind] += group.anon;
    group = null;
  };
  for (const m of maps) {
    if (m.name === "") {
      if (group && group.end === m.start) {
        group.end = m.end;
        group.anon += m.anon;
      } else {
        close();
        group = { start: m.start, end: m.end, anon: m.anon };
      }
      continue;
    }
    close();
    if (m.name === "[heap]") kinds.heap += m.anon;
    else if (m.name.startsWith("[stack")) kinds.stacks += m.anon;
    else kinds.files += m.anon;
  }
  close();
  return kinds;
}
