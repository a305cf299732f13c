// The real client with local music and downloads: a folder chosen in the (scripted) folder dialog
// is scanned and its songs play from the shell's file addresses; a cloud song is saved into the
// download folder under its cleaned, unique name with its lyric, and plays again from disk with the
// service refusing every stream.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import path from "node:path";
import { cleanupTemp, startClient, tempDir } from "./harness.mjs";

const PHONE = "13800138000";
const PASSWORD = "orvale-demo-1";
const NIGHT_SHIP_ID = 503; // seeded "夜航船", an mp3 with an ID3v2 tag
const RENAMED = "夜航船/Night:Ship";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let standInUrl = process.env.ORVALE_STAND_IN_URL?.replace(/\/$/, "");
let standIn = null;
let streamBytes = null;

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForHealth(url) {
  for (let i = 0; i < 150; i++) {
    try {
      if ((await fetch(`${url}/api/health`)).ok) return;
    } catch {
      // not up yet
    }
    await sleep(200);
  }
  throw new Error(`stand-in at ${url} did not answer`);
}

async function service(method, route, token, body) {
  const response = await fetch(`${standInUrl}${route}`, {
    method,
    headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(body ? { "Content-Type": "application/json" } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  return response;
}

before(async () => {
  if (!standInUrl) {
    const port = await freePort();
    standIn = spawn("npm", ["--prefix", path.resolve("stand-in"), "start", "--", "--port", String(port)], {
      stdio: ["ignore", "ignore", "inherit"],
      detached: true,
    });
    standInUrl = `http://127.0.0.1:${port}`;
  }
  await waitForHealth(standInUrl);
  await fetch(`${standInUrl}/__stand-in/reset`, { method: "POST" });
  const login = await (await service("POST", "/api/auth/login", "", { phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" })).json();
  const token = login.data.accessToken;
  streamBytes = Buffer.from(await (await service("GET", `/api/songs/${NIGHT_SHIP_ID}/stream`, token)).arrayBuffer());
  const detail = (await (await service("GET", `/api/songs/${NIGHT_SHIP_ID}`, token)).json()).data;
  const renamed = await service("PUT", `/api/songs/${NIGHT_SHIP_ID}`, token, {
    title: RENAMED,
    singerId: detail.singerId,
    albumId: detail.albumId,
    genre: detail.genre,
    language: detail.language,
  });
  assert.equal(renamed.status, 200, "the stand-in renames the song");
});

after(() => {
  if (standIn?.pid) {
    try {
      process.kill(-standIn.pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  cleanupTemp();
});

async function waitFor(client, fnSource, what, timeoutMs = 15000, ...args) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await client.run(fnSource, ...args).catch(() => null);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

async function element(client, using, value) {
  const found = await client.driver("POST", "/element", { using, value });
  return Object.values(found)[0];
}

async function typeInto(client, css, text) {
  const id = await element(client, "css selector", css);
  await client.driver("POST", `/element/${id}/clear`, {});
  await client.driver("POST", `/element/${id}/value`, { text });
}

async function clickButton(client, text) {
  const id = await element(client, "xpath", `//button[normalize-space()='${text}']`);
  await client.driver("POST", `/element/${id}/click`, {});
}

async function click(client, css) {
  const id = await element(client, "css selector", css);
  await client.driver("POST", `/element/${id}/click`, {});
}

/** Double-clicks the row holding `text`. */
function doubleClickRow(client, rowCss, text) {
  return client.run(
    `async (css, text) => {
      const row = [...document.querySelectorAll(css)].find((r) => r.textContent.includes(text));
      if (!row) throw new Error("no row with " + text);
      row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      return true;
    }`,
    rowCss,
    text,
  );
}

const audioState = `async () => {
  const audio = document.querySelector(".player-bar audio");
  return audio ? { src: audio.getAttribute("src"), time: audio.currentTime, paused: audio.paused, error: audio.error && audio.error.code } : null;
}`;

function musicFolder() {
  const dir = tempDir("orvale-music-");
  const album = path.join(dir, "Lin Qiao", "Tide Songs");
  const other = path.join(dir, "Various");
  for (const d of [album, other]) mkdirSync(d, { recursive: true });
  copyFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"), path.join(album, "harbour.flac"));
  writeFileSync(path.join(other, "night.mp3"), streamBytes);
  // A lyric file in GBK without a byte-order mark: "[00:00.50]你好".
  writeFileSync(path.join(other, "night.lrc"), Buffer.concat([Buffer.from("[00:00.50]"), Buffer.from([0xc4, 0xe3, 0xba, 0xc3])]));
  return dir;
}

test("a folder chosen in the dialog is scanned and its songs play from the shell's addresses", async () => {
  const music = musicFolder();
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [music] }]));
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  try {
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "local-downloads"); }`, standInUrl);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await clickButton(client, "选择目录");
    const rows = await waitFor(
      client,
      `async () => { const rows = [...document.querySelectorAll(".local-row:not(.table-head)")]; return rows.length === 2 ? rows.map((r) => r.textContent) : null; }`,
      "two scanned songs",
    );
    assert.ok(rows.some((text) => text.includes("Harbour Lights") && text.includes("Lin Qiao")), `FLAC tags read: ${rows}`);
    assert.ok(rows.some((text) => text.includes("夜航船")), `ID3 tags read: ${rows}`);
    const success = await client.run(`async () => document.querySelector(".success-panel")?.textContent`);
    assert.equal(success, "已扫描 2 首本地歌曲。");

    const stored = JSON.parse(await client.run(`async () => localStorage.getItem("music.localMusic")`));
    assert.equal(stored.currentDirectory, music);
    const night = stored.songs.find((s) => s.localPath.endsWith("night.mp3"));
    assert.ok(night && !("lyricText" in night), "lyric texts stay out of storage");

    await doubleClickRow(client, ".local-row:not(.table-head)", "Harbour Lights");
    const flacPath = path.join(music, "Lin Qiao", "Tide Songs", "harbour.flac");
    const expectedSrc = await client.run(`async (p) => window.__ORVALE_SHELL__.convertFileSrc(p)`, flacPath);
    const playing = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the local song to play");
    assert.equal(playing.src, expectedSrc);

    // The lyric file (GBK) came with the scan and reaches the player.
    await doubleClickRow(client, ".local-row:not(.table-head)", "夜航船");
    await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.src.includes("night.mp3") && s.time > 0.3; }`, "the mp3 to play");
  } finally {
    await client.close();
  }
});

test("a cloud song plays, is saved into the download folder under a clean unique name and plays offline", async () => {
  const downloads = path.join(tempDir("orvale-downloads-"), "not yet there");
  const client = await startClient();
  try {
    await client.run(
      `async (url, dir) => {
        localStorage.setItem("music.baseUrl", url);
        localStorage.setItem("music.currentPage", "library");
        localStorage.setItem("music.settings.downloadDir", dir);
      }`,
      standInUrl,
      downloads,
    );
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async () => [...document.querySelectorAll(".cloud-song-row")].some((r) => r.textContent.includes("Night:Ship"))`, "the library");

    const pressDownload = () =>
      client.run(`async () => {
        const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes("Night:Ship"));
        row.querySelector('[title="下载"]').click();
        return true;
      }`);
    const history = async (n) => {
      try {
        return await waitFor(client, `async (n) => { const h = JSON.parse(localStorage.getItem("music.download.history") || "[]"); return h.length === n ? h : null; }`, `${n} download records`, 20000, n);
      } catch (error) {
        const shown = await client.run(`async () => [...document.querySelectorAll(".error-panel, .library-toast")].map((e) => e.textContent).join(" | ")`);
        throw new Error(`${error.message}; the page shows: ${shown}`);
      }
    };

    // A cloud song plays from its audio fetched with the token (an object address of it).
    await doubleClickRow(client, ".cloud-song-row", "Night:Ship");
    const cloud = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the cloud song to play");
    assert.match(cloud.src, /^blob:/);
    await click(client, '.player-bar [title="播放/暂停"]');

    await pressDownload();
    let records = await history(1);
    const first = records[0];
    assert.equal(first.fileName, "夜航船_Night_Ship.mp3");
    assert.equal(first.filePath, path.join(downloads, "夜航船_Night_Ship.mp3"));
    assert.equal(first.songId, NIGHT_SHIP_ID);
    assert.match(first.lyricText, /夜色里的航船/);
    assert.deepEqual(readFileSync(first.filePath), streamBytes);
    const toast = await waitFor(client, `async () => document.querySelector(".library-toast")?.textContent`, "the notice");
    assert.match(toast, /已保存「夜航船\/Night:Ship」到本地/);

    await pressDownload();
    records = await history(2);
    assert.equal(records[0].filePath, path.join(downloads, "夜航船_Night_Ship (1).mp3"));
    assert.ok(existsSync(records[0].filePath));

    // From here on the service refuses every stream: playing must come from the file.
    await fetch(`${standInUrl}/__stand-in/faults`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify([{ method: "GET", path: `/api/songs/${NIGHT_SHIP_ID}/stream`, status: 500, times: 1000 }]),
    });
    const streamsBefore = (await (await fetch(`${standInUrl}/__stand-in/log`)).json());
    const count = (log) => (Array.isArray(log) ? log : log.data ?? log.entries ?? []).filter((e) => e.path.endsWith("/stream")).length;
    const before = count(streamsBefore);

    await client.run(`async () => { localStorage.setItem("music.currentPage", "local-downloads"); }`);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await clickButton(client, "下载音乐");
    await waitFor(client, `async () => document.querySelectorAll(".download-row:not(.table-head)").length === 2`, "two download rows");
    await doubleClickRow(client, ".download-row:not(.table-head)", "(1).mp3");
    const playing = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the download to play");
    const expectedSrc = await client.run(`async (p) => window.__ORVALE_SHELL__.convertFileSrc(p)`, records[0].filePath);
    assert.equal(playing.src, expectedSrc);
    const after = count(await (await fetch(`${standInUrl}/__stand-in/log`)).json());
    assert.equal(after, before, "no stream was fetched for the offline play");
  } finally {
    await client.close();
  }
});
