// The local library at real size, in the real client, against named peers:
//   - a listener's folder (bench/local-library/songs.mjs: mp3 of 3 MB, 180 s, a 200 KB JPEG cover,
//     artist/album folders) of 200 and of 2,000 songs: from the press of "选择目录" to the list
//     shown and to the last duration shown, with the largest gap between the page's animation
//     frames (and its longest task) meanwhile; a warm rescan; the covers shown before and after a
//     restart; all against a native TagLib pass reading tags, covers and audio properties of the
//     same files (bench/local-library/taglib_scan.cpp), page cache warm for both, in the same run
//   - (--only formats) first scan of a mixed folder of real-size mp3 (8 MB) and FLAC (25 MB) vs the
//     same tags in small files, rescans, TagLib
//   - first render of the local page with 5,000 songs vs a plain DOM build of the same rows in the
//     same web view, and the longest task while it renders
// Prints medians and ratios. Not a test: nothing here fails on a slow figure.
//   node bench/local-library/run.mjs --build build [--sizes 200,2000] [--runs 3] [--only scan|render|formats]
//        [--music DIR] [--files 200] [--profile]
// --music (or ORVALE_BENCH_MUSIC) keeps the made songs there for the next run (2,000 songs are 6 GB).
// --files is the size of the mixed folder of --only formats. --profile needs a client whose page
// times a scan's steps (run-bench --profile builds one) and prints, for each first scan of the
// mixed folder, where its time went.
import { execFileSync } from "node:child_process";
import { closeSync, copyFileSync, existsSync, mkdirSync, openSync, readFileSync, readSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";
import { sleep } from "../../tests/client/support.mjs";
import { cover, id3Tag, makeSongs } from "./songs.mjs";

const { values } = parseArgs({
  options: {
    build: { type: "string", default: "build" },
    files: { type: "string", default: "200" },
    runs: { type: "string", default: "3" },
    rows: { type: "string", default: "5000" },
    // One part only: "scan" (the folder scans and TagLib) or "render" (the first render, no files made).
    only: { type: "string" },
    // A folder to make the songs in and keep for the next run (default: ORVALE_BENCH_MUSIC, else a
    // temporary one).
    music: { type: "string", default: process.env.ORVALE_BENCH_MUSIC },
    // The sizes of the listener's folder (mp3 of 3 MB, 180 s, 200 KB cover, artist/album folders).
    sizes: { type: "string", default: "200,2000" },
    // Only the first scan until the list shows and the warm rescan: no wait for the durations, no
    // restart (for comparing builds of the page quickly).
    "list-only": { type: "boolean", default: false },
    profile: { type: "boolean", default: false },
  },
});
const files = Number(values.files);
globalThis.formatFiles = files;
const runs = Number(values.runs);
const rowCount = Number(values.rows);
const MB = 1000 * 1000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(0)} ms`.padStart(9);
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;

// ---------------------------------------------------------------- the music
const singers = ["周深", "林晓", "Lin Qiao", "陈奕", "The Harbour Band", "王菲菲", "Nadia K", "许嵩然"];
const albums = ["十一月", "Tide Songs", "夜航船", "城南旧事", "Blue Hour", "山海", "Northbound", "雨季"];
const lyricsOf = (i) =>
  Array.from({ length: 24 }, (_, l) => `[${String(Math.floor(l / 6)).padStart(2, "0")}:${String((l * 10) % 60).padStart(2, "0")}.00]第${i}首 第${l + 1}行 风吹过旧城的街`).join("\n");
const tagsOf = (i) => ({
  title: `第${i + 1}首 · 晚风${i % 7 === 0 ? " (Live)" : ""}`,
  singer: singers[i % singers.length],
  album: albums[Math.floor(i / 12) % albums.length],
  genre: i % 2 ? "流行" : "Folk",
  lyrics: lyricsOf(i),
});

/** MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, joint stereo: 417 bytes each (silence). */
function mpegFrames(bytes) {
  const frame = Buffer.alloc(417);
  frame.set([0xff, 0xfb, 0x90, 0x44]);
  const count = Math.max(1, Math.floor(bytes / frame.length));
  return Buffer.concat(Array.from({ length: count }, () => frame));
}

function makeFolders(work) {
  const big = path.join(work, "big");
  const small = path.join(work, "small");
  const pictures = path.join(work, "pictures");
  for (const dir of [big, small, pictures]) mkdirSync(dir, { recursive: true });
  const bigAudio = mpegFrames(8 * MB);
  const smallAudio = mpegFrames(8 * 417);
  // One FLAC of 25 MB (about 4.4 minutes of CD audio) and one of a second, copied and tagged per song.
  const bigFlac = path.join(work, "base-big.flac");
  const smallFlac = path.join(work, "base-small.flac");
  execFileSync("sox", ["-n", "-r", "44100", "-b", "16", "-c", "2", bigFlac, "synth", "265", "whitenoise", "vol", "0.5"]);
  execFileSync("sox", ["-n", "-r", "44100", "-b", "16", "-c", "2", smallFlac, "synth", "1", "pinknoise", "vol", "0.3"]);
  const all = { big: [], small: [] };
  for (let i = 0; i < files; i++) {
    const tags = tagsOf(i);
    const picture = cover(i);
    const album = `${String(i % 20).padStart(2, "0")} ${tags.album}`;
    const name = `${String(i + 1).padStart(3, "0")} ${tags.singer} - ${tags.title.replace(/[ ·()]/g, "_")}`;
    for (const [kind, root] of [
      ["big", big],
      ["small", small],
    ]) {
      const dir = path.join(root, tags.singer, album);
      mkdirSync(dir, { recursive: true });
      if (i % 2 === 0) {
        const file = path.join(dir, `${name}.mp3`);
        writeFileSync(file, Buffer.concat([id3Tag(tags, picture), kind === "big" ? bigAudio : smallAudio]));
        all[kind].push(file);
      } else {
        const file = path.join(dir, `${name}.flac`);
        const picturePath = path.join(pictures, `${i}.jpg`);
        writeFileSync(picturePath, picture);
        copyFileSync(kind === "big" ? bigFlac : smallFlac, file);
        execFileSync("metaflac", [
          "--remove-all-tags",
          `--set-tag=TITLE=${tags.title}`,
          `--set-tag=ARTIST=${tags.singer}`,
          `--set-tag=ALBUM=${tags.album}`,
          `--set-tag=GENRE=${tags.genre}`,
          `--set-tag=LYRICS=${tags.lyrics}`,
          `--import-picture-from=3|image/jpeg||600x600x24|${picturePath}`,
          file,
        ]);
        all[kind].push(file);
      }
    }
  }
  return { big, small, all };
}

// ---------------------------------------------------------------- the client
async function until(client, fnSource, what, timeoutMs = 600_000, ...args) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await client.run(fnSource, ...args).catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/**
 * Opens the local page from the sidebar, as a listener would. (Writing the stored page and
 * reloading loses a race: the page stores the page it shows in an effect after its first render,
 * which on a busy machine lands after the load the harness waits for and overwrites the write, so
 * the reload opened the library.) A client started on a data home whose last page was the local
 * one opens on it by itself.
 */
async function openLocalPage(client) {
  await until(
    client,
    `async () => {
      if (document.querySelector(".local-downloads-page")) return true;
      const entry = [...document.querySelectorAll(".sidebar-nav button")].find((b) => b.textContent.includes("本地与下载"));
      if (entry && entry.getAttribute("aria-current") !== "page") entry.click();
      return false;
    }`,
    "the local page",
    30_000,
  );
  await settle(client);
}

/**
 * The background passes over a new list (durations probed one song at a time, covers and lyrics
 * from the cache) are let finish before anything is timed, for at most two minutes.
 */
async function settle(client) {
  await sleep(500);
  await until(
    client,
    `async () => !(document.querySelector(".local-summary")?.textContent ?? "").includes("正在读取歌曲信息")`,
    "the background passes",
    120_000,
  ).catch(() => console.log("  (the background passes were still running after two minutes)"));
}

/** Presses a button and times, in the page, until the success panel shows `done` (a pattern). */
async function timeButton(client, label, done) {
  await until(
    client,
    `async (label) => [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === label && !b.disabled)`,
    `the button "${label}"`,
    60_000,
    label,
  );
  await client.run(
    `async (label, done) => {
      // One timing at a time: an observer left from the last press would match its own text
      // (still on screen) on any change of the list and end this timing before it began.
      window.__benchObserver?.disconnect();
      const bench = { start: 0, end: 0, cleared: false, done: false };
      window.__bench = bench;
      const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === label && !b.disabled);
      if (!button) throw new Error("no button " + label);
      const pattern = new RegExp(done);
      const check = () => {
        const text = document.querySelector(".success-panel")?.textContent ?? "";
        if (!bench.start || bench.done) return;
        // The press clears the panel first: a text seen before that is the last press's.
        if (!pattern.test(text)) {
          bench.cleared = true;
          return;
        }
        if (!bench.cleared) return;
        bench.end = performance.now();
        bench.done = true;
        observer.disconnect();
      };
      const observer = new MutationObserver(check);
      window.__benchObserver = observer;
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      setTimeout(() => {
        if (window.__orvaleScanProfile) {
          window.__orvaleScanProfile.reset();
          // The page's thread while the scan runs: messages posted back to back show every task
          // between them as a gap (the clock counts whole milliseconds, so gaps under 2 ms are
          // taken for none).
          const tasks = (window.__benchTasks = { busy: 0, longest: 0 });
          const channel = new MessageChannel();
          let last = performance.now();
          channel.port1.onmessage = () => {
            // Only what ran before the list was shown counts.
            const now = bench.done ? bench.end : performance.now();
            if (now - last >= 2) tasks.busy += now - last;
            tasks.longest = Math.max(tasks.longest, now - last);
            last = now;
            if (!bench.done) channel.port2.postMessage(0);
          };
          channel.port2.postMessage(0);
        }
        bench.start = performance.now();
        button.click();
      });
      return true;
    }`,
    label,
    done,
  );
  // A press whose work ends within the clock's step still counts (as 0 ms), so the wait is for the
  // mark, not for a positive difference.
  const { ms } = await until(client, `async () => (window.__bench.done ? { ms: window.__bench.end - window.__bench.start } : null)`, `"${label}"`);
  return ms;
}

/**
 * Where a first scan's time went, from the profile build's page: the wall-clock steps from the
 * press, and each timed phase's sum over the songs (awaited phases overlap four at a time).
 */
async function printProfile(client, what, files = globalThis.formatFiles) {
  // The cache's writes go on after the list is shown; the profile is read once they have ended.
  const profile = await until(
    client,
    `async () => { const p = window.__orvaleScanProfile?.read(); return p && p.marks["cache written"] ? { ...p, start: window.__bench.start, end: window.__bench.end, tasks: window.__benchTasks } : null; }`,
    "the scan's profile",
    60_000,
  );
  const steps = [
    ["press to walked (native walk and its reply)", "walked"],
    ["walked to files resolved (tags of every file)", "files resolved"],
    ["files resolved to songs built", "songs built"],
    ["songs built to listed (store and storage)", "listed"],
  ];
  console.log(`\n  profile of ${what} (${files} songs; wall clock from the press):`);
  let last = profile.start;
  for (const [name, mark] of steps) {
    const at = profile.marks[mark];
    if (at === undefined) continue;
    console.log(`    ${name.padEnd(52)} ${ms(at - last)}   ${((at - last) / files).toFixed(2)} ms a song`);
    last = at;
  }
  console.log(`    ${"listed to shown (the list renders)".padEnd(52)} ${ms(profile.end - last)}`);
  console.log(`    ${"the press to shown".padEnd(52)} ${ms(profile.end - profile.start)}   ${((profile.end - profile.start) / files).toFixed(2)} ms a song`);
  console.log(`    ${"the press to the cache's last write".padEnd(52)} ${ms(profile.marks["cache written"] - profile.start)}`);
  const busy = typeof profile.tasks.busy === "number" ? ms(profile.tasks.busy) : "      n/a";
  console.log(`    ${"the page's thread busy, the press to shown".padEnd(52)} ${busy}   longest task ${ms(profile.tasks.longest).trim()}`);
  console.log("    phase sums (calls; ms a song):");
  for (const [name, { ms: sum, count }] of Object.entries(profile.phases).sort((a, b) => b[1].ms - a[1].ms)) {
    console.log(`      ${name.padEnd(50)} ${ms(sum)}   ${String(count).padStart(5)} calls   ${(sum / files).toFixed(2)} ms a song`);
  }
  if (profile.held?.length) {
    console.log("    the thread held longest (from the press; the timed steps inside, the rest is the engine's: rendering, layout, GC):");
    for (const held of profile.held) {
      const steps = Object.entries(held.steps).sort((a, b) => b[1] - a[1]).map(([name, t]) => `${name} ${t.toFixed(0)}`).join(", ");
      console.log(`      at ${ms(held.start - profile.start).trim().padStart(8)}  ${ms(held.ms)}   ${steps || "-"}`);
    }
  }
}

async function scanRuns(folder, profiled = false) {
  const first = [];
  const warm = [];
  const restarted = [];
  for (let r = 0; r < runs; r++) {
    const script = path.join(tempDir("orvale-bench-dialogs-"), "dialogs.json");
    writeFileSync(script, JSON.stringify([{ paths: [folder] }]));
    const dataHome = tempDir("orvale-bench-home-");
    const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
    try {
      await openLocalPage(client);
      first.push(await timeButton(client, "选择目录", `已扫描 ${files} 首`));
      if (profiled) await printProfile(client, `first scan ${r + 1}`);
      await settle(client);
      warm.push(await timeButton(client, "重新扫描", `共 ${files} 首`));
      if (profiled) await printProfile(client, `rescan ${r + 1} in the same session`);
    } finally {
      await client.close();
    }
    // A new page load: only the metadata cache in the browser database is left.
    const again = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
    try {
      await openLocalPage(again);
      restarted.push(await timeButton(again, "重新扫描", `共 ${files} 首`));
      if (profiled) await printProfile(again, `rescan ${r + 1} after a restart`);
    } finally {
      await again.close();
    }
  }
  return { first: median(first), warm: median(warm), restarted: median(restarted) };
}

function taglib(list, count = Math.max(3, runs)) {
  const program = path.join(values.build, "bench-local", "taglib-scan");
  const times = [];
  let last;
  for (let r = 0; r < count; r++) {
    last = JSON.parse(execFileSync(program, list, { maxBuffer: 1 << 24 }).toString());
    times.push(last.ms);
  }
  if (last.titles !== list.length || last.covers !== list.length) throw new Error(`TagLib found ${last.titles} titles, ${last.covers} covers`);
  return median(times);
}

/**
 * `preloaded`: the press comes once the page has loaded every page's code in the background, which
 * it does in its first second, as a listener's first visit of the local page meets it. Otherwise
 * the press comes as soon as the sidebar is there, while that code may still be loading.
 */
async function renderRun(preloaded) {
  const dataHome = tempDir("orvale-bench-home-");
  const client = await startClient({ dataHome });
  try {
    await client.run(
      `async (count) => {
        const songs = Array.from({ length: count }, (_, i) => {
          const path = "/home/listener/音乐/" + (i % 40) + " 专辑/" + i + " 歌手 - 第" + i + "首歌.mp3";
          return { id: path, localPath: path, title: "第" + i + "首歌 · 晚风", singerName: "歌手" + (i % 97), albumTitle: (i % 40) + " 专辑",
            fileSize: 8000000 + i, fileFormat: "mp3", modifiedAt: 1700000000000 + i, sourceType: "local", duration: 180 + (i % 120),
            localMetadataKey: path + ":" + (8000000 + i) + ":" + (1700000000000 + i) + ":mp3" };
        });
        localStorage.setItem("music.localMusic", JSON.stringify({ songs, currentDirectory: "/home/listener/音乐" }));
        localStorage.setItem("music.currentPage", "settings");
      }`,
      rowCount,
    );
    const ours = [];
    const oursTask = [];
    const peer = [];
    for (let r = 0; r < runs; r++) {
      // Each run starts on another page: the page keeps the last one shown and would open on the
      // local page itself, so the press below would change nothing.
      await client.run(`async () => { localStorage.setItem("music.currentPage", "settings"); }`);
      await client.gotoApp();
      await until(client, `async () => [...document.querySelectorAll(".sidebar-nav button")].some((b) => b.textContent.includes("本地与下载"))`, "the sidebar", 30_000);
      await until(client, `async () => !document.querySelector(".local-downloads-page")`, "another page than the local one", 30_000);
      // The pages' code is loaded in order, the local page's among the first; the stylesheet of the
      // last page that has one is put in with its code.
      if (preloaded) await until(client, `async () => Boolean(document.querySelector('link[href*="UserCenterPage-"]'))`, "the pages' code", 30_000);
      const t = await client.run(
        `async (count) => {
          // The longest task: the largest gap between messages posted back to back.
          let longest = 0, last = performance.now(), watching = true;
          const channel = new MessageChannel();
          channel.port1.onmessage = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; if (watching) channel.port2.postMessage(0); };
          channel.port2.postMessage(0);
          const button = [...document.querySelectorAll(".sidebar-nav button")].find((b) => b.textContent.includes("本地与下载"));
          // Animation frames and timers are throttled in a window nobody looks at (Xvfb): the end is
          // seen by a mutation observer, and a forced layout stands in for the paint.
          await new Promise((resolve) => setTimeout(resolve, 50));
          longest = 0; last = performance.now();
          const start = performance.now();
          const shownAt = new Promise((resolve) => {
            const check = () => {
              const summary = document.querySelector(".local-summary")?.textContent ?? "";
              if (!summary.includes("本地共有 " + count + " 首") || !document.querySelector(".local-row:not(.table-head)")) return false;
              void document.body.offsetHeight;
              resolve(performance.now());
              return true;
            };
            const observer = new MutationObserver(() => { if (check()) observer.disconnect(); });
            observer.observe(document.body, { subtree: true, childList: true, characterData: true });
          });
          button.click();
          const shown = (await shownAt) - start;
          // The page goes on putting rows on screen after the first ones: watch its tasks a while longer.
          await new Promise((resolve) => { const c = new MessageChannel(); let n = 0; const end = performance.now() + 2000; c.port1.onmessage = () => { if (performance.now() < end) c.port2.postMessage(++n); else resolve(); }; c.port2.postMessage(0); });
          watching = false;
          return { shown, longest };
        }`,
        rowCount,
      );
      ours.push(t.shown);
      oursTask.push(t.longest);
      peer.push(
        await client.run(
          `async (count) => {
            const start = performance.now();
            const table = document.createElement("div");
            table.style.cssText = "position:fixed;inset:0;overflow:auto;background:#fff;z-index:9999";
            for (let i = 0; i < count; i++) {
              const row = document.createElement("div");
              row.style.cssText = "display:grid;grid-template-columns:2.4fr 1.2fr 90px 90px;height:54px;align-items:center";
              for (const text of ["第" + i + "首歌 · 晚风 歌手" + (i % 97), (i % 40) + " 专辑", "03:00", "7.6 MB"]) {
                const cell = document.createElement("span");
                cell.textContent = text;
                row.appendChild(cell);
              }
              table.appendChild(row);
            }
            document.body.appendChild(table);
            void document.body.offsetHeight;
            const shown = performance.now() - start;
            table.remove();
            return shown;
          }`,
          rowCount,
        ),
      );
    }
    return { ours: median(ours), longest: median(oursTask), peer: median(peer) };
  } finally {
    await client.close();
  }
}

// ---------------------------------------------------------------- a listener's folder
/**
 * Presses a folder button and watches, in the page, what the listener waits for: the list (the
 * success text `done` after the press cleared the panel), then every duration (the library's
 * stored list holding a duration for each of `files` songs, and no row on screen showing "--:--"),
 * and the page's frames meanwhile: the largest gap between animation frames and between messages
 * posted back to back (the longest task), from the press to the last duration.
 */
async function pressAndWatch(client, label, done, files) {
  await until(
    client,
    `async (label) => [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === label && !b.disabled)`,
    `the button "${label}"`,
    60_000,
    label,
  );
  await client.run(
    `async (label, done, files) => {
      window.__benchObserver?.disconnect();
      window.__benchWatch?.stop();
      const m = { start: 0, listAt: 0, durationsAt: 0, cleared: false, frameGap: 0, taskGap: 0, frameGapToList: 0, taskGapToList: 0, frames: 0, timedAtList: -1, writes: 0, writesAtList: 0 };
      window.__bench = m;
      // Each write of the library: how many songs it holds and how many of them have a duration.
      if (!window.__benchStore) {
        window.__benchStore = { count: 0, timed: 0 };
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          setItem.call(this, key, value);
          if (key !== "music.localMusic") return;
          // Counted in the text instead of parsed: parsing a list of thousands of songs here would
          // add a long task of the bench's own to the page's task that wrote it.
          const count = (pattern) => { let n = 0; for (const _ of value.matchAll(pattern)) n += 1; return n; };
          window.__benchStore = { count: count(/"sourceType":/g), timed: count(/"duration":(?!0[,}]|-|null)/g) };
          const bench = window.__bench;
          if (!bench) return;
          bench.writes += 1;
          // The list is written after the paint that shows it: its first write is what it showed.
          if (bench.listAt && bench.writes === bench.writesAtList + 1) bench.timedAtList = window.__benchStore.timed;
        };
      }
      const pattern = new RegExp(done);
      const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === label && !b.disabled);
      if (!button) throw new Error("no button " + label);
      let stopped = false;
      const finished = () => m.durationsAt > 0;
      const observer = new MutationObserver(() => {
        if (!m.start || m.listAt) return;
        const text = document.querySelector(".success-panel")?.textContent ?? "";
        if (!pattern.test(text)) {
          m.cleared = true;
          return;
        }
        if (!m.cleared || !document.querySelector(".local-table-body .local-row")) return;
        m.listAt = performance.now();
        m.timedAtList = window.__benchStore.timed;
        m.writesAtList = m.writes;
        // The gaps so far, and the one the list's own task is in.
        m.frameGapToList = Math.max(m.frameGap, m.listAt - lastFrame);
        m.taskGapToList = Math.max(m.taskGap, m.listAt - lastTask);
      });
      window.__benchObserver = observer;
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      let lastFrame = 0;
      const frame = () => {
        if (stopped) return;
        const now = performance.now();
        if (lastFrame) m.frameGap = Math.max(m.frameGap, now - lastFrame);
        lastFrame = now;
        m.frames += 1;
        const store = window.__benchStore;
        if (m.listAt && store.count === files && store.timed === files) {
          const rows = [...document.querySelectorAll(".local-table-body .local-row")];
          if (rows.length && !rows.some((row) => row.textContent.includes("--:--"))) m.durationsAt = now;
        }
        if (!finished()) requestAnimationFrame(frame);
      };
      const channel = new MessageChannel();
      let lastTask = 0;
      channel.port1.onmessage = () => {
        if (stopped) return;
        const now = performance.now();
        if (lastTask) m.taskGap = Math.max(m.taskGap, now - lastTask);
        lastTask = now;
        if (!finished()) channel.port2.postMessage(0);
      };
      window.__benchWatch = { stop: () => { stopped = true; observer.disconnect(); } };
      requestAnimationFrame(() => {
        m.start = performance.now();
        lastFrame = m.start;
        lastTask = m.start;
        requestAnimationFrame(frame);
        channel.port2.postMessage(0);
        window.__orvaleScanProfile?.reset();
        button.click();
      });
      return true;
    }`,
    label,
    done,
    files,
  );
  const list = await until(client, `async () => (window.__bench.listAt ? window.__bench : null)`, `the list after "${label}"`, 15 * 60_000);
  // The list's storage write comes at most 500 ms after the paint that shows it (none when a
  // rescan changes nothing).
  await until(
    client,
    `async () => (window.__bench.writes > window.__bench.writesAtList || performance.now() - window.__bench.listAt > 1500 ? true : null)`,
    `the list's write after "${label}"`,
    60_000,
  );
  const end = values["list-only"]
    ? null
    : await until(client, `async () => (window.__bench.durationsAt ? window.__bench : null)`, `every duration after "${label}"`, 30 * 60_000).catch(() => null);
  const last = end ?? (await client.run(`async () => window.__bench`));
  await client.run(`async () => window.__benchWatch.stop()`);
  return {
    list: list.listAt - list.start,
    durations: end ? end.durationsAt - end.start : NaN,
    timedAtList: last.timedAtList,
    frameGapToList: list.frameGapToList,
    taskGapToList: list.taskGapToList,
    frameGap: last.frameGap,
    taskGap: last.taskGap,
    frames: last.frames,
  };
}

