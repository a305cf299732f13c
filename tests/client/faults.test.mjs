// The real client under faults of the service and of the disk: a download cut half way, a download
// into a full file system, a sign-in restored while the service is unreachable, and a service
// restart in the middle of playback. Each checks what is on disk and what the page says.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import path from "node:path";
import { startClient, tempDir } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, click, forgetSignIn, sleep, startStandIn, typeInto, until, waitFor } from "./support.mjs";

const NIGHT_SHIP = "夜航船";
const NIGHT_SHIP_ID = 503;
const MORNING_LIGHT = "晨光";
const MORNING_LIGHT_ID = 502;

let standIn = null;

before(async () => {
  standIn = await startStandIn();
});

after(async () => {
  standIn?.stop();
  await cleanupTempSettled();
});

async function control(route, body) {
  const reply = await fetch(`${standIn.url}/__stand-in/${route}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body ?? {}),
  });
  assert.equal(reply.status, 200, `stand-in control ${route}`);
}

function closedPortUrl() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(`http://127.0.0.1:${port}`));
    });
  });
}

/** A signed-in client on the library page; `settings` go into local storage before sign-in. */
async function signedInClient(settings = {}, options = {}) {
  await fetch(`${standIn.url}/__stand-in/reset`, { method: "POST" });
  const client = await startClient(options);
  await forgetSignIn(client);
  await client.run(
    `async (url, settings) => {
      localStorage.setItem("music.baseUrl", url);
      localStorage.setItem("music.currentPage", "library");
      for (const [key, value] of Object.entries(settings)) localStorage.setItem(key, value);
    }`,
    standIn.url,
    settings,
  );
  await client.gotoApp();
  await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
  await typeInto(client, ".login-page input[type=tel]", PHONE);
  await typeInto(client, ".login-page input[type=password]", PASSWORD);
  await click(client, ".login-page button[type=submit]");
  await waitFor(client, `async (t) => [...document.querySelectorAll(".cloud-song-row")].some((r) => r.textContent.includes(t))`, "the library", 20000, NIGHT_SHIP);
  return client;
}

function pressDownload(client, title) {
  return client.run(
    `async (title) => {
      const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes(title));
      row.querySelector('[title="下载"]').click();
      return true;
    }`,
    title,
  );
}

// The library page's notice and its failure line.
const toastText = `async () => [...document.querySelectorAll(".library-toast, .error-panel")].map((e) => e.textContent).join(" | ")`;
const historyLength = `async () => JSON.parse(localStorage.getItem("music.download.history") || "[]").length`;

const audioState = `async () => {
  const audio = document.querySelector(".player-bar audio");
  return audio ? { src: audio.getAttribute("src"), time: audio.currentTime, paused: audio.paused, error: audio.error && audio.error.code } : null;
}`;

test("a download whose connection drops half way leaves no file and says so", async () => {
  const downloads = tempDir("orvale-cut-");
  const client = await signedInClient({ "music.settings.downloadDir": downloads });
  try {
    await control("faults", [{ method: "GET", path: `/api/songs/${NIGHT_SHIP_ID}/stream`, dropMidway: true, times: 1 }]);
    await pressDownload(client, NIGHT_SHIP);
    const shown = await waitFor(client, toastText, "a notice about the download");
    assert.doesNotMatch(shown, /已保存/, "a cut download is no success");
    assert.match(shown, /无法连接服务器/, "the page says the song could not be fetched");
    // The notice comes once the download has ended: the page saves a song only when all of it is in.
    assert.deepEqual(readdirSync(downloads), [], "nothing was written to the download folder");
    assert.equal(await client.run(historyLength), 0, "no download record");

    // The next try, with the connection whole, saves the song.
    await pressDownload(client, NIGHT_SHIP);
    await waitFor(client, `async () => (${historyLength})().then((n) => n === 1)`, "the download record", 20000);
    assert.equal(readdirSync(downloads).length, 1);
  } finally {
    await client.close();
  }
});

