// Runs the catalogue benchmarks in Debian Chromium and prints ratios against their peers.
//   node bench/catalogue/run.mjs [--rounds N]
// Peers: the same 500 songs and 200 lyric hits rendered by a plain React list; a plain canvas
// drawImage + toBlob of the same 512 px avatar crop of a 4000 × 3000 picture.
// The search measures start when the service's reply is released: the longest task counts only
// tasks still running then or later, not the page's mount, the bundle's start or the previous
// round's unmount. Our songs and lyrics tabs show only the rows in view; a tab counts as shown
// once its rows reach the bottom of its scrolling box (the peer: once all its rows are in the page).
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const web = resolve(here, "../../web");
const roundsArg = process.argv.indexOf("--rounds");
const rounds = roundsArg > 0 ? Number(process.argv[roundsArg + 1]) : 5;
execFileSync(join(web, "node_modules/.bin/vite"), ["build", "--config", join(here, "vite.config.mjs")], { cwd: here, stdio: "inherit" });

const dist = join(here, "dist");
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((req, res) => {
  const path = join(dist, decodeURIComponent(new URL(req.url, "http://x").pathname));
  const file = existsSync(path) && !path.endsWith("/") ? path : join(dist, "index.html");
  res.setHeader("Content-Type", types[extname(file)] ?? "application/octet-stream");
  createReadStream(file).pipe(res);
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const url = `http://127.0.0.1:${server.address().port}/`;

const { chromium } = await import(join(web, "node_modules/playwright-core/index.mjs"));
const browser = await chromium.launch({
  executablePath: process.env.ORVALE_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "n/a");
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  page.on("pageerror", (e) => console.error("page error:", e.message));
  page.on("crash", () => console.error("page crashed"));
  page.on("console", (m) => { if (m.type() === "error") console.error("console:", m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => document.title === "ready");
  const s = await page.evaluate((n) => window.__bench.benchSearch(500, 200, n), rounds);
  console.log(`search results, 500 songs and 200 lyric hits (median of ${rounds}):`);
  console.log(`  songs tab, reply to rows on screen: ours ${s.ours.songsMs.toFixed(1)} ms, plain React list ${s.peer.songsMs.toFixed(1)} ms, ratio ${ratio(s.ours.songsMs, s.peer.songsMs)}`);
  console.log(`  lyrics tab, reply to hits on screen: ours ${s.ours.lyricsMs.toFixed(1)} ms, plain React list ${s.peer.lyricsMs.toFixed(1)} ms, ratio ${ratio(s.ours.lyricsMs, s.peer.lyricsMs)}`);
  console.log(`  longest task from the reply on: ours ${s.ours.longestTaskMs.toFixed(0)} ms, plain React list ${s.peer.longestTaskMs.toFixed(0)} ms (target: none over 100 ms), ratio ${ratio(s.ours.longestTaskMs, s.peer.longestTaskMs)}`);
  const c = await page.evaluate((n) => window.__bench.benchCrop(n), rounds);
  console.log(`avatar crop and encode of a 4000 × 3000 picture to 512 × 384 JPEG (median of ${rounds}): ours ${c.oursMs.toFixed(1)} ms, plain canvas drawImage + toBlob ${c.peerMs.toFixed(1)} ms, ratio ${ratio(c.oursMs, c.peerMs)} (${c.bytes} bytes)`);
} finally {
  await browser.close();
  server.close();
}