/**
 * Rows whose cover shows a picture, counted by scrolling the whole table through, a few seconds of
 * scrolling per call (a call into the page may take 30 s at most, and frames come slowly on a busy
 * machine).
 */
async function shownCovers(client) {
  await client.run(`async () => { window.__benchCovers = { top: 0, seen: new Map(), done: false }; }`);
  for (;;) {
    const done = await client.run(`async () => {
      const state = window.__benchCovers;
      const body = document.querySelector(".local-table-body");
      if (!body) return true;
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const end = performance.now() + 5000;
      while (performance.now() < end) {
        body.scrollTop = state.top;
        await frame();
        await frame();
        for (const row of body.querySelectorAll(".local-row")) state.seen.set(row.title, Boolean(row.querySelector(".local-cover img[src^='blob:']")));
        if (state.top + body.clientHeight >= body.scrollHeight) {
          body.scrollTop = 0;
          return true;
        }
        state.top += Math.max(1, body.clientHeight - 52);
      }
      return false;
    }`);
    if (done) break;
  }
  return client.run(`async () => [...window.__benchCovers.seen.values()].filter(Boolean).length`);
}

/** Longest frame and task gaps from now until the background passes have ended. */
async function watchPasses(client) {
  await client.run(`async () => {
    const w = (window.__benchPasses = { frameGap: 0, taskGap: 0, start: performance.now(), end: 0 });
    const busy = () => (document.querySelector(".local-summary")?.textContent ?? "").includes("正在读取歌曲信息");
    let lastFrame = w.start, lastTask = w.start, seenIdle = 0;
    const frame = () => {
      const now = performance.now();
      w.frameGap = Math.max(w.frameGap, now - lastFrame);
      lastFrame = now;
      // Idle for a few frames in a row: the passes have ended (a pass may start on the list the last one saved).
      seenIdle = busy() ? 0 : seenIdle + 1;
      if (seenIdle >= 10) w.end = now;
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { const now = performance.now(); w.taskGap = Math.max(w.taskGap, now - lastTask); lastTask = now; if (!w.end) channel.port2.postMessage(0); };
    channel.port2.postMessage(0);
  }`);
  return until(client, `async () => (window.__benchPasses.end ? window.__benchPasses : null)`, "the background passes", 30 * 60_000);
}

