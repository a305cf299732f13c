// The desktop lyrics windows on the real client with a real window manager: the window the main
// window opens, what it shows and where it docks, its buttons, its settings window, the system
// close of the main window, and the immersive view's spectrum on a local song.
import { after, before, test } from "node:test";
import assert from "./assert.mjs";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { startClient, tempDir } from "./harness.mjs";
import { cleanupTempSettled, clickButton, forgetSignIn, sleep, until, waitFor } from "./support.mjs";

let xwindows = "";

before(() => {
  const dir = tempDir("orvale-xwindows-");
  xwindows = path.join(dir, "xwindows");
  execFileSync("cc", ["-O1", "-o", xwindows, path.resolve("tests/client/xwindows.c"), "-lX11"]);
});

after(async () => {
  await cleanupTempSettled();
});

/** The windows the window manager manages, read back from the X server. */
function managedWindows() {
  return execFileSync(xwindows, ["list"], { encoding: "utf8" })
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

// A new web view can take many seconds to show its page on a busy machine: waits are generous.
const SLOW = 60000;

async function xWindow(title, what, ok = () => true, timeoutMs = SLOW) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const found = managedWindows().find((w) => w.title === title && w.mapped);
    if (found && ok(found)) return found;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; windows: ${JSON.stringify(managedWindows())}`);
    await sleep(100);
  }
}

async function noXWindow(title, timeoutMs = SLOW) {
  const until = Date.now() + timeoutMs;
  while (managedWindows().some((w) => w.title === title)) {
    if (Date.now() > until) throw new Error(`the window ${title} is still there`);
    await sleep(100);
  }
}

/** Switches to the main window; a window that closes while the driver walks its list is skipped. */
async function switchToMain(client) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await client.switchTo("main");
    } catch (error) {
      if (attempt >= 5 || !/no such window/.test(error.message)) throw error;
      await sleep(300);
    }
  }
}

const warp = (x, y) => execFileSync(xwindows, ["warp", String(Math.round(x)), String(Math.round(y))]);

function musicFolder() {
  const dir = tempDir("orvale-lyrics-music-");
  const lines = ["[00:00.00]第一行歌词", "[00:02.50]第二行歌词", "[00:05.00]第三行歌词"].join("\n");
  for (const name of ["a-harbour", "b-harbour"]) {
    copyFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"), path.join(dir, `${name}.flac`));
    writeFileSync(path.join(dir, `${name}.lrc`), lines);
  }
  mkdirSync(path.join(dir, "empty"), { recursive: true });
  return dir;
}

const audioState = `async () => {
  const audio = document.querySelector(".player-bar audio");
  return audio ? { src: audio.getAttribute("src") || "", time: audio.currentTime, paused: audio.paused } : null;
}`;

const clickTitle = (title) => `async () => {
  const button = document.querySelector('[title="${title}"]');
  if (!button || button.disabled) return false;
  button.click();
  return true;
}`;

/** A client signed out, with the music folder scanned from its local page: the songs playing. */
async function clientPlayingLocalSongs() {
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [musicFolder()] }]));
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  try {
    await forgetSignIn(client);
    await client.run(`async () => { localStorage.clear(); localStorage.setItem("music.currentPage", "local-downloads"); }`);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await clickButton(client, "选择目录");
    await waitFor(client, `async () => document.body.innerText.includes("已扫描 2 首本地歌曲")`, "two scanned songs");
    await clickButton(client, "播放全部");
    const first = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.2 ? s : null; }`, "the first song to play");
    return { client, first };
  } catch (error) {
    await client.close().catch(() => undefined);
    throw error;
  }
}

