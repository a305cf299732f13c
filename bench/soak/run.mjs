// Soak of the real client under Xvfb: song changes (play, seek, next) through a queue of cloud songs
// of the stand-in and a queue of local files with embedded covers and lyrics, switching between the
// two every 25 changes. Reports
//   - the web process's resident memory after a warm-up and its growth to the end (goal: <= 30 MB),
//   - object addresses (blob: URLs) still alive at the end, and how many of them nothing on the
//     page shows any more (goal: none),
//   - whether the song shown after each change is the one the actions call for, and whether the
//     stored player snapshot agrees with the screen at the end.
//   node bench/soak/run.mjs [--changes 500]
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";
import { PASSWORD, PHONE, click, forgetSignIn, sleep, startStandIn, typeInto, waitFor } from "../../tests/client/support.mjs";

const { values } = parseArgs({ options: { changes: { type: "string", default: "500" }, warmup: { type: "string", default: "50" } } });
const CHANGES = Number(values.changes);
const WARMUP = Number(values.warmup);
const PHASE = 25;

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1];
  } catch {
    return "0";
  }
}

/** The web processes started under this process (the driver, the client and its engine). */
function webProcesses() {
  const mine = String(process.pid);
  return readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .filter((pid) => {
      try {
        if (!readFileSync(`/proc/${pid}/comm`, "utf8").trim().startsWith("WebKitWebProces")) return false;
      } catch {
        return false;
      }
      for (let p = parentOf(pid), hops = 0; p !== "0" && p !== "1" && hops < 20; p = parentOf(p), hops++) if (p === mine) return true;
      return false;
    });
}

function rssMiB(pids) {
  let kib = 0;
  for (const pid of pids) {
    try {
      const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
      kib += Number(line.split(/\s+/)[1]);
    } catch {
      // gone
    }
  }
  return kib / 1024;
}

/** An mp3 of the stand-in with its tag replaced by one holding a title, a lyric and a cover. */
function taggedMp3(bytes, title, coverBytes) {
  const syncSafe = (n) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
  const oldSize = bytes.subarray(0, 3).toString("latin1") === "ID3" ? 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]) : 0;
  const size4 = (n) => [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
  const frame = (id, body) => Buffer.concat([Buffer.from(id, "latin1"), Buffer.from([...size4(body.length), 0, 0]), body]);
  const frames = Buffer.concat([
    frame("TIT2", Buffer.concat([Buffer.from([3]), Buffer.from(title, "utf8")])),
    frame("TPE1", Buffer.concat([Buffer.from([3]), Buffer.from("Soak Band", "utf8")])),
    frame("USLT", Buffer.concat([Buffer.from([3]), Buffer.from("chi", "latin1"), Buffer.from([0]), Buffer.from(`[00:00.20]${title} 第一句\n[00:01.50]${title} 第二句`, "utf8")])),
    frame("APIC", Buffer.concat([Buffer.from([0]), Buffer.from("image/jpeg", "latin1"), Buffer.from([0, 3, 0]), coverBytes])),
  ]);
  return Buffer.concat([Buffer.from("ID3", "latin1"), Buffer.from([3, 0, 0, ...syncSafe(frames.length)]), frames, bytes.subarray(oldSize)]);
}

/** A real JPEG cover of about 150 KB made with sox's spectrogram of noise, or a filler of that size. */
function cover(dir, n) {
  const file = path.join(dir, `cover-${n}.png`);
  try {
    execFileSync("sox", ["-n", "-n", "synth", "2", "noise", `${n * 100 + 200}`, "spectrogram", "-x", "600", "-y", "500", "-o", file], { stdio: "ignore" });
    return readFileSync(file);
  } catch {
    return Buffer.alloc(150_000, n);
  }
}

const audioState = `async () => {
  const audio = document.querySelector(".player-bar audio");
  const title = document.querySelector(".player-bar .song-title")?.textContent ?? "";
  return audio ? { src: audio.getAttribute("src"), time: audio.currentTime, paused: audio.paused, error: audio.error && audio.error.code, title } : null;
}`;

