// Soak of the real client under Xvfb, against the plain WebKitGTK window playing one song
// (bench/playcost/plain_player.c), in one run:
//   1. the peer playing a 180 s mp3: PSS of its process tree (measured before and after the client);
//   2. the client signed in on the library, nothing played: PSS of its tree (goal <= 1.3x the peer);
//   3. a tour of every page and tab (library with its singer and album pages, search results, my
//      music with a playlist, local music with a scanned folder, spaces with a space's page, upload,
//      user centre, settings, skins, subscription), the dialogs that hold lists (add to playlist,
//      song, singer and album edits, the queue drawer, the space switcher), the immersive view and
//      the desktop lyrics switched on and off; then ten songs played;
//   4. --changes song changes (play, seek, next) through a queue of cloud songs of the stand-in and a
//      queue of local files with embedded covers and lyrics, switching every 25 changes, with two
//      steps of the tour between the phases;
//   5. PSS of the tree before the changes (first queue's page open) and at the end (goal: <= 30 MB
//      above the figure after sign-in).
// Every PSS figure is taken the same way: after a quiet wait (--quiet seconds) the tree is sampled
// --samples times two seconds apart and the smallest sample counts (WebKit has no forced collection
// from outside, so the engine is given the time to free what it no longer holds). Also reported:
// counts the page shows at sign-in and at the end (object addresses alive and their bytes, the
// query cache's entries and the JSON size of their data, document nodes, local storage), whether
// the song shown after each change is the one the actions call for, and whether the stored player
// snapshot agrees with the screen at the end.
//   node bench/soak/run.mjs --peer PLAIN_PLAYER [--changes 500] [--quiet 20] [--samples 5]
//                           [--leave-out tour,between,songs,cloud,local,immersive,lyrics,dialogs]
//                           [--style CSS] [--signed-in-style CSS] [--collect] [--cover 600x500]
//                           [--own-element N]
// --leave-out drops steps, to find which one holds memory; --style adds a style sheet to the page
// after it has loaded (e.g. `.player-bar img { display: none }`), to find which picture holds it;
// --signed-in-style adds one once signed in (before the figure after sign-in), for what the sign-in
// form needs shown (e.g. `.content-area { display: none }`: no list page laid out or painted);
// --collect makes the page allocate short-lived garbage before the end's quiet wait, so that the
// engine's collector runs: what the end figure loses with it was garbage, not held; --cover sets the
// size of the local files' embedded covers (any other than the default is a bare spectrogram of
// exactly that size, at least 100 wide); --own-element makes N changes of a detached audio element
// of the bench's own in the page before the player's changes, between cloud songs fetched whole
// into object addresses (the engine's share of a change, without the page's reaction to it).
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";
import { PASSWORD, PHONE, click, forgetSignIn, startStandIn, typeInto, waitFor } from "../../tests/client/support.mjs";
import { anonRegions, makePeerSong, peerPss, settledPss, sleep, treePss } from "./tree.mjs";

const { values } = parseArgs({
  options: {
    peer: { type: "string" },
    changes: { type: "string", default: "500" },
    quiet: { type: "string", default: "20" },
    samples: { type: "string", default: "5" },
    "leave-out": { type: "string", default: "" },
    style: { type: "string", default: "" },
    "signed-in-style": { type: "string", default: "" },
    collect: { type: "boolean", default: false },
    cover: { type: "string", default: "600x500" },
    "own-element": { type: "string", default: "0" },
  },
});
if (!values.peer) throw new Error("--peer PLAIN_PLAYER is needed");
const CHANGES = Number(values.changes);
const SETTLE = { quietMs: Number(values.quiet) * 1000, samples: Number(values.samples), everyMs: 2000 };
const [COVER_W, COVER_H] = values.cover.split("x");
const LEFT_OUT = new Set(values["leave-out"].split(",").filter(Boolean));
const PHASE = 25;
const CPUS = execFileSync("taskset", ["-cp", String(process.pid)], { encoding: "utf8" }).split(":").pop().trim();
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");
const verbose = (...args) => process.env.SOAK_VERBOSE && console.error("soak:", ...args);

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

