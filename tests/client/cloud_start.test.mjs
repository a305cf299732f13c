// The real client starting a cloud song again and again: each start is a fresh load of the song's
// fetched audio and must play. The audio plays from the file the shell keeps the fetched bytes in:
// from an object address the web engine's loader now and then failed a read at the very end of
// the data, which failed the start, and tearing such a start down could deadlock the engine's media
// pipeline against the page's thread, hanging the page for good.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { startClient, tempDir } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, click, forgetSignIn, startStandIn, typeInto, waitFor } from "./support.mjs";

const TITLE = "长夜的歌";
const STARTS = 12;

let standIn = null;

before(async () => {
  // What a user uploads: a plain encoder's mp3 (an ID3v2 header, no trailing tag), three minutes long.
  // Made before the service starts: the encoder holds this process, and on a busy machine for longer
  // than the service keeps an idle connection, which the next request would then be sent on.
  const file = path.join(tempDir("orvale-cloud-start-"), "song.mp3");
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=180", "-ac", "2", "-b:a", "128k", "-y", file]);
  standIn = await startStandIn();
  const login = await (await fetch(`${standIn.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" }),
  })).json();
  const form = new FormData();
  form.set("file", new Blob([readFileSync(file)], { type: "audio/mpeg" }), `${TITLE}.mp3`);
  form.set("title", TITLE);
  form.set("singerId", "101");
  form.set("albumId", "151");
  form.set("duration", "180");
  const reply = await (await fetch(`${standIn.url}/api/songs/upload`, { method: "POST", headers: { Authorization: `Bearer ${login.data.accessToken}` }, body: form })).json();
  assert.ok(reply?.data?.id, `the stand-in takes the upload: ${JSON.stringify(reply)}`);
});

after(async () => {
  standIn?.stop();
  await cleanupTempSettled();
});

/** Where a start stands: playing (its position moved), failed (the element holds an error and is paused), or neither yet. */
const outcome = `async () => {
  const a = document.querySelector(".player-bar audio");
  if (!a) return null;
  const state = { src: (a.getAttribute("src") ?? "").slice(0, 5), readyState: a.readyState, error: a.error && a.error.code, duration: a.duration, notice: document.querySelector(".player-bar .song-meta")?.textContent ?? "" };
  if (!a.paused && a.currentTime > 0.2 && a.getAttribute("src")?.startsWith("file:")) return { ...state, result: "playing" };
  if (a.error && a.paused) return { ...state, result: "failed" };
  return null;
}`;

test("a cloud song plays at every start of its fetched audio", async () => {
  const client = await startClient();
  try {
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.clear(); localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "library"); }`, standIn.url);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async (t) => [...document.querySelectorAll(".cloud-song-row")].some((r) => r.textContent.includes(t))`, "the song in the library", 30000, TITLE);

    const results = [];
    for (let start = 0; start < STARTS; start++) {
      // Each double click starts the song from its beginning: the element loads the same object address anew.
      await client.run(
        `async (t) => {
          const a = document.querySelector(".player-bar audio");
          if (a) a.pause();
          const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes(t));
          row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
          return true;
        }`,
        TITLE,
      );
      const state = await standIn.explained(() => waitFor(client, outcome, `start ${start + 1} to play or fail`, 30000));
      results.push(state);
      assert.equal(state.result, "playing", `start ${start + 1} of ${STARTS} did not play: ${JSON.stringify(state)}`);
      assert.ok(state.duration > 170, `start ${start + 1} knows the song's length: ${JSON.stringify(state)}`);
    }
  } finally {
    await client.close();
  }
});
