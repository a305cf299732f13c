// Shared pieces of the real-client tests that drive the page against the stand-in service.
//   startStandIn()        the stand-in at ORVALE_STAND_IN_URL, or one started on a free port;
//                         reset to its seeded data; resolves to { url, stop() }
//   waitFor(client, fnSource, what, timeoutMs?, ...args)   polls a page function until truthy
//   until(check, what, timeoutMs?)   polls a function of this process (a file, the X server) until truthy
//   settlesTo(read, expected, what, timeoutMs?)   polls read() until it deep-equals expected; at the
//                         limit, fails as assert.deepEqual does with the last value read
//   element / typeInto / click / clickButton                           WebDriver element helpers
//   forgetSignIn(client)  deletes the sign-in the keyring may still hold from an earlier test (all
//                         client tests share one keyring session), so a test starts signed out
//   cleanupTempSettled()  removes the harness's temporary folders, waiting for a closed client's
//                         web process to finish its last cache writes
import { spawn } from "node:child_process";
import path from "node:path";
import { isDeepStrictEqual } from "node:util";
import assert from "./assert.mjs";
import { cleanupTemp } from "./harness.mjs";

export const PHONE = "13800138000";
export const PASSWORD = "orvale-demo-1";
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

export async function startStandIn() {
  let url = process.env.ORVALE_STAND_IN_URL?.replace(/\/$/, "");
  let child = null;
  if (!url) {
    // The service picks its own free port and says which: a port chosen here and handed over could
    // be taken meanwhile by another test's service, whose health this test would then read.
    child = spawn("npm", ["--prefix", path.resolve("stand-in"), "start", "--", "--port", "0"], {
      stdio: ["ignore", "pipe", "inherit"],
      detached: true,
    });
    url = await new Promise((resolve, reject) => {
      let seen = "";
      const onData = (chunk) => {
        seen += chunk;
        const match = /listening on (http:\/\/[^\s]+)/.exec(seen);
        if (!match) return;
        child.stdout.off("data", onData);
        child.stdout.resume();
        resolve(match[1].replace(/\/$/, ""));
      };
      child.stdout.setEncoding("utf8");
      child.stdout.on("data", onData);
      child.once("exit", (code) => reject(new Error(`the stand-in ended before it listened (exit ${code})`)));
    });
  }
  await waitForHealth(url);
  await fetch(`${url}/__stand-in/reset`, { method: "POST" });
  return {
    url,
    /** The service's last requests, oldest first, as "METHOD path status" lines (for failure messages). */
    async trail(count = 40) {
      const reply = await fetch(`${url}/__stand-in/log`).then((r) => r.json(), () => null);
      const entries = Array.isArray(reply?.data) ? reply.data.slice(-count) : [];
      return entries.map((e) => `${e.method} ${e.path} ${e.status ?? "(no reply)"}`).join("\n");
    },
    /** Runs `body`; when it fails, the service's last requests are added to the error's message. */
    async explained(body) {
      try {
        return await body();
      } catch (error) {
        error.message += `\nthe service's last requests:\n${await this.trail()}`;
        throw error;
      }
    },
    stop() {
      if (!child?.pid) return;
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        // already gone
      }
    },
  };
}

export async function waitFor(client, fnSource, what, timeoutMs = 15000, ...args) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await client.run(fnSource, ...args).catch(() => null);
    if (value) return value;
    if (Date.now() > until) {
      const seen = await client
        .run(`async () => location.href + " | " + (document.querySelector(".page-frame")?.dataset.pageId ?? "-") + " | " + document.body.innerText.replace(/\\s+/g, " ").slice(0, 500)`)
        .catch((error) => `page unreadable: ${error.message}`);
      throw new Error(`timed out waiting for ${what}; the page showed: ${seen}`);
    }
    await sleep(150);
  }
}

export async function until(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

export async function settlesTo(read, expected, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (isDeepStrictEqual(value, expected) || Date.now() > deadline) {
      assert.deepEqual(value, expected, what);
      return value;
    }
    await sleep(100);
  }
}

export async function element(client, using, value) {
  const found = await client.driver("POST", "/element", { using, value });
  return Object.values(found)[0];
}

export async function typeInto(client, css, text) {
  const id = await element(client, "css selector", css);
  await client.driver("POST", `/element/${id}/clear`, {});
  await client.driver("POST", `/element/${id}/value`, { text });
}

export async function click(client, css) {
  const id = await element(client, "css selector", css);
  await client.driver("POST", `/element/${id}/click`, {});
}

/**
 * Clicks the enabled button whose text is `text`, found and clicked in one page script: the page
 * may re-render between a WebDriver lookup and its click (the sign-in restore settling), which would
 * leave the lookup stale.
 */
export function clickButton(client, text, timeoutMs = 15000) {
  return waitFor(
    client,
    `async (text) => {
      const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text && !b.disabled);
      if (!button) return false;
      button.click();
      return true;
    }`,
    `the button "${text}"`,
    timeoutMs,
    text,
  );
}

export async function forgetSignIn(client) {
  for (const key of ["music.accessToken", "music.refreshToken"]) {
    const answer = await client.invoke("delete_secret", { key });
    if (!answer.ok) throw new Error(`could not delete ${key}: ${answer.error}`);
  }
}

export async function cleanupTempSettled() {
  for (let attempt = 0; ; attempt++) {
    try {
      cleanupTemp();
      return;
    } catch (error) {
      if (attempt >= 10) throw error;
      await sleep(300);
    }
  }
}