/** A real picture (about 150 KB at 600x500) made with sox's spectrogram of noise, or a filler of that size. */
function cover(dir, n) {
  const file = path.join(dir, `cover-${n}.png`);
  try {
    execFileSync("sox", ["-n", "-n", "synth", "2", "noise", `${n * 100 + 200}`, "spectrogram", ...(values.cover === "600x500" ? [] : ["-r"]), "-x", COVER_W, "-y", COVER_H, "-o", file], { stdio: "ignore" });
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

// Page helpers, installed once after the page has loaded: object addresses made and released from
// then on (with their bytes), and finding a control by its text, title or accessible name.
const helpers = `async () => {
  if (window.__soak) return true;
  const live = new Map();
  const create = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (blob) => { const url = create(blob); live.set(url, { type: (blob && blob.type) || "?", size: (blob && blob.size) || 0 }); return url; };
  URL.revokeObjectURL = (url) => { live.delete(url); revoke(url); };
  const named = (el, text) => el.textContent.trim() === text || el.getAttribute("title") === text || el.getAttribute("aria-label") === text;
  const find = (text, scope) => [...(scope ? document.querySelectorAll(scope) : [document])]
    .flatMap((s) => [...s.querySelectorAll("button, a, [role=tab], [role=menuitem]")])
    .find((el) => !el.disabled && named(el, text));
  // Listeners on the window and the document (which live as long as the page, so that one added
  // and never removed is held for good) and intervals, added from now on and not yet removed.
  const listeners = new Map();
  const keyOf = (target, type, options) => (target === window ? "window " : "document ") + type + ((typeof options === "boolean" ? options : Boolean(options && options.capture)) ? " capture" : "");
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if ((this === window || this === document) && listener) {
      const key = keyOf(this, type, options);
      if (!listeners.has(key)) listeners.set(key, new Set());
      listeners.get(key).add(listener);
    }
    return add.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    if ((this === window || this === document) && listener) listeners.get(keyOf(this, type, options))?.delete(listener);
    return remove.call(this, type, listener, options);
  };
  const intervals = new Set();
  const setI = window.setInterval.bind(window);
  const clearI = window.clearInterval.bind(window);
  window.setInterval = (...args) => { const id = setI(...args); intervals.add(id); return id; };
  window.clearInterval = (id) => { intervals.delete(id); return clearI(id); };
  window.__soak = { live, find, listeners, intervals };
  return true;
}`;

/** What the page holds that can be counted from outside. */
const pageCounts = `async () => {
  const live = [...window.__soak.live.entries()];
  const shown = new Set();
  for (const el of document.querySelectorAll("[src]")) shown.add(el.getAttribute("src"));
  for (const el of document.querySelectorAll("[style]")) for (const m of el.getAttribute("style").matchAll(/blob:[^)"']+/g)) shown.add(m[0]);
  const kinds = {};
  let liveBytes = 0;
  for (const [url, { type, size }] of live) {
    liveBytes += size;
    const kind = (kinds[type] ??= { n: 0, bytes: 0, unshown: 0 });
    kind.n += 1;
    kind.bytes += size;
    if (!shown.has(url)) kind.unshown += 1;
  }
  let queries = null;
  const root = document.getElementById("root");
  const key = root && Object.keys(root).find((k) => k.startsWith("__reactContainer$"));
  const stack = key ? [root[key]] : [];
  while (stack.length) {
    const fiber = stack.pop();
    const client = fiber.memoizedProps && fiber.memoizedProps.client;
    if (client && typeof client.getQueryCache === "function") {
      const all = client.getQueryCache().getAll();
      let bytes = 0;
      const families = {};
      for (const q of all) {
        let size = 0;
        try { size = JSON.stringify(q.state.data ?? null).length; } catch { size = 0; }
        bytes += size;
        const family = String(q.queryKey[0]);
        families[family] = (families[family] ?? 0) + 1;
      }
      queries = { entries: all.length, observed: all.filter((q) => q.getObserversCount() > 0).length, bytes, families };
      break;
    }
    if (fiber.sibling) stack.push(fiber.sibling);
    if (fiber.child) stack.push(fiber.child);
  }
  let storage = 0;
  for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); storage += k.length + (localStorage.getItem(k) ?? "").length; }
  const listeners = {};
  let listenerCount = 0;
  for (const [key, set] of window.__soak.listeners) if (set.size) { listeners[key] = set.size; listenerCount += set.size; }
  return { listeners, listenerCount, intervals: window.__soak.intervals.size, objects: live.length, objectBytes: liveBytes, kinds, queries, nodes: document.getElementsByTagName("*").length, images: document.images.length, storage };
}`;

/** `count` changes of a detached element's source between fetched cloud songs; "" or what failed. */
const ownElementChanges = `async (base, token, from, count) => {
  const audio = (window.__soakAudio ??= new Audio());
  for (let i = from; i < from + count; i++) {
    const blob = await (await fetch(base + "/api/songs/" + (501 + (i % 6)) + "/stream", { headers: { Authorization: "Bearer " + token } })).blob();
    const url = URL.createObjectURL(blob);
    audio.src = url;
    audio.load();
    if (window.__soakAudioUrl) URL.revokeObjectURL(window.__soakAudioUrl);
    window.__soakAudioUrl = url;
    const started = await new Promise((resolve) => {
      let tries = 0;
      const timer = setTimeout(() => finish("song " + i + " did not start"), 15000);
      const finish = (outcome) => { clearTimeout(timer); audio.removeEventListener("timeupdate", check); audio.removeEventListener("error", fail); resolve(outcome); };
      const check = () => { if (audio.currentTime > 0.15 && !audio.paused) finish(""); };
      const fail = () => { if (audio.readyState === 0 && tries++ < 8) { audio.load(); audio.play().catch(() => undefined); } else finish("song " + i + " failed"); };
      audio.addEventListener("timeupdate", check);
      audio.addEventListener("error", fail);
      audio.play().catch(() => undefined);
    });
    if (started) return started;
    if (audio.duration > 3) audio.currentTime = audio.duration / 2;
  }
  audio.pause();
  return "";
}`;

const mib = (n) => (n / 1024 / 1024).toFixed(1);

/** The anonymous memory of the tree's largest web process by kind of mapping (see anonRegions). */
function webRegions(tree) {
  const web = tree.rows.filter((r) => r.comm.startsWith("WebKitWebProces")).sort((a, b) => b.pss - a.pss)[0];
  return web ? anonRegions(web.pid) : null;
}
const describeRegions = (k) => (k ? Object.entries(k).map(([name, n]) => `${name} ${n.toFixed(1)}`).join(", ") + " MB" : "no web process");

function describeCounts(c) {
  const kinds = Object.entries(c.kinds).map(([t, k]) => `${t} ${k.n} (${mib(k.bytes)} MiB, ${k.unshown} not shown)`).join(", ") || "none";
  const q = c.queries ? `${c.queries.entries} queries (${c.queries.observed} observed, ${(c.queries.bytes / 1024).toFixed(0)} KiB of data)` : "query cache not found";
  return `window/document listeners added and kept ${c.listenerCount}, intervals ${c.intervals}; object addresses ${c.objects} (${mib(c.objectBytes)} MiB: ${kinds}); ${q}; ${c.nodes} nodes, ${c.images} images; local storage ${(c.storage / 1024).toFixed(0)} K chars`;
}

const work = tempDir("orvale-soak-");
const peerSong = makePeerSong(work);
const standIn = await startStandIn();
const results = { tourSteps: 0, tabs: 0 };
try {
  results.peerBefore = await peerPss(values.peer, work, peerSong, SETTLE);
  verbose(`peer before: ${results.peerBefore.total.toFixed(0)} MiB`);

  const login = await (await fetch(`${standIn.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" }),
  })).json();
  const mp3 = Buffer.from(await (await fetch(`${standIn.url}/api/songs/503/stream`, { headers: { Authorization: `Bearer ${login.data.accessToken}` } })).arrayBuffer());
  const music = path.join(work, "music");
  mkdirSync(music, { recursive: true });
  for (let i = 1; i <= 8; i++) writeFileSync(path.join(music, `soak-${i}.mp3`), taggedMp3(mp3, `本地歌曲 ${String(i).padStart(2, "0")}`, cover(work, i)));
  copyFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"), path.join(music, "harbour.flac"));

  // The folder picker answers every time with the music folder.
  const script = path.join(work, "dialogs.json");
  writeFileSync(script, JSON.stringify(Array.from({ length: 20 }, () => ({ paths: [music] }))));
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  const marker = `ORVALE_TEST_DIR=${client.dir}`;
  try {
    const run = (fn, ...args) => client.run(fn, ...args);
    const clickText = (text, scope = "", timeoutMs = 15000) =>
      waitFor(client, `async (t, s) => { const el = window.__soak.find(t, s || undefined); if (!el) return false; el.click(); return true; }`, `"${text}"`, timeoutMs, text, scope);
    const present = (css, what = css, timeoutMs = 20000) => waitFor(client, `async (css) => Boolean(document.querySelector(css))`, what, timeoutMs, css);
    const gone = (css, what = css, timeoutMs = 20000) => waitFor(client, `async (css) => !document.querySelector(css)`, `${what} to close`, timeoutMs, css);
    // A page is there when its frame shows and nothing in it is loading any more.
    const settled = () =>
      waitFor(client, `async () => { await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return !document.querySelector(".page-loading, .content-area [aria-busy=true]"); }`, "the page to settle", 20000);
    const onPage = async (id) => {
      await present(`.page-frame[data-page-id="${id}"]`, `the page ${id}`);
      await settled();
    };
    const escape = () => run(`async () => { (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true })); return true; }`);
    const nav = async (label, id) => {
      await clickText(label, ".sidebar");
      await onPage(id);
    };
    const userMenu = async (label, id) => {
      await clickText("用户中心", ".top-bar-right");
      await clickText(label, ".user-menu");
      await onPage(id);
    };
    /** Every tab of the page shown, one after another, tabs that a tab reveals included. */
    const visitTabs = async () => {
      const seen = [];
      for (let round = 0; round < 40; round++) {
        const next = await run(
          `async (seen) => { const tab = [...document.querySelectorAll(".content-area [role=tab]")].find((t) => !t.disabled && !seen.includes(t.textContent.trim())); if (!tab) return null; tab.click(); return tab.textContent.trim(); }`,
          seen,
        );
        if (next === null) break;
        seen.push(next);
        results.tabs += 1;
        await settled();
      }
    };
    const dialog = async (what, open) => {
      await open();
      await present(".modal-backdrop", "a dialog");
      await settled();
      verbose(`  dialog ${what} open, tree ${treePss(marker).total.toFixed(0)} MiB`);
      await clickText("取消", ".modal-backdrop").catch(async () => escape());
      await gone(".modal-backdrop", "the dialog");
      verbose(`  dialog ${what} closed, tree ${treePss(marker).total.toFixed(0)} MiB`);
    };
    const contextMenu = (css) =>
      run(`async (css) => { const el = document.querySelector(css); if (!el) return false; const r = el.getBoundingClientRect(); el.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: r.left + 10, clientY: r.top + 10 })); return true; }`, css);
    const handles = async () => (await client.driver("GET", "/window/handles")).length;

    let folderChosen = false;
    const tour = [
      ["library", async () => {
        await nav("云端音乐库", "library");
        await visitTabs();
        await clickText("歌手", ".content-area [role=tablist]");
        await present(".artist-card", "a singer");
        await run(`async () => { document.querySelector(".artist-card .media-card-main").click(); return true; }`);
        await onPage("library-singer-detail");
        await visitTabs();
        await nav("云端音乐库", "library");
        await clickText("专辑", ".content-area [role=tablist]");
        await present(".album-card", "an album");
        await run(`async () => { document.querySelector(".album-card .media-card-main").click(); return true; }`);
        await onPage("library-album-detail");
        await visitTabs();
      }],
      ["library dialogs", async () => {
        if (LEFT_OUT.has("dialogs")) return;
        await nav("云端音乐库", "library");
        await clickText("歌曲", ".content-area [role=tablist]");
        await present(".cloud-song-row:not(.table-head)", "the songs");
        for (const item of ["加入歌单", "编辑"]) {
          await dialog(item, async () => {
            await contextMenu(".cloud-song-row:not(.table-head)");
            await clickText(item, ".context-menu");
          });
        }
        for (const [tab, card, item] of [["歌手", ".artist-card", "编辑歌手"], ["专辑", ".album-card", "编辑专辑"]]) {
          await clickText(tab, ".content-area [role=tablist]");
          await present(card);
          await dialog(item, async () => {
            await contextMenu(card);
            await clickText(item, ".context-menu");
          });
        }
      }],
      ["search", async () => {
        await typeInto(client, 'input[aria-label="全局搜索"]', "夜");
        await click(client, '.top-bar button[type="submit"]');
        await onPage("search-results");
        await visitTabs();
      }],
      ["my music", async () => {
        await nav("我的音乐", "my-music");
        await visitTabs();
        await clickText("歌单", ".content-area [role=tablist]").catch(() => undefined);
        await present(".playlist-card", "a playlist");
        await run(`async () => { document.querySelector(".playlist-card").click(); return true; }`);
        await onPage("playlist-detail");
      }],
      ["local music", async () => {
        await nav("本地与下载", "local-downloads");
        if (!folderChosen) {
          await clickText("选择目录", ".content-area");
          await waitFor(client, `async () => document.querySelectorAll(".local-row:not(.table-head)").length === 9`, "nine scanned songs", 60000);
          folderChosen = true;
        }
        await visitTabs();
      }],
      ["spaces", async () => {
        await userMenu("空间", "spaces");
        await present(".user-space-card", "a space");
        await run(`async () => { document.querySelector(".user-space-card").click(); return true; }`);
        await onPage("space-detail");
        await visitTabs();
      }],
      ["upload", async () => {
        await nav("上传与整理", "upload");
        await visitTabs();
      }],
      ["user centre", async () => {
        await userMenu("用户中心", "user-center");
        await visitTabs();
      }],
      ["settings", async () => {
        await nav("设置", "settings");
        await visitTabs();
      }],
      ["skins", async () => {
        await nav("皮肤管理", "skins");
        await visitTabs();
      }],
      ["subscription", async () => {
        await userMenu("订阅中心", "subscription");
        await visitTabs();
      }],
      ["queue and space switcher", async () => {
        if (LEFT_OUT.has("dialogs")) return;
        await clickText("播放队列", ".player-bar");
        await present(".queue-drawer", "the queue drawer");
        await clickText("关闭播放队列", ".queue-drawer");
        await gone(".queue-drawer", "the queue drawer");
        await clickText("切换空间", ".sidebar");
        await present('.sidebar [role="listbox"]', "the space list");
        await escape();
        await gone('.sidebar [role="listbox"]', "the space list");
      }],
      ["immersive view", async () => {
        if (LEFT_OUT.has("immersive")) return;
        const song = await run(audioState);
        if (!song?.title || song.title === "未选择歌曲") return;
        await clickText("打开沉浸播放页", ".player-bar");
        await present(".immersive-overlay", "the immersive view");
        await sleep(1500); // a few frames of its effects
        await escape();
        await gone(".immersive-overlay", "the immersive view");
      }],
      ["desktop lyrics", async () => {
        if (LEFT_OUT.has("lyrics")) return;
        await clickText("桌面歌词", ".player-bar");
        await client.switchTo("desktop-lyrics", 60000);
        await client.switchTo("main");
        await clickText("桌面歌词", ".player-bar");
        await waitFor(client, `async () => !document.querySelector('.player-bar [title="桌面歌词"].active')`, "the lyrics switch off");
        const until = Date.now() + 20000;
        while ((await handles()) > 1 && Date.now() < until) await sleep(200);
      }],
    ];
    let tourAt = 0;
    const tourStep = async () => {
      const [name, step] = tour[tourAt % tour.length];
      tourAt += 1;
      await step();
      results.tourSteps += 1;
      const now = treePss(marker);
      verbose(`tour: ${name}, tree ${now.total.toFixed(0)} MiB, anonymous ${now.anon.toFixed(0)} MiB`);
    };

    await forgetSignIn(client);
    await run(`async (url) => { localStorage.clear(); localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "library"); }`, standIn.url);
    await client.gotoApp();
    await run(helpers);
    if (values.style) await run(`async (css) => { const s = document.createElement("style"); s.textContent = css; document.head.append(s); return true; }`, values.style);
    await clickText("云端音乐库", ".sidebar");
    await present(".login-page input[type=tel]", "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async () => document.querySelectorAll(".cloud-song-row:not(.table-head)").length > 0`, "the library", 30000);
    if (values["signed-in-style"]) await run(`async (css) => { const s = document.createElement("style"); s.textContent = css; document.head.append(s); return true; }`, values["signed-in-style"]);
    await settled();
    results.signedInLoad = load();
    results.signedIn = await settledPss(marker, SETTLE);
    results.signedInRegions = webRegions(results.signedIn);
    results.signedInCounts = await run(pageCounts);
    verbose(`signed in: ${results.signedIn.total.toFixed(0)} MiB; ${describeCounts(results.signedInCounts)}`);

    const phases = [
      { page: "云端音乐库", id: "library", rows: ".cloud-song-row:not(.table-head)", tab: "歌曲", skip: LEFT_OUT.has("cloud") },
      { page: "本地与下载", id: "local-downloads", rows: ".local-row:not(.table-head)", skip: LEFT_OUT.has("local") },
    ].filter((p) => !p.skip);
    if (phases.length === 0) throw new Error("both queues left out");
    const openQueuePage = async (phase) => {
      await nav(phase.page, phase.id);
      if (phase.id === "local-downloads" && !folderChosen) {
        await clickText("选择目录", ".content-area");
        await waitFor(client, `async () => document.querySelectorAll(".local-row:not(.table-head)").length === 9`, "nine scanned songs", 60000);
        folderChosen = true;
      }
      if (phase.tab) await clickText(phase.tab, ".content-area [role=tablist]");
      await present(phase.rows, `rows of ${phase.page}`);
      return run(`async (css) => [...document.querySelectorAll(css)].map((r) => r.textContent)`, phase.rows);
    };
    const playRow = (css, i) => run(`async (css, i) => { document.querySelectorAll(css)[i].dispatchEvent(new MouseEvent("dblclick", { bubbles: true })); return true; }`, css, i);
    const started = (what) => waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.15 && !s.paused ? s : null; }`, what, 20000).catch(() => null);

    // The tour once through, with a song playing for the immersive view and the lyrics.
    if (!LEFT_OUT.has("tour")) {
      const first = await openQueuePage(phases[0]);
      await playRow(phases[0].rows, 0);
      await started("the first song");
      for (let i = 0; i < tour.length; i++) await tourStep();
      verbose(`tour done, ${results.tabs} tabs; ${first.length} rows`);
    }

    // Ten songs, each played for a while, from both queues.
    let failedChanges = 0;
    if (!LEFT_OUT.has("songs")) {
      for (let n = 0; n < 10; n++) {
        const phase = phases[n % phases.length];
        const titles = await openQueuePage(phase);
        await playRow(phase.rows, Math.floor(n / phases.length) % titles.length);
        const state = await started(`song ${n + 1} of ten`);
        if (!state) failedChanges += 1;
        else await waitFor(client, `async (t) => { const s = await (${audioState})(); return s && (s.time > t + 1.5 || s.paused); }`, "the song to play on", 20000, state.time).catch(() => null);
      }
    }

    // Before the changes, with the first queue's page open (a local folder scanned by then): what
    // the changes themselves add, apart from the tour, the ten songs and the scan.
    await openQueuePage(phases[0]);
    results.beforeChanges = await settledPss(marker, SETTLE);
    results.beforeChangesRegions = webRegions(results.beforeChanges);

    // The engine's part in the page itself: a detached audio element of the bench's own, fed
    // cloud songs fetched whole through object addresses the way the player feeds its element,
    // with none of the page's reaction to a song change.
    const ownChanges = Number(values["own-element"]);
    for (let done = 0; done < ownChanges; done += 10) {
      const failed = await run(ownElementChanges, standIn.url, login.data.accessToken, done, Math.min(10, ownChanges - done));
      if (failed) throw new Error(`the bench's own element: ${failed}`);
    }

    let mismatches = 0;
    let last = null;
    let lastTitles = [];
    const samples = [];
    for (let change = 0; change < CHANGES; change++) {
      if (change % PHASE === 0) {
        if (change > 0 && !LEFT_OUT.has("between")) {
          await tourStep();
          await tourStep();
        }
        const phase = phases[(change / PHASE) % phases.length];
        lastTitles = await openQueuePage(phase);
        const start = change % lastTitles.length;
        await playRow(phase.rows, start);
        last = { start, steps: 0 };
      } else {
        await run(`async () => { document.querySelector('.player-bar [title="下一曲"]').click(); return true; }`);
        last.steps += 1;
      }
      const state = await started(`song change ${change}`);
      if (!state) {
        failedChanges += 1;
        verbose(`change ${change} did not start`, await run(audioState));
        continue;
      }
      const expected = lastTitles[(last.start + last.steps) % lastTitles.length];
      if (!expected.includes(state.title)) mismatches += 1;
      // Seek into the song, as a listener would.
      await run(`async () => { const a = document.querySelector(".player-bar audio"); if (a && a.duration > 3) a.currentTime = a.duration / 2; return true; }`);
      if ((change + 1) % 50 === 0) {
        const now = treePss(marker);
        samples.push(`${now.total.toFixed(0)}/${now.anon.toFixed(0)}`);
        verbose(`${change + 1} changes, ${samples.at(-1)} MiB`);
      }
    }

    // The end: the last song plays on (single loop, so that it does not run out during the wait).
    await run(`async () => { const a = document.querySelector(".player-bar audio"); if (a) a.loop = true; return true; }`);
    if (values.collect) {
      const before = treePss(marker);
      await run(`async () => { for (let round = 0; round < 40; round++) { let junk = []; for (let i = 0; i < 20000; i++) junk.push({ i, s: "x" + i, a: new Array(16).fill(i) }); junk = null; await new Promise((r) => setTimeout(r, 50)); } return true; }`);
      verbose(`collect: before ${before.total.toFixed(0)}/${before.anon.toFixed(0)} MiB`);
    }
    results.endLoad = load();
    results.end = await settledPss(marker, SETTLE);
    results.endRegions = webRegions(results.end);
    results.endCounts = await run(pageCounts);
    results.endState = await run(audioState);
    const snapshot = JSON.parse((await run(`async () => localStorage.getItem("music.player.snapshot")`)) ?? "null");
    const snapshotSong = snapshot?.currentSong ?? null;
    results.snapshotAgrees = Boolean(snapshotSong && results.endState && String(snapshotSong.title ?? "") === results.endState.title);
    results.snapshotSong = snapshotSong?.title ?? "none";
    results.failedChanges = failedChanges;
    results.mismatches = mismatches;
    results.samples = samples;
    results.lastTitles = lastTitles.length;
  } finally {
    await client.close();
  }
  results.peerAfter = await peerPss(values.peer, work, peerSong, SETTLE);
} finally {
  standIn.stop();
  cleanupTemp();
}