const standIn = await startStandIn();
const work = tempDir("orvale-soak-");
try {
  const login = await (await fetch(`${standIn.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" }),
  })).json();
  const mp3 = Buffer.from(await (await fetch(`${standIn.url}/api/songs/503/stream`, { headers: { Authorization: `Bearer ${login.data.accessToken}` } })).arrayBuffer());
  const music = path.join(work, "music");
  mkdirSync(music, { recursive: true });
  const localTitles = [];
  for (let i = 1; i <= 8; i++) {
    const title = `本地歌曲 ${String(i).padStart(2, "0")}`;
    localTitles.push(title);
    writeFileSync(path.join(music, `soak-${i}.mp3`), taggedMp3(mp3, title, cover(work, i)));
  }
  copyFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"), path.join(music, "harbour.flac"));

  const script = path.join(work, "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [music] }]));
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  const ours = webProcesses();
  if (ours.length === 0) throw new Error("no web process of the client found");
  try {
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.clear(); localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "local-downloads"); }`, standIn.url);
    await client.gotoApp();
    // Count object addresses made and released from here on.
    const instrument = `async () => {
      if (window.__soak) return true;
      const live = new Map();
      const create = URL.createObjectURL.bind(URL);
      const revoke = URL.revokeObjectURL.bind(URL);
      URL.createObjectURL = (blob) => { const url = create(blob); live.set(url, (blob && blob.type) || "?"); return url; };
      URL.revokeObjectURL = (url) => { live.delete(url); revoke(url); };
      window.__soak = { live };
      return true;
    }`;
    await client.run(instrument);
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    if (process.env.SOAK_VERBOSE) console.error("soak: local page");
    await waitFor(client, `async () => { const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "选择目录"); if (!b) return false; b.click(); return true; }`, "the folder button");
    await waitFor(client, `async () => document.querySelectorAll(".local-row:not(.table-head)").length === 9`, "nine scanned songs", 60000);

    // Sign in from the library page.
    await waitFor(client, `async () => { const b = [...document.querySelectorAll("button, a")].find((b) => b.textContent.trim() === "云端音乐库"); if (!b) return false; b.click(); return true; }`, "the library entry");
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async () => document.querySelectorAll(".cloud-song-row").length > 0`, "the library", 20000);

    const rowsOf = (css) => client.run(`async (css) => [...document.querySelectorAll(css)].map((r) => r.querySelector(".song-title, .cell-title, td, div")?.textContent ?? r.textContent)`, css);
    const phases = [
      { page: "云端音乐库", rows: ".cloud-song-row:not(.table-head)", ready: ".cloud-song-row:not(.table-head)" },
      { page: "本地与下载", rows: ".local-row:not(.table-head)", ready: ".local-row:not(.table-head)" },
    ];

    let mismatches = 0;
    let failedChanges = 0;
    let warm = 0;
    const samples = [];
    let last = null;
    let lastTitles = [];
    for (let change = 0; change < CHANGES; change++) {
      if (change % PHASE === 0) {
        const phase = phases[(change / PHASE) % 2];
        await waitFor(client, `async (t) => { const b = [...document.querySelectorAll("button, a")].find((b) => b.textContent.trim() === t); if (!b) return false; b.click(); return true; }`, phase.page, 15000, phase.page);
        await waitFor(client, `async (css) => document.querySelectorAll(css).length > 0`, `rows of ${phase.page}`, 20000, phase.ready);
        lastTitles = await client.run(`async (css) => [...document.querySelectorAll(css)].map((r) => r.textContent)`, phase.rows);
        const start = change % lastTitles.length;
        await client.run(`async (css, i) => { document.querySelectorAll(css)[i].dispatchEvent(new MouseEvent("dblclick", { bubbles: true })); return true; }`, phase.rows, start);
        last = { start, steps: 0 };
      } else {
        await client.run(`async () => { document.querySelector('.player-bar [title="下一曲"]').click(); return true; }`);
        last.steps += 1;
      }
      const state = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.15 && !s.paused ? s : null; }`, `song change ${change}`, 20000).catch(() => null);
      if (!state) {
        failedChanges += 1;
        if (process.env.SOAK_VERBOSE) console.error(`soak: change ${change} did not start`, await client.run(audioState));
        continue;
      }
      if (process.env.SOAK_VERBOSE) console.error(`soak: change ${change}: ${state.title}`);
      const expected = lastTitles[(last.start + last.steps) % lastTitles.length];
      if (!expected.includes(state.title)) mismatches += 1;
      // Seek into the song, as a listener would.
      await client.run(`async () => { const a = document.querySelector(".player-bar audio"); if (a && a.duration > 3) a.currentTime = a.duration / 2; return true; }`);
      if (change + 1 === WARMUP) warm = rssMiB(ours);
      if ((change + 1) % 50 === 0) {
        samples.push(Math.round(rssMiB(ours)));
        console.error(`soak: ${change + 1} changes, ${samples.at(-1)} MiB`);
      }
    }
    await sleep(1500);
    const end = rssMiB(ours);
    const objects = await client.run(`async () => {
      const live = [...window.__soak.live.keys()];
      const shown = new Set();
      for (const el of document.querySelectorAll("[src]")) shown.add(el.getAttribute("src"));
      for (const el of document.querySelectorAll("[style]")) for (const m of el.getAttribute("style").matchAll(/blob:[^)"']+/g)) shown.add(m[0]);
      const unshown = live.filter((u) => !shown.has(u));
      const kinds = {};
      for (const u of unshown) kinds[window.__soak.live.get(u)] = (kinds[window.__soak.live.get(u)] ?? 0) + 1;
      return { live: live.length, unshown: unshown.length, kinds: JSON.stringify(kinds) };
    }`);
    const snapshot = JSON.parse((await client.run(`async () => localStorage.getItem("music.player.snapshot")`)) ?? "null");
    const screen = await client.run(audioState);
    const snapshotSong = snapshot?.currentSong ?? snapshot?.state?.currentSong ?? null;
    const snapshotAgrees = Boolean(snapshotSong && screen && String(snapshotSong.title ?? "") === screen.title);

    console.log(`soak: ${CHANGES} song changes (play, seek, next), queues of ${lastTitles.length} songs, cloud and local alternating every ${PHASE}`);
    console.log(`  web process memory: ${warm.toFixed(0)} MiB after ${WARMUP} changes, ${end.toFixed(0)} MiB at the end, growth ${(end - warm).toFixed(1)} MiB (goal <= 30 MB); samples every 50: ${samples.join(", ")}`);
    console.log(`  object addresses alive at the end: ${objects.live}, of them shown by nothing on the page: ${objects.unshown} ${objects.kinds} (goal 0 for songs neither in a list nor queued)`);
    console.log(`  changes whose song did not start: ${failedChanges}; shown song differing from the queue's order: ${mismatches}`);
    console.log(`  stored snapshot names the song on screen: ${snapshotAgrees ? "yes" : "no"} (${snapshotSong?.title ?? "none"} / ${screen?.title ?? "none"})`);
  } finally {
    await client.close();
  }
} finally {
  standIn.stop();
  cleanupTemp();
}