async function listenerRun(folder, files) {
  const script = path.join(tempDir("orvale-bench-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [folder] }]));
  const dataHome = tempDir("orvale-bench-home-");
  const out = {};
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
  try {
    await openLocalPage(client);
    out.first = await pressAndWatch(client, "选择目录", `已扫描 ${files} 首`, files);
    if (values.profile) {
      // The profile's figures end where the list showed; the longest task is the watch's.
      await client.run(`async () => { window.__bench.end = window.__bench.listAt; window.__benchTasks = { busy: null, longest: window.__bench.taskGapToList }; }`);
      await printProfile(client, "the first scan", files);
    }
    if (values["list-only"]) {
      out.rescan = await pressAndWatch(client, "重新扫描", `共 ${files} 首`, files);
      if (values.profile) {
        await client.run(`async () => { window.__bench.end = window.__bench.listAt; window.__benchTasks = { busy: null, longest: window.__bench.taskGapToList }; }`);
        await printProfile(client, "the warm rescan", files);
      }
      return out;
    }
    out.firstPasses = await watchPasses(client);
    out.coversBefore = await shownCovers(client);
    out.rescan = await pressAndWatch(client, "重新扫描", `共 ${files} 首`, files);
  } finally {
    await client.close();
  }
  // A new page load: the stored list and the metadata cache in the browser database are left.
  const again = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
  try {
    await until(again, `async () => Boolean(document.querySelector(".local-table-body .local-row"))`, "the local page after a restart", 60_000);
    out.restartPasses = await watchPasses(again);
    out.coversAfter = await shownCovers(again);
  } finally {
    await again.close();
  }
  return out;
}

/** TagLib reading tags, covers and audio properties of the same files: the peer. Medians. */
function taglibWithAudio(list, count) {
  const program = path.join(values.build, "bench-local", "taglib-scan");
  const times = [];
  let last;
  for (let r = 0; r < count; r++) {
    last = JSON.parse(execFileSync(program, list, { maxBuffer: 1 << 24 }).toString());
    times.push(last.ms);
  }
  if (last.titles !== list.length || last.covers !== list.length || last.durations !== list.length)
    throw new Error(`TagLib found ${last.titles} titles, ${last.covers} covers, ${last.durations} durations`);
  return median(times);
}

/** Every byte of every file once through the page cache, so both sides read from memory. */
function warmWhole(list) {
  const buffer = Buffer.alloc(4 << 20);
  for (const file of list) {
    const fd = openSync(file, "r");
    while (readSync(fd, buffer, 0, buffer.length, null) > 0);
    closeSync(fd);
  }
}

const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

async function listenerSets() {
  const root = values.music ? path.resolve(values.music) : tempDir("orvale-bench-local-");
  for (const files of values.sizes.split(",").map(Number)) {
    console.log(`\nmaking (or finding) ${files} songs: mp3 of 3 MB, 180 s, a 200 KB JPEG cover, artist/album folders ...`);
    const music = makeSongs(path.join(root, `songs-${files}`), files);
    warmWhole(music.all);
    const before = taglibWithAudio(music.all, 3);
    const loadBefore = load();
    const runsOut = [];
    for (let r = 0; r < runs; r++) runsOut.push(await listenerRun(music.folder, files));
    const after = taglibWithAudio(music.all, 3);
    const peer = median([before, after]);
    const pick = (f) => median(runsOut.map(f));
    // The rescan's ratio moves with both of its figures: each run's own pair, beside the medians.
    const perRun = runsOut.map((o, r) => `${r + 1}: ${o.first.list.toFixed(0)} / ${o.rescan.list.toFixed(0)} ms (${ratio(o.rescan.list, o.first.list)})`);
    if (values["list-only"]) {
      console.log(`\n${files} songs in the client, list only, medians of ${runs} (load average ${loadBefore} before, ${load()} after)`);
      line("TagLib: tags, covers, durations (peer)", peer);
      line("press to list shown", pick((o) => o.first.list), ["TagLib", peer]);
      line("largest frame gap, press to list shown", pick((o) => o.first.frameGapToList), ["50 ms", 50]);
      line("longest task, press to list shown", pick((o) => o.first.taskGapToList), ["50 ms", 50]);
      line("warm rescan: press to list shown", pick((o) => o.rescan.list), ["the first scan", pick((o) => o.first.list)]);
      line("largest frame gap, warm rescan to list", pick((o) => o.rescan.frameGapToList), ["50 ms", 50]);
      console.log(`  ${"each run: first scan / warm rescan to list".padEnd(44)} ${perRun.join(", ")}`);
      continue;
    }
    console.log(`\n${files} songs in the client, medians of ${runs} (load average ${loadBefore} before, ${load()} after)`);
    line("TagLib: tags, covers, durations (peer)", peer, ["TagLib before the client", before]);
    line("press to list shown", pick((o) => o.first.list), ["TagLib", peer]);
    line("press to every duration shown", pick((o) => o.first.durations), ["TagLib", peer]);
    line("largest frame gap, press to list shown", pick((o) => o.first.frameGapToList), ["50 ms", 50]);
    line("longest task, press to list shown", pick((o) => o.first.taskGapToList), ["50 ms", 50]);
    line("largest frame gap, press to last duration", pick((o) => o.first.frameGap), ["50 ms", 50]);
    line("longest task, press to last duration", pick((o) => o.first.taskGap), ["50 ms", 50]);
    line("largest frame gap, passes after the scan", pick((o) => o.firstPasses.frameGap), ["50 ms", 50]);
    line("warm rescan: press to list shown", pick((o) => o.rescan.list), ["the first scan", pick((o) => o.first.list)], ["TagLib", peer]);
    line("largest frame gap, warm rescan", pick((o) => o.rescan.frameGap), ["50 ms", 50]);
    console.log(`  ${"each run: first scan / warm rescan to list".padEnd(44)} ${perRun.join(", ")}`);
    console.log(`  ${"durations kept by the warm rescan".padEnd(44)} ${runsOut.map((o) => `${o.rescan.timedAtList}/${files}`).join(", ")}`);
    console.log(`  ${"durations shown with the first list".padEnd(44)} ${runsOut.map((o) => `${o.first.timedAtList}/${files}`).join(", ")}`);
    console.log(`  ${"covers shown before / after a restart".padEnd(44)} ${runsOut.map((o) => `${o.coversBefore}/${o.coversAfter} of ${files}`).join(", ")}`);
    line("after a restart: passes until done", pick((o) => o.restartPasses.end - o.restartPasses.start));
    line("largest frame gap, passes after a restart", pick((o) => o.restartPasses.frameGap), ["50 ms", 50]);
    line("longest task, passes after a restart", pick((o) => o.restartPasses.taskGap), ["50 ms", 50]);
  }
}

// ---------------------------------------------------------------- run
const line = (name, value, ...against) =>
  console.log(`  ${name.padEnd(44)} ${ms(value)}   ${against.map(([n, v]) => `${ratio(value, v)} of ${n}`).join(", ")}`);
// Gigabytes of songs: never left behind, also when a step fails.
process.on("exit", () => cleanupTemp());
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(130));
if (![undefined, "scan", "render", "formats"].includes(values.only)) throw new Error(`--only takes "scan", "render" or "formats", not "${values.only}"`);
if (values.only === undefined || values.only === "scan") await listenerSets();
if (values.only === "formats") {
  const work = values.music ? path.resolve(values.music) : tempDir("orvale-bench-local-");
  console.log(`making ${files} songs (half mp3 of 8 MB, half FLAC of 25 MB) and the same tags in small files ...`);
  // The name of the marker changes with what the songs hold (v2: real JPEG covers).
  const marker = path.join(work, `made-${files}-v2`);
  let music;
  if (values.music && existsSync(marker)) music = JSON.parse(readFileSync(marker, "utf8"));
  else {
    music = makeFolders(work);
    if (values.music) writeFileSync(marker, JSON.stringify(music));
  }

  // Page cache warm for every side: the heads of a large set (2,000 songs are 33 GB, more than
  // the machine's memory) would otherwise come from the disk for the client's first scan and from
  // memory for TagLib's runs after it. The first 512 KiB of every file hold what the client's
  // reads ask for (its first read is 256 KiB); one TagLib pass reads what TagLib reads.
  const warm = (list) => {
    const buffer = Buffer.alloc(512 * 1024);
    for (const file of list) {
      const fd = openSync(file, "r");
      readSync(fd, buffer, 0, buffer.length, 0);
      closeSync(fd);
    }
    taglib(list, 1);
  };
  warm(music.all.big);
  const big = await scanRuns(music.big, values.profile);
  warm(music.all.small);
  const small = await scanRuns(music.small);
  const floorBig = taglib(music.all.big);
  const floorSmall = taglib(music.all.small);

  console.log(`\nscan of ${files} songs in the client (native folder walk + tags + metadata cache), medians of ${runs}`);
  line("first scan, real-size files (ours)", big.first, ["the small files", small.first], ["TagLib", floorBig]);
  line("first scan, small files (peer)", small.first, ["TagLib on them", floorSmall]);
  line("rescan after a restart, cache filled", big.restarted, ["the first scan", big.first], ["TagLib", floorBig]);
  line("rescan in the same session", big.warm, ["the first scan", big.first], ["TagLib", floorBig]);
  line("TagLib, real-size files (floor)", floorBig, ["TagLib on small files", floorSmall]);

}

if (values.only === undefined || values.only === "render") {
  for (const [preloaded, what] of [
    [true, "once the pages' code is in (a first visit after the first second)"],
    [false, "pressed as soon as the sidebar shows (the page's code may still be loading)"],
  ]) {
    const render = await renderRun(preloaded);
    console.log(`\nfirst render of the local page with ${rowCount} songs, ${what}, medians of ${runs}`);
    line("until shown (ours)", render.ours, ["plain DOM rows", render.peer]);
    line("longest task in the first 2 s", render.longest, ["plain DOM rows (one task)", render.peer]);
    line("plain DOM rows (peer)", render.peer);
  }
}
cleanupTemp();