const peer = (results.peerBefore.total + results.peerAfter.total) / 2;
const signedIn = results.signedIn.total;
const end = results.end.total;
const rows = (r) => r.rows.filter((x) => x.pss > 5).map((x) => `${x.comm} ${x.pss.toFixed(0)} (anon ${x.anon.toFixed(0)})`).join(", ");
const anon = (r) => `anonymous ${r.anon.toFixed(0)} MB, private ${r.priv.toFixed(0)} MB`;
const figures = (r) => r.samples.map((s) => s.toFixed(0)).join(" ");
console.log(`soak on cores ${CPUS}: ${CHANGES} song changes (play, seek, next), queues of cloud and local songs alternating every ${PHASE}${LEFT_OUT.size ? `; left out: ${[...LEFT_OUT].join(", ")}` : ""}`);
console.log(`  each PSS figure: the smallest of ${SETTLE.samples} samples 2 s apart after ${SETTLE.quietMs / 1000} s of quiet (whole process tree, smaps_rollup)`);
console.log(`  (a) plain window playing a song: ${results.peerBefore.total.toFixed(0)} MB before the client, ${results.peerAfter.total.toFixed(0)} MB after (${anon(results.peerBefore)} / ${anon(results.peerAfter)}) (samples ${figures(results.peerBefore)} / ${figures(results.peerAfter)})`);
console.log(`  (b) client after sign-in, nothing played: ${signedIn.toFixed(0)} MB (${(signedIn / peer).toFixed(2)}x the peer; goal <= 1.3x), ${anon(results.signedIn)}   load ${results.signedInLoad}   [${rows(results.signedIn)}] samples ${figures(results.signedIn)}`);
console.log(`  (b2) client before the changes, first queue's page open: ${results.beforeChanges.total.toFixed(0)} MB, ${anon(results.beforeChanges)}; the changes' own anonymous growth ${(results.end.anon - results.beforeChanges.anon).toFixed(1)} MB   [${rows(results.beforeChanges)}]`);
console.log(`  (c) client after the soak, last song playing: ${end.toFixed(0)} MB (${(end / peer).toFixed(2)}x the peer), growth ${(end - signedIn).toFixed(1)} MB over (b) (goal <= 30 MB); ${anon(results.end)}, anonymous growth ${(results.end.anon - results.signedIn.anon).toFixed(1)} MB   load ${results.endLoad}   [${rows(results.end)}] samples ${figures(results.end)}`);
console.log(`  tree during the changes, every 50 (PSS/anonymous): ${results.samples.join(", ")} MB; tour: ${results.tourSteps} steps, ${results.tabs} tabs`);
console.log(`  web process's anonymous memory after sign-in: ${describeRegions(results.signedInRegions)}`);
console.log(`  web process's anonymous memory before the changes: ${describeRegions(results.beforeChangesRegions)}`);
console.log(`  web process's anonymous memory at the end:    ${describeRegions(results.endRegions)}`);
console.log(`  page after sign-in: ${describeCounts(results.signedInCounts)}`);
console.log(`  page at the end:    ${describeCounts(results.endCounts)}`);
console.log(`  query families at the end: ${JSON.stringify(results.endCounts.queries?.families ?? {})}`);
console.log(`  window and document listeners kept at the end: ${JSON.stringify(results.endCounts.listeners)}`);
console.log(`  changes whose song did not start: ${results.failedChanges}; shown song differing from the queue's order: ${results.mismatches}`);
console.log(`  stored snapshot names the song on screen: ${results.snapshotAgrees ? "yes" : "no"} (${results.snapshotSong} / ${results.endState?.title ?? "none"})`);