test("the desktop lyrics window: opened kept above and docked, follows the song, its buttons, settings and the system close", async () => {
  const { client, first } = await clientPlayingLocalSongs();
  let watcher = null;
  try {

    // Switching on opens the lyrics window: 760 × 118, no frame, kept above, not in the taskbar.
    await waitFor(client, clickTitle("桌面歌词"), "the desktop lyrics switch");
    const lyrics = await xWindow("桌面歌词", "the lyrics window");
    assert.equal(lyrics.width, 760);
    assert.equal(lyrics.height, 118);
    assert.ok(lyrics.state.includes("_NET_WM_STATE_ABOVE"), `kept above: ${lyrics.state}`);
    assert.ok(lyrics.state.includes("_NET_WM_STATE_SKIP_TASKBAR"), `no taskbar entry: ${lyrics.state}`);
    assert.ok(lyrics.frame.every((extent) => extent === 0), `undecorated: frame ${lyrics.frame}`);

    // Docked at the bottom of the work area by default, then at the top and the centre.
    const monitor = (await client.invoke("plugin:window|current_monitor", { label: "main" })).value;
    const area = monitor.workArea;
    const x = area.position.x + Math.round((area.size.width - 760) / 2);
    const expected = {
      bottom: area.position.y + area.size.height - 118 - 32,
      top: area.position.y + 32,
      center: area.position.y + Math.floor((area.size.height - 118) / 2 + 0.5),
    };
    await xWindow("桌面歌词", "the window docked at the bottom", (w) => w.x === x && w.y === expected.bottom);
    for (const position of ["top", "center", "bottom"]) {
      await client.run(`async (p) => localStorage.setItem("music.settings.lyricPosition", p)`, position);
      await xWindow("桌面歌词", `the window docked ${position}`, (w) => w.x === x && w.y === expected[position]);
    }

    // It shows the playing song's current line and follows it.
    await client.switchTo("desktop-lyrics", SLOW);
    const line = `async () => document.querySelector(".desktop-lyrics-line")?.textContent ?? ""`;
    const shown = await waitFor(client, `async () => { const t = await (${line})(); return t.endsWith("行歌词") ? t : null; }`, "a lyric line", SLOW);
    const next = { 第一行歌词: "第二行歌词", 第二行歌词: "第三行歌词", 第三行歌词: "第一行歌词" }[shown];
    await waitFor(client, `async (want) => (await (${line})()) === want`, `the line after ${shown}`, SLOW, next);

    // The pointer on the line wakes the window and its toolbar.
    const box = await client.run(`async () => { const r = document.querySelector(".desktop-lyrics-line").getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; }`);
    const placed = await xWindow("桌面歌词", "the lyrics window");
    warp(placed.x + box.x, placed.y + box.y);
    await waitFor(client, `async () => document.querySelector(".desktop-lyrics-window")?.dataset.interactive === "true"`, "the window to take the pointer", SLOW);

    // "Next" moves the main window's queue on by one.
    await waitFor(client, clickTitle("下一曲"), "the next button");
    await client.switchTo("main");
    await waitFor(client, `async (was) => { const s = await (${audioState})(); return s && s.src !== was && s.time > 0.1; }`, "the next song", SLOW, first.src);

    // The settings window opens from the toolbar and closes once the pointer leaves it.
    await client.switchTo("desktop-lyrics");
    await waitFor(client, clickTitle("桌面歌词设置"), "the settings button");
    const settings = await xWindow("桌面歌词设置", "the settings window");
    assert.ok(settings.state.includes("_NET_WM_STATE_ABOVE"), `settings kept above: ${settings.state}`);
    await client.switchTo("desktop-lyrics-settings", SLOW);
    await waitFor(client, `async () => Boolean(document.querySelector(".desktop-lyrics-settings-window"))`, "the settings page", SLOW);
    warp(settings.x + settings.width / 2, settings.y + settings.height / 2);
    await waitFor(client, `async () => document.querySelector(".desktop-lyrics-settings-window")?.matches(":hover")`, "the settings page to have the pointer", SLOW);
    // The page closes this window a set time after the pointer leaves it: only that time passing shows it stayed.
    await sleep(1000);
    assert.ok(managedWindows().some((w) => w.title === "桌面歌词设置"), "the settings window stays while the pointer is on it");
    warp(5, 5);
    await noXWindow("桌面歌词设置", 10000);
    await client.switchTo("desktop-lyrics");

    // Its close button switches the lyrics off in the main window.
    warp(placed.x + box.x, placed.y + box.y);
    await waitFor(client, `async () => document.querySelector(".desktop-lyrics-window")?.dataset.interactive === "true"`, "the window to take the pointer again", SLOW);
    await client
      .driver("POST", "/execute/sync", { script: `document.querySelector('[title="关闭桌面歌词"]').click(); return null;`, args: [] })
      .catch(() => null);
    await noXWindow("桌面歌词");
    await switchToMain(client);
    await waitFor(client, `async () => !document.querySelector('.player-bar [title="桌面歌词"]').classList.contains("active")`, "the switch off in the main window");
    assert.equal(JSON.parse(await client.run(`async () => localStorage.getItem("music.desktopLyrics.snapshot")`)).open, false);

    // The spectrum on a local song: the song keeps playing and the analyser hears it.
    await waitFor(client, clickTitle("打开沉浸播放页"), "the cover button");
    await waitFor(client, clickTitle("视觉效果"), "the effect button");
    await clickButton(client, "频谱图");
    const canvas = await waitFor(client, `async () => { const c = document.querySelector("canvas.spectrum-visual"); return c && c.dataset.source ? c.dataset.source : null; }`, "the spectrum");
    assert.equal(canvas, "analyser");
    await waitFor(client, `async () => Number(document.querySelector("canvas.spectrum-visual")?.dataset.peak ?? 0) > 0`, "non-zero analyser bins");
    const before = (await client.run(audioState)).time;
    // Playing on: the position moves (forward, or back to the start of the next song).
    await waitFor(client, `async (t) => { const s = await (${audioState})(); return s && !s.paused && Math.abs(s.time - t) > 0.3; }`, "the song to keep playing", 30000, before);
    await client.run(`async () => document.querySelector('[title="收起沉浸页"]').click()`);

    // A system close of the main window closes the settings window, the lyrics window, then the main window.
    await waitFor(client, clickTitle("桌面歌词"), "the desktop lyrics switch again");
    await xWindow("桌面歌词", "the lyrics window again");
    await client.switchTo("desktop-lyrics", SLOW);
    await waitFor(client, `async () => Boolean(document.querySelector(".desktop-lyrics-line"))`, "the lyrics page again", SLOW);
    // The page docks the reopened window after it has shown it: the pointer goes there once it is in place.
    const again = await xWindow("桌面歌词", "the lyrics window docked again", (w) => w.x === x && w.y === expected.bottom);
    warp(again.x + box.x, again.y + box.y);
    await waitFor(client, `async () => document.querySelector(".desktop-lyrics-window")?.dataset.interactive === "true"`, "the window to take the pointer", SLOW);
    await waitFor(client, clickTitle("桌面歌词设置"), "the settings button");
    const open = await xWindow("桌面歌词设置", "the settings window");
    await client.switchTo("desktop-lyrics-settings", SLOW);
    await waitFor(client, `async () => Boolean(document.querySelector(".desktop-lyrics-settings-window"))`, "the settings page", SLOW);
    warp(open.x + open.width / 2, open.y + open.height / 2);
    const main = managedWindows().find((w) => w.title === "Orvale");
    assert.ok(main, `the main window: ${JSON.stringify(managedWindows())}`);
    // The X server's own record of the closing: each window's destroy event, in its order.
    watcher = spawn(xwindows, ["closes", "90000"]);
    const closed = [];
    let pending = "";
    let ready;
    const isReady = new Promise((resolve) => (ready = resolve));
    watcher.stdout.setEncoding("utf8");
    watcher.stdout.on("data", (chunk) => {
      pending += chunk;
      const lines = pending.split("\n");
      pending = lines.pop();
      for (const title of lines) {
        if (title === "ready") ready();
        else closed.push(title);
      }
    });
    await isReady;
    execFileSync(xwindows, ["close", String(main.id)]);
    const exit = await client.exitStatus(15000);
    assert.equal(exit, 0, "the client ends when its main window closes");
    // The watcher ends once every window it followed is gone (or at its own limit).
    if (watcher.exitCode === null) await new Promise((resolve) => watcher.once("close", resolve));
    const order = closed.filter((title) => ["桌面歌词设置", "桌面歌词", "Orvale"].includes(title));
    assert.deepEqual(order, ["桌面歌词设置", "桌面歌词", "Orvale"], `the settings window, the lyrics window, then the main window: ${JSON.stringify(closed)}`);
  } finally {
    watcher?.kill();
    await client.close().catch(() => undefined);
  }
});

