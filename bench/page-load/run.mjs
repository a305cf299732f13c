#!/usr/bin/env node
// Page start-up benchmark: first contentful paint and the time until the login form takes input,
// for the built page and for a plain React + TanStack Query + zustand starter built the same way
// (Vite, the same React plugin, production mode), plus both builds' Brotli-compressed size.
// Prints each measure and the ratio page / starter. Not part of the tests.
//   node bench/page-load/run.mjs [--runs N]
import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const HERE = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(HERE, "../..");
const WEB = join(ROOT, "web");
const MODULES = join(WEB, "node_modules");
const runsArg = process.argv.indexOf("--runs");
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 15;

const { build } = await import(pathToFileURL(join(MODULES, "vite/dist/node/index.js")).href);
const react = (await import(pathToFileURL(join(MODULES, "@vitejs/plugin-react/dist/index.js")).href)).default;
const { chromium } = await import(pathToFileURL(join(MODULES, "playwright/index.mjs")).href);

const scratch = mkdtempSync(join(tmpdir(), "orvale-page-bench-"));

async function buildPage() {
  const outDir = join(scratch, "page");
  await build({ root: WEB, configFile: join(WEB, "vite.config.ts"), logLevel: "error", build: { outDir, emptyOutDir: true } });
  return outDir;
}

async function buildPeer() {
  const outDir = join(scratch, "peer");
  const dep = (name) => join(MODULES, name);
  await build({
    root: join(HERE, "peer"),
    configFile: false,
    logLevel: "error",
    plugins: [react()],
    resolve: {
      alias: {
        react: dep("react"),
        "react-dom": dep("react-dom"),
        "@tanstack/react-query": dep("@tanstack/react-query"),
        zustand: dep("zustand"),
      },
    },
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0 },
  });
  return outDir;
}

function brotliSize(dir) {
  let total = 0;
  const walk = (path) => {
    for (const name of readdirSync(path)) {
      const file = join(path, name);
      if (statSync(file).isDirectory()) walk(file);
      else total += brotliCompressSync(readFileSync(file), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    }
  };
  walk(dir);
  return total;
}

/** The Brotli size of what the first screen loads: the HTML and the scripts and styles it names. */
function firstScreenBrotliSize(dir) {
  const html = readFileSync(join(dir, "index.html"));
  const named = [...html.toString().matchAll(/(?:src|href)="\/?([^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  const size = (data) => brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  return size(html) + named.reduce((total, file) => total + size(readFileSync(join(dir, file))), 0);
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
function serve(dir) {
  return new Promise((done) => {
    const server = createServer((request, response) => {
      let file = join(dir, new URL(request.url, "http://x").pathname);
      if (!existsSync(file) || statSync(file).isDirectory()) file = join(dir, "index.html");
      response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream", "Cache-Control": "no-store" });
      response.end(readFileSync(file));
    });
    server.listen(0, "127.0.0.1", () => done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() }));
  });
}

// Records when the phone field first exists, enabled, in a laid-out form.
const MARK_READY = () => {
  const check = () => {
    const input = document.querySelector('input[placeholder="请输入手机号"]');
    if (input && !input.disabled && input.getBoundingClientRect().width > 0) {
      window.__loginReadyAt = performance.now();
      return true;
    }
    return false;
  };
  new MutationObserver((_, observer) => {
    if (check()) observer.disconnect();
  }).observe(document, { childList: true, subtree: true });
};

async function measure(browser, url) {
  const samples = [];
  for (let i = 0; i < RUNS; i++) {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(MARK_READY);
    // The page points at a closed port: no service is reached while signed out.
    await page.addInitScript(() => localStorage.setItem("music.baseUrl", "http://127.0.0.1:9"));
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.__loginReadyAt !== undefined);
    await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0);
    samples.push(
      await page.evaluate(() => ({
        fcp: performance.getEntriesByName("first-contentful-paint")[0].startTime,
        ready: window.__loginReadyAt,
      })),
    );
    await context.close();
  }
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return { fcp: median(samples.map((s) => s.fcp)), ready: median(samples.map((s) => s.ready)) };
}

try {
  const [pageDir, peerDir] = [await buildPage(), await buildPeer()];
  const sizes = { page: brotliSize(pageDir), peer: brotliSize(peerDir) };
  const firstScreen = { page: firstScreenBrotliSize(pageDir), peer: firstScreenBrotliSize(peerDir) };
  const browser = await chromium.launch({
    executablePath: process.env.ORVALE_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  const [pageServer, peerServer] = [await serve(pageDir), await serve(peerDir)];
  // One warm-up load each, so that neither pays for the browser's own start.
  await measure(browser, pageServer.url).catch(() => undefined);
  const page = await measure(browser, pageServer.url);
  const peer = await measure(browser, peerServer.url);
  await browser.close();
  pageServer.close();
  peerServer.close();

  const row = (name, ours, theirs, unit) =>
    console.log(`${name.padEnd(28)} page ${ours.toFixed(1).padStart(9)} ${unit}  starter ${theirs.toFixed(1).padStart(9)} ${unit}  ratio ${(ours / theirs).toFixed(2)}`);
  console.log(`page start-up against a React + TanStack Query + zustand starter (median of ${RUNS} loads)`);
  row("first contentful paint", page.fcp, peer.fcp, "ms");
  row("login form takes input", page.ready, peer.ready, "ms");
  row("brotli size (all assets)", sizes.page / 1024, sizes.peer / 1024, "KiB");
  row("brotli size (first screen)", firstScreen.page / 1024, firstScreen.peer / 1024, "KiB");
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
