// The real client keeps a sign-in across a restart: the tokens and the remembered password go to
// the system keyring (never to the page's local storage) and are read back at the next start.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import path from "node:path";
import { cleanupTemp, startClient, tempDir } from "./harness.mjs";

const PHONE = "13800138000";
const PASSWORD = "orvale-demo-1";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let standInUrl = process.env.ORVALE_STAND_IN_URL?.replace(/\/$/, "");
let standIn = null;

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
});

after(async () => {
  if (standIn?.pid) {
    try {
      process.kill(-standIn.pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  // The web process of a closed client may still be finishing its cache writes.
  for (let attempt = 0; ; attempt++) {
    try {
      cleanupTemp();
      return;
    } catch (error) {
      if (attempt >= 10) throw error;
      await sleep(300);
    }
  }
});

/** Waits until a page condition (an async function source) gives a truthy value. */
async function waitFor(client, fnSource, what, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await client.run(fnSource).catch(() => null);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

async function element(client, css) {
  const found = await client.driver("POST", "/element", { using: "css selector", value: css });
  return Object.values(found)[0];
}

async function typeInto(client, css, text) {
  const id = await element(client, css);
  await client.driver("POST", `/element/${id}/clear`, {});
  await client.driver("POST", `/element/${id}/value`, { text });
}

async function click(client, css) {
  const id = await element(client, css);
  await client.driver("POST", `/element/${id}/click`, {});
}

const signedIn = `async () => Boolean(document.querySelector(".user-chip")) && !document.querySelector(".login-page")`;

test("a remembered sign-in survives a restart through the keyring", async () => {
  const dataHome = tempDir("orvale-login-home-");
  let client = await startClient({ dataHome });
  try {
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); }`, standInUrl);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    const remembered = await client.run(`async () => document.querySelector(".login-remember-row input").checked`);
    if (!remembered) await click(client, ".login-remember-row input");
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, signedIn, "the signed-in frame");

    const access = await client.invoke("read_secret", { key: "music.accessToken" });
    assert.equal(access.ok, true);
    assert.equal(typeof access.value, "string");
    assert.ok(access.value.length > 0);
    const password = await waitFor(
      client,
      `async () => (await window.__ORVALE_SHELL__.invoke("read_secret", { key: "music.login.password.${PHONE}" })) ?? ""`,
      "the remembered password in the keyring",
    );
    assert.equal(password, PASSWORD);
  } finally {
    await client.close();
  }

  client = await startClient({ dataHome });
  try {
    await waitFor(client, signedIn, "the restored sign-in after the restart");
    const access = await client.invoke("read_secret", { key: "music.accessToken" });
    const refresh = await client.invoke("read_secret", { key: "music.refreshToken" });
    const storage = await client.run(`async () => JSON.stringify({ ...localStorage })`);
    assert.match(storage, /music\.login\.rememberedAccounts/);
    assert.ok(access.value, "the access token is still in the keyring");
    assert.ok(!storage.includes(access.value), "no access token in local storage");
    if (refresh.value) assert.ok(!storage.includes(refresh.value), "no refresh token in local storage");
    assert.ok(!storage.includes(PASSWORD), "no password in local storage");
    // Inside the desktop shell the page draws its own window buttons.
    const buttons = await client.run(`async () => [...document.querySelectorAll(".window-buttons button")].map((b) => b.title)`);
    assert.deepEqual(buttons, ["最小化", "全屏", "关闭"]);
  } finally {
    await client.close();
  }
});
