// The player bar and the context menus in the client's own web view, which lays some rules out
// differently from the browser of the page's tests: at the default 1200 x 800 and at the
// 980 x 680 minimum, a song with a long title keeps its lines clear of the player's controls and
// times, and the song menu opened at the window's bottom-right corner fits inside the window.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { startClient } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, clickButton, startStandIn, typeInto, waitFor } from "./support.mjs";

const SONG_ID = 501; // seeded "港口灯火"
const LONG_TITLE = "一首名字非常非常长的云端歌曲用来看看歌名一行的末尾会落在哪里";

let standIn = null;
let client = null;

before(async () => {
  standIn = await startStandIn();
  const login = await (
    await fetch(`${standIn.url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" }),
    })
  ).json();
  const auth = { Authorization: `Bearer ${login.data.accessToken}`, "Content-Type": "application/json" };
  const detail = (await (await fetch(`${standIn.url}/api/songs/${SONG_ID}`, { headers: auth })).json()).data;
  const renamed = await fetch(`${standIn.url}/api/songs/${SONG_ID}`, {
    method: "PUT",
    headers: auth,
    body: JSON.stringify({ title: LONG_TITLE, singerId: detail.singerId, albumId: detail.albumId, genre: detail.genre, language: detail.language }),
  });
  assert.equal(renamed.status, 200, "the stand-in renames the song");

  client = await startClient();
  await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); }`, standIn.url);
  await client.gotoApp();
  await waitFor(client, `async () => !!document.querySelector('input[placeholder="请输入手机号"]')`, "the login form");
  await typeInto(client, 'input[placeholder="请输入手机号"]', PHONE);
  await typeInto(client, 'input[placeholder="请输入密码"]', PASSWORD);
  await clickButton(client, "登录");
  await waitFor(
    client,
    `async (title) => {
      const row = [...document.querySelectorAll(".cloud-song-row.dblclick-play-row")].find((r) => r.textContent.includes(title));
      if (!row) return false;
      row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      return document.querySelector(".song-title")?.textContent === title;
    }`,
    "the long-titled song in the player bar",
    15000,
    LONG_TITLE,
  );
});

after(async () => {
  await client?.close();
  standIn?.stop();
  await cleanupTempSettled();
});

/** Resizes the window and waits until the page has laid out the new size. */
async function resize(width, height) {
  await client.invoke("plugin:window|set_size", { label: "main", value: { type: "Logical", width, height } });
  await waitFor(
    client,
    `async (w, h) => {
      if (window.innerWidth !== w || window.innerHeight !== h) return false;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return true;
    }`,
    `a ${width} x ${height} page`,
    15000,
    width,
    height,
  );
}

for (const [width, height] of [
  [1200, 800],
  [980, 680],
]) {
  test(`at ${width} x ${height} the song lines keep clear of the controls and the song menu fits the window`, async () => {
    await resize(width, height);
    const covered = await client.run(`async () => {
      const textBox = (element) => { const range = document.createRange(); range.selectNodeContents(element); return range.getBoundingClientRect(); };
      const obstacles = [
        ...[...document.querySelectorAll(".player-center button, .player-center input")].map((e) => [e.className, e.getBoundingClientRect()]),
        ...[...document.querySelectorAll(".player-center .progress-time")].map((e) => ["progress-time", textBox(e)]),
      ];
      const found = [];
      for (const line of document.querySelectorAll(".now-playing .song-title, .now-playing .song-meta")) {
        const own = line.getBoundingClientRect();
        const text = textBox(line);
        const left = Math.max(own.left, text.left), right = Math.min(own.right, text.right);
        const top = Math.max(own.top, text.top), bottom = Math.min(own.bottom, text.bottom);
        for (const [name, box] of obstacles) {
          if (Math.min(right, box.right) - Math.max(left, box.left) > 0.5 && Math.min(bottom, box.bottom) - Math.max(top, box.top) > 0.5) {
            found.push(line.className + " " + Math.round(left) + "-" + Math.round(right) + " under " + name + " " + Math.round(box.left) + "-" + Math.round(box.right));
          }
        }
      }
      return found;
    }`);
    assert.deepEqual(covered, [], "song lines under the player's controls");

    const menu = await client.run(
      `async (x, y) => {
        const rows = document.querySelectorAll(".cloud-song-row.dblclick-play-row");
        rows[rows.length - 1].dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = document.querySelector(".context-menu").getBoundingClientRect();
        document.querySelector("h1").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
        return [box.left, box.top, box.right, box.bottom].map(Math.round);
      }`,
      width - 2,
      height - 2,
    );
    assert.deepEqual([menu[2], menu[3]], [width - 2, height - 2], "the song menu flips to end at the pointer");
    assert.ok(menu[0] >= 0 && menu[1] >= 0, `the song menu starts inside the window: ${menu}`);
  });
}
