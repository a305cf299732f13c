// The stand-in as a page on another origin sees it: Debian Chromium fetching with a
// token, JSON, multipart, byte ranges and error bodies across origins.
import { after, before, describe, test } from "node:test";
import assert from "./assert.ts";
import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { chromium, type Browser, type Page } from "playwright-core";
import { startClient, type Client } from "./helpers.ts";

const CHROMIUM = "/usr/bin/chromium";

let c: Client;
let pageServer: Server;
let browser: Browser;
let page: Page;
let token: string;

describe("from a page on another origin", { skip: existsSync(CHROMIUM) ? false : `${CHROMIUM} is not installed` }, () => {
  before(async () => {
    c = await startClient();
    token = (await c.login()).accessToken;
    pageServer = createServer((_req, res) => {
      res.setHeader("Content-Type", "text/html; charset=utf-8");
      res.end("<!doctype html><title>probe</title>");
    });
    await new Promise<void>((resolve) => pageServer.listen(0, "127.0.0.1", resolve));
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
    });
    page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${(pageServer.address() as AddressInfo).port}/`);
  });

  after(async () => {
    await browser?.close();
    await new Promise<void>((resolve) => (pageServer ? pageServer.close(() => resolve()) : resolve()));
    await c?.close();
  });

  test("a JSON request with a bearer token passes the preflight", async () => {
    const result = await page.evaluate(
      async ({ url, token }) => {
        const res = await fetch(`${url}/api/playlists`, {
          method: "POST",
          headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json; charset=utf-8" },
          body: JSON.stringify({ name: "浏览器里建的" }),
        });
        return { status: res.status, body: await res.json() };
      },
      { url: c.url, token },
    );
    assert.equal(result.status, 200);
    assert.equal(result.body.data.name, "浏览器里建的");
  });

  test("an error body is readable across origins", async () => {
    const result = await page.evaluate(
      async ({ url }) => {
        const res = await fetch(`${url}/api/songs`, { headers: { Authorization: "Bearer nope" } });
        return { status: res.status, body: await res.json() };
      },
      { url: c.url },
    );
    assert.equal(result.status, 401);
    assert.equal(result.body.code, 401);
  });

  test("audio comes as a blob, whole and by range, with its exposed headers", async () => {
    const result = await page.evaluate(
      async ({ url, token }) => {
        const whole = await fetch(`${url}/api/songs/503/stream`, { headers: { Authorization: `Bearer ${token}` } });
        const blob = await whole.blob();
        const part = await fetch(`${url}/api/songs/503/stream`, { headers: { Authorization: `Bearer ${token}`, Range: "bytes=0-2" } });
        return {
          type: blob.type,
          size: blob.size,
          length: whole.headers.get("content-length"),
          disposition: whole.headers.get("content-disposition"),
          partStatus: part.status,
          range: part.headers.get("content-range"),
          head: new TextDecoder().decode(await part.arrayBuffer()),
        };
      },
      { url: c.url, token },
    );
    assert.equal(result.type, "audio/mpeg");
    assert.equal(String(result.size), result.length);
    assert.match(result.disposition ?? "", /filename\*=UTF-8''/);
    assert.equal(result.partStatus, 206);
    assert.equal(result.range, `bytes 0-2/${result.size}`);
    assert.equal(result.head, "ID3");
  });

  test("a multipart upload from a form arrives with its field and file names", async () => {
    await c.api("DELETE", "/__stand-in/log");
    const status = await page.evaluate(
      async ({ url, token }) => {
        const form = new FormData();
        form.append("file", new File([new Uint8Array(2048)], "浏览器.wav", { type: "audio/wav" }));
        form.append("title", "浏览器上传");
        form.append("singerId", "101");
        const res = await fetch(`${url}/api/songs/upload`, { method: "POST", headers: { Authorization: `Bearer ${token}` }, body: form });
        return res.status;
      },
      { url: c.url, token },
    );
    assert.equal(status, 200);
    const entry = (await c.api("GET", "/__stand-in/log")).body.data.find((e: any) => e.path === "/api/songs/upload");
    assert.deepEqual(entry.parts, [
      {
        name: "file",
        fileName: "浏览器.wav",
        contentType: "audio/wav",
        size: 2048,
        sha256: createHash("sha256").update(new Uint8Array(2048)).digest("hex"),
      },
      { name: "title", value: "浏览器上传" },
      { name: "singerId", value: "101" },
    ]);
  });

  for (const [id, format, seconds] of [
    [501, "FLAC", 8],
    [502, "WAV", 10],
    [503, "MP3", 12],
  ] as const) {
    test(`the seeded ${format} song decodes in the browser with its stated length`, async () => {
      const duration = await page.evaluate(
        async ({ url, token, id }) => {
          const res = await fetch(`${url}/api/songs/${id}/stream`, { headers: { Authorization: `Bearer ${token}` } });
          const audio = new Audio(URL.createObjectURL(await res.blob()));
          audio.muted = true;
          await new Promise((resolve, reject) => {
            audio.onloadedmetadata = resolve;
            audio.onerror = () => reject(new Error(`media error ${audio.error?.code}`));
          });
          return audio.duration;
        },
        { url: c.url, token, id },
      );
      assert.ok(Math.abs(duration - seconds) < 0.2, `duration ${duration}`);
    });
  }
});