test("a download into a full file system leaves no partial file and reports the system's error", { skip: process.getuid?.() !== 0 && "mounting a small file system needs root" }, async () => {
  const mount = tempDir("orvale-full-");
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=64k", "tmpfs", mount]);
  try {
    // What is there before stays there: a file that leaves too little room for any song.
    writeFileSync(path.join(mount, "keep.bin"), Buffer.alloc(40 * 1024, 7));
    const client = await signedInClient({ "music.settings.downloadDir": mount });
    try {
      await pressDownload(client, MORNING_LIGHT);
      const shown = await waitFor(client, `async () => { const t = await (${toastText})(); return /os error/.test(t) ? t : ""; }`, "the system's error", 20000);
      // The system's own text in the user's language (the client runs in this process's locale), as
      // the C library gives it: "No space left on device" in English, "设备上没有空间" in Chinese.
      const message = execFileSync("perl", ["-CS", "-MPOSIX", "-e", 'setlocale(LC_ALL, ""); print strerror(28)'], { encoding: "utf8" });
      assert.ok(shown.includes(`${message} (os error 28)`), `the system's text "${message} (os error 28)" in: ${shown}`);
      assert.deepEqual(readdirSync(mount), ["keep.bin"], "no partial file is left beside what was there");
      assert.equal(await client.run(historyLength), 0, "no download record");
    } finally {
      await client.close();
    }
  } finally {
    for (let i = 0; i < 20; i++) {
      try {
        execFileSync("umount", [mount]);
        break;
      } catch {
        await sleep(250);
      }
    }
  }
});

test("a sign-in restored while the service is unreachable keeps the stored token", async () => {
  const client = await signedInClient();
  try {
    const stored = await client.invoke("read_secret", { key: "music.accessToken" });
    assert.ok(stored.ok && typeof stored.value === "string" && stored.value !== "", "the sign-in stored its token");

    const unreachable = await closedPortUrl();
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); }`, unreachable);
    await client.gotoApp();
    await waitFor(client, `async () => /无法连接服务器/.test(document.body.innerText)`, "the connection failure", 20000);
    assert.equal(await client.run(`async () => Boolean(document.querySelector(".login-page"))`), false, "still signed in");
    // A closed port never answers, so no reply can mark the page's last try: only time shows the token stays.
    await sleep(1000);
    assert.deepEqual(await client.invoke("read_secret", { key: "music.accessToken" }), stored, "the token is kept");

    // With the service back, the same sign-in serves the library again.
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); }`, standIn.url);
    await client.gotoApp();
    await waitFor(client, `async (t) => [...document.querySelectorAll(".cloud-song-row")].some((r) => r.textContent.includes(t))`, "the library again", 20000, NIGHT_SHIP);
    assert.equal(await client.run(`async () => Boolean(document.querySelector(".login-page"))`), false);
  } finally {
    await client.close();
  }
});

test("a service restart in the middle of playback lets the next song play", async () => {
  const client = await signedInClient();
  try {
    await client.run(
      `async (title) => {
        const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes(title));
        row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
        return true;
      }`,
      MORNING_LIGHT,
    );
    const first = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the first song to play", 20000);

    await control("restart", { downMs: 1500 });
    // The song in hand keeps playing while the service is away.
    const health = () => fetch(`${standIn.url}/api/health`).then((r) => r.ok, () => false);
    await until(async () => !(await health()), "the service to go away", 10000);
    const away = await client.run(audioState);
    const during = await waitFor(client, `async (at) => { const s = await (${audioState})(); return s && s.time > at && !s.paused ? s : null; }`, "playback to go on during the restart", 15000, away.time);
    assert.ok(during.time > first.time && !during.paused, "playback goes on during the restart");
    await until(health, "the service to come back", 10000);

    await click(client, '.player-bar [title="下一曲"]');
    const next = await standIn.explained(() =>
      waitFor(
        client,
        `async (src) => { const s = await (${audioState})(); return s && s.src !== src && s.time > 0.3 && !s.paused ? s : null; }`,
        "the next song to play",
        20000,
        first.src,
      ),
    );
    assert.equal(next.error, null);
    const title = await client.run(`async () => document.querySelector(".player-bar .song-title")?.textContent || ""`);
    assert.notEqual(title, MORNING_LIGHT, "the bar shows the next song");
  } finally {
    await client.close();
  }
});