/** What the screen shows in the window's rectangle: hex, six digits a pixel. */
const screenPixels = (w) => execFileSync(xwindows, ["pixels", String(w.x), String(w.y), String(w.width), String(w.height)], { encoding: "utf8" }).trim();
const pixelAt = (shot, w, x, y) => shot.slice((y * w.width + x) * 6, (y * w.width + x) * 6 + 6);

/** The window's pixels once two captures in a row agree. */
async function settledPixels(w, what) {
  let last = null;
  return until(
    async () => {
      const shot = screenPixels(w);
      const same = shot === last;
      last = shot;
      return same ? shot : null;
    },
    what,
    SLOW,
  );
}

test("the lyrics window's pixels: on black without a compositing manager, no earlier line left behind, see-through with one", async () => {
  const { client } = await clientPlayingLocalSongs();
  let compositor = null;
  try {
    warp(5, 5);
    await waitFor(client, clickTitle("桌面歌词"), "the desktop lyrics switch");
    await xWindow("桌面歌词", "the lyrics window");

    // Every line of the song goes by, then the song is paused on its last one.
    await client.switchTo("desktop-lyrics", SLOW);
    const line = `async () => document.querySelector(".desktop-lyrics-line")?.textContent ?? ""`;
    for (const want of ["第一行歌词", "第二行歌词", "第三行歌词"])
      await waitFor(client, `async (want) => (await (${line})()) === want`, `the line ${want}`, SLOW, want);
    await client.switchTo("main");
    await waitFor(client, clickTitle("播放/暂停"), "the pause button");
    await waitFor(client, `async () => (await (${audioState})())?.paused === true`, "the song paused");
    const placed = await xWindow("桌面歌词", "the lyrics window");
    const shown = await settledPixels(placed, "the paused line's pixels");
    assert.equal(pixelAt(shown, placed, 2, 2), "000000", "nothing shows through without a compositing manager: black");
    assert.ok(/[1-9a-f]/.test(shown), "the line is drawn");

    // A new window at the same moment paints the same pixels: the earlier lines left nothing.
    await waitFor(client, clickTitle("桌面歌词"), "the switch off");
    await noXWindow("桌面歌词");
    await waitFor(client, clickTitle("桌面歌词"), "the switch on again");
    const reopened = await xWindow("桌面歌词", "the lyrics window again", (w) => w.x === placed.x && w.y === placed.y);
    await until(async () => screenPixels(reopened) === shown, "the new window's pixels to be the old one's", SLOW);

    // With a compositing manager the window shows what lies behind it, and goes back to black
    // when the compositing manager ends.
    compositor = spawn("xcompmgr", [], { stdio: "ignore" });
    const behind = await until(async () => {
      const pixel = pixelAt(screenPixels(reopened), reopened, 2, 2);
      return pixel !== "000000" ? pixel : null;
    }, "the window to show through", SLOW);
    await waitFor(client, clickTitle("桌面歌词"), "the switch off under the compositing manager");
    await noXWindow("桌面歌词");
    const bare = await settledPixels(reopened, "the place without the window");
    assert.equal(pixelAt(bare, reopened, 2, 2), behind, "a see-through pixel is what lies behind the window");
    await waitFor(client, clickTitle("桌面歌词"), "the switch on under the compositing manager");
    const composited = await xWindow("桌面歌词", "the lyrics window see-through");
    await until(async () => pixelAt(screenPixels(composited), composited, 2, 2) === behind, "the new window to show through", SLOW);
    compositor.kill();
    await new Promise((resolve) => compositor.once("exit", resolve));
    compositor = null;
    await until(async () => pixelAt(screenPixels(composited), composited, 2, 2) === "000000", "black again without the compositing manager", SLOW);
  } finally {
    compositor?.kill();
    await client.close().catch(() => undefined);
  }
});
