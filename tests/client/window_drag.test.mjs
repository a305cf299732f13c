// Moving and maximising the frameless main window with real pointer input (XTest through xdotool)
// under the window manager: the top bar's drag area, the immersive view's drag areas, and the
// immersive view's queue panel and bottom bar, which never move the window.
import { after, before, test } from "node:test";
import assert from "./assert.mjs";
import { execFileSync } from "node:child_process";
import { copyFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { startClient, tempDir } from "./harness.mjs";
import { cleanupTempSettled, clickButton, forgetSignIn, until, waitFor } from "./support.mjs";

let xwindows = "";

before(() => {
  xwindows = path.join(tempDir("orvale-xwindows-"), "xwindows");
  execFileSync("cc", ["-O1", "-o", xwindows, path.resolve("tests/client/xwindows.c"), "-lX11"]);
});

after(async () => {
  await cleanupTempSettled();
});

// A first start and every layout change can take seconds on a busy machine.
const SLOW = 60000;

function findMainWindow() {
  return execFileSync(xwindows, ["list"], { encoding: "utf8" })
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .find((w) => w.title === "Orvale" && w.mapped);
}

function mainWindow() {
  const found = findMainWindow();
  if (!found) throw new Error("the main window is not mapped");
  return found;
}

const maximised = (w) => w.state.includes("_NET_WM_STATE_MAXIMIZED_VERT") && w.state.includes("_NET_WM_STATE_MAXIMIZED_HORZ");
const xdo = (...args) => execFileSync("xdotool", args.map(String));

// The releases and the latest move the page sees, in its own coordinates.
const recordPointer = `async () => {
  if (!window.__pointer) {
    window.__pointer = { ups: 0, move: null };
    const seen = (e) => ({ x: e.clientX, y: e.clientY, buttons: e.buttons });
    window.addEventListener("mouseup", () => window.__pointer.ups++, true);
    window.addEventListener("mousemove", (e) => (window.__pointer.move = seen(e)), true);
  }
  return true;
}`;

/**
 * A page point whose topmost element is the one `selector` names itself, or with `inside` anything
 * within it but a control: the first such point from the top left, or with `last` the last one;
 * the layout is settled to the window's current size first.
 */
const pointOn = `async (selector, inside, last, width, height) => {
  if (window.innerWidth !== width || window.innerHeight !== height) return null;
  const target = document.querySelector(selector);
  if (!target) return null;
  const box = target.getBoundingClientRect();
  let found = null;
  for (let y = box.top + 3; y < box.bottom - 2; y += 6) {
    for (let x = box.left + 3; x < box.right - 2; x += 6) {
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const hit = document.elementFromPoint(x, y);
      if (hit === target || (inside && hit && target.contains(hit) && !hit.closest("button, input, select, textarea, a"))) {
        found = { x: Math.round(x), y: Math.round(y) };
        if (!last) return found;
      }
    }
  }
  return found;
}`;

async function screenPoint(client, selector, { inside = false, last = false } = {}) {
  const w = mainWindow();
  const point = await waitFor(client, pointOn, `a free point on ${selector}`, SLOW, selector, inside, last, w.width, w.height);
  return { page: point, x: w.x + point.x, y: w.y + point.y };
}

async function doubleClick(client, selector, options) {
  const at = await screenPoint(client, selector, options);
  xdo("mousemove", "--sync", at.x, at.y);
  xdo("click", "--repeat", 2, "--delay", 80, 1);
}

/**
 * Double presses on `selector` maximise the window, and double presses again restore it. The
 * second pair goes to another point: at the same place and soon after, the toolkit would count
 * its presses as the third and fourth of one multiple click.
 */
async function maximisesAndRestores(client, selector) {
  assert.equal(maximised(mainWindow()), false, "the window starts restored");
  await doubleClick(client, selector);
  await until(() => maximised(mainWindow()), `a double press on ${selector} to maximise the window`, SLOW);
  await doubleClick(client, selector, { last: true });
  await until(() => !maximised(mainWindow()), `a second double press on ${selector} to restore the window`, SLOW);
}

/**
 * Presses on `selector`, moves the pointer by `distance` in small steps with the button held and
 * releases it. The page seeing the last move and the release means no window move took the
 * pointer (the window manager holds it while it moves a window); the window stays where it was.
 */
async function pressMoveRelease(client, selector, distance, options) {
  await client.run(recordPointer);
  const start = mainWindow();
  const at = await screenPoint(client, selector, options);
  xdo("mousemove", "--sync", at.x, at.y);
  const ups = await client.run(`async () => window.__pointer.ups`);
  xdo("mousedown", 1);
  try {
    for (let moved = 1; moved <= distance; moved++) xdo("mousemove", "--sync", at.x + moved, at.y + moved);
    await waitFor(
      client,
      `async (x, y) => { const m = window.__pointer.move; return m && m.x === x && m.y === y && (m.buttons & 1) === 1; }`,
      `the page to follow the pressed pointer on ${selector}`,
      SLOW,
      at.page.x + distance,
      at.page.y + distance,
    );
  } finally {
    xdo("mouseup", 1);
  }
  await waitFor(client, `async (ups) => window.__pointer.ups > ups`, `the page to see the release on ${selector}`, SLOW, ups);
  const end = mainWindow();
  assert.deepEqual({ x: end.x, y: end.y, maximised: maximised(end) }, { x: start.x, y: start.y, maximised: false }, `the window stays after a press on ${selector}`);
}

/**
 * A press and drag on `selector` moves the window once the pointer has passed the threshold. It
 * presses at the element's last free point, away from where the presses before it went (a press
 * soon after one at the same place would be the second of a double click).
 */
async function pressAndDragMoves(client, selector) {
  const start = mainWindow();
  const at = await screenPoint(client, selector, { last: true });
  xdo("mousemove", "--sync", at.x, at.y);
  xdo("mousedown", 1);
  // Dragging on, as a user does, until the window manager moves the window with the pointer.
  let moved = 0;
  try {
    await until(
      () => {
        moved += 2;
        xdo("mousemove", "--sync", at.x + moved, at.y + moved);
        const now = mainWindow();
        return now.x > start.x && now.y > start.y;
      },
      `a press and drag on ${selector} to move the window`,
      SLOW,
    );
  } finally {
    xdo("mouseup", 1);
  }
  assert.ok(moved < 100, `the move started ${moved} px from the press`);
}

function musicFolder() {
  const dir = tempDir("orvale-drag-music-");
  for (const name of ["a-harbour", "b-harbour"]) copyFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"), path.join(dir, `${name}.flac`));
  return dir;
}

const audioSource = `async () => document.querySelector(".player-bar audio")?.getAttribute("src") ?? ""`;

const clickTitle = (title) => `async () => {
  const button = document.querySelector('[title="${title}"]');
  if (!button || button.disabled) return false;
  button.click();
  return true;
}`;

test("drag areas move the window past the drag threshold and maximise it on a double press; the immersive queue and bottom bar never move it", async (t) => {
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [musicFolder()] }]));
  // The pointer goes back where it was, away from the windows of the tests after this one.
  const home = Object.fromEntries(
    execFileSync("xdotool", ["getmouselocation", "--shell"], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean)
      .map((line) => line.split("=")),
  );
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  try {
    await forgetSignIn(client);
    await client.run(`async () => { localStorage.clear(); localStorage.setItem("music.currentPage", "local-downloads"); }`);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await until(findMainWindow, "the main window", SLOW);

    // The drag strip is the shell's drag area; the bar's own surface around its parts is moved
    // and maximised by the page.
    for (const selector of [".top-bar-drag", ".top-bar"]) {
      await t.test(`the top bar: ${selector}`, async () => {
        await maximisesAndRestores(client, selector);
        // A press that stays within the threshold is a click, not a move.
        await pressMoveRelease(client, selector, 3);
        await pressAndDragMoves(client, selector);
      });
    }

    await clickButton(client, "选择目录");
    await waitFor(client, `async () => document.body.innerText.includes("已扫描 2 首本地歌曲")`, "two scanned songs");
    await clickButton(client, "播放全部");
    await waitFor(client, clickTitle("打开沉浸播放页"), "the cover button");
    await waitFor(client, `async () => Boolean(document.querySelector(".immersive-overlay"))`, "the immersive view");

    for (const selector of [".immersive-page", ".immersive-plinth", ".immersive-lyrics-panel"]) {
      await t.test(`the immersive view's drag area ${selector}`, () => maximisesAndRestores(client, selector));
    }

    await t.test("the immersive queue panel", async () => {
      // One song on repeat: only the double click changes the song.
      await waitFor(client, clickTitle("列表循环"), "the play-mode button");
      await clickButton(client, "单曲循环");
      await waitFor(client, `async () => Boolean(document.querySelector('.immersive-overlay [title="单曲循环"]'))`, "single-song repeat");
      const playing = await client.run(audioSource);
      await waitFor(client, clickTitle("播放队列"), "the queue button");
      await waitFor(client, `async () => document.querySelectorAll(".immersive-queue-panel .queue-item").length === 2`, "two songs in the queue");
      // The songs are short: on a busy machine the first may have ended during the tests above,
      // so the double click goes to whichever song is not the one playing.
      const active = await client.run(`async () => [...document.querySelectorAll(".immersive-queue-panel .queue-item")].findIndex((item) => item.classList.contains("active"))`);
      assert.ok(active === 0 || active === 1, "one of the two songs plays");
      const other = `.immersive-queue-panel .queue-item:nth-child(${2 - active})`;
      for (const selector of [".immersive-queue-head", other]) {
        await pressMoveRelease(client, selector, 40, { inside: true });
      }
      await doubleClick(client, other, { inside: true, last: true });
      await waitFor(
        client,
        `async (before) => { const now = await (${audioSource})(); return now !== "" && now !== before; }`,
        "a double click on the second song to play it",
        SLOW,
        playing,
      );
      assert.equal(maximised(mainWindow()), false, "a double click in the queue leaves the window restored");
    });

    await t.test("the immersive bottom bar", async () => {
      // The bar shows once the pointer is over its zone.
      const zone = await screenPoint(client, ".immersive-bottom-zone", { inside: true });
      xdo("mousemove", "--sync", zone.x, mainWindow().y + mainWindow().height - 20);
      await waitFor(client, `async () => getComputedStyle(document.querySelector(".immersive-bottom-bar")).opacity === "1"`, "the bottom bar to show", SLOW);
      await pressMoveRelease(client, ".immersive-bottom-bar", 40);
    });
  } finally {
    xdo("mousemove", home.X, home.Y);
    await client.close();
  }
});
