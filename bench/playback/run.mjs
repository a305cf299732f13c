// Runs the playback benchmarks in Debian Chromium and prints ratios against their peers.
//   node bench/playback/run.mjs            (after `npm --prefix bench/playback ci`)
// Peers: the "music-metadata" npm package for tag reading and the scan pipeline; a plain DOM
// build of the same rows for the first render of the local page.
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const web = resolve(here, "../../web");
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
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.title === "ready");
  const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "n/a");

  for (const coverBytes of [2_000, 200_000]) {
    const r = await page.evaluate(({ coverBytes }) => window.__bench.benchTags(1000, coverBytes, 5), { coverBytes });
    console.log(
      `tags, 1000 heads (half mp3, half FLAC), ${coverBytes} B covers: ours ${r.oursMs.toFixed(1)} ms, music-metadata ${r.peerMs.toFixed(1)} ms, ratio ${ratio(r.oursMs, r.peerMs)} (found ${r.oursFound}/${r.peerFound})`,
    );
  }

  const l = await page.evaluate(() => window.__bench.benchLibrary(5000, 20_000));
  console.log(`local library, ${l.count} songs:`);
  console.log(`  scan (tags + metadata cache, cold): ${l.scanColdMs.toFixed(0)} ms; warm: ${l.scanWarmMs.toFixed(0)} ms; music-metadata pipeline without cache: ${l.peerScanMs.toFixed(0)} ms; ratios cold ${ratio(l.scanColdMs, l.peerScanMs)}, warm ${ratio(l.scanWarmMs, l.peerScanMs)}`);
  console.log(`  metadata refresh after a reload: ${l.refreshMs.toFixed(0)} ms (${l.restored} restored); ratio to the peer's re-read ${ratio(l.refreshMs, l.peerScanMs)}`);
  console.log(`  first render of the local page, until its first screen of rows: ${l.renderMs.toFixed(0)} ms (${l.inView} rows in view, ${l.rendered} in the document); plain DOM build of all ${l.count} rows: ${l.peerRenderMs.toFixed(0)} ms; ratio ${ratio(l.renderMs, l.peerRenderMs)}`);
  console.log(`  longest task during the first render: ${l.renderLongestTaskMs.toFixed(0)} ms; ratio to the plain DOM build (one task) ${ratio(l.renderLongestTaskMs, l.peerRenderMs)}`);
  console.log(`  a pass changing every song: ${l.passRenderMs.toFixed(0)} ms until shown, longest task ${l.passLongestTaskMs.toFixed(0)} ms; ratio to the plain DOM build ${ratio(l.passLongestTaskMs, l.peerRenderMs)}`);
} finally {
  await browser.close();
  server.close();
}
