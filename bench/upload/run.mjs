#!/usr/bin/env node
// Upload page benchmarks in Debian Chromium against the stand-in (not part of the tests):
//  1. 2,000 picked files queued against a space of 5,000 songs: the time until the page says they
//     are queued and the longest task meanwhile, beside a nested-loop matcher over the same lists
//     run in the same page (the peer).
//  2. An upload run of 60 files of 4 MiB: the page's wall time against three parallel `curl`
//     uploads of the same files to the same stand-in (the floor).
//   node bench/upload/run.mjs
import { spawn, execFile } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { createServer as netServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { randomBytes } from "node:crypto";

const HERE = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(HERE, "../..");
const WEB = join(ROOT, "web");
const MODULES = join(WEB, "node_modules");
const { build } = await import(pathToFileURL(join(MODULES, "vite/dist/node/index.js")).href);
const { chromium } = await import(pathToFileURL(join(MODULES, "playwright/index.mjs")).href);
const scratch = mkdtempSync(join(tmpdir(), "orvale-upload-bench-"));
const PHONE = "13800138000";
const PASSWORD = "orvale-demo-1";

const freePort = () =>
  new Promise((done) => {
    const probe = netServer();
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json" };
// The fake shell's commands are answered by this server, on the road the desktop host's bridge
// takes: a POST whose reply is JSON text that the page parses itself. (A Playwright binding would
// carry a 2,000-entry reply through the debugging protocol and cost the page a second or more of
// deserialising in one task, a cost of the harness that the host's bridge does not have.)
let shellCommands = null;
function serve(dir) {
  return new Promise((done) => {
    const server = createServer((req, res) => {
      const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.startsWith("/__shell/") && req.method === "POST") {
        const chunks = [];
        req.on("data", (chunk) => chunks.push(chunk));
        req.on("end", () => {
          const command = path.slice("/__shell/".length);
          const reply = shellCommands ? shellCommands(command, JSON.parse(Buffer.concat(chunks).toString() || "{}")) : { error: "no shell" };
          res.setHeader("Content-Type", "application/json");
          res.end(JSON.stringify(reply));
        });
        return;
      }
      let file = join(dir, path);
      if (!file.startsWith(dir) || !existsSync(file) || path === "/") file = join(dir, "index.html");
      res.setHeader("Content-Type", TYPES[extname(file)] ?? "application/octet-stream");
      res.end(readFileSync(file));
    });
    server.listen(0, "127.0.0.1", () => done({ url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() }));
  });
}

async function startStandIn() {
  const port = await freePort();
  const child = spawn("npm", ["--prefix", join(ROOT, "stand-in"), "start", "--", "--port", String(port)], { stdio: "ignore", detached: true });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 150; i++) {
    try {
      if ((await fetch(`${url}/api/health`)).ok) break;
    } catch {
      // not up yet
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  return { url, stop: () => process.kill(-child.pid, "SIGTERM") };
}

async function login(url) {
  const reply = await (
    await fetch(`${url}/api/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ phone: PHONE, password: PASSWORD, loginType: "password" }) })
  ).json();
  return reply.data.accessToken;
}

async function seedSongs(url, token, count) {
  let next = 0;
  const one = async () => {
    while (next < count) {
      const i = next++;
      const form = new FormData();
      form.append("file", new Blob([new Uint8Array(32)]), `seed${i}.wav`);
      form.append("title", `歌曲 ${i + 1}`);
      form.append("singerId", String([101, 102, 103][i % 3]));
      const reply = await fetch(`${url}/api/songs/upload`, { method: "POST", headers: { Authorization: `Bearer ${token}` }, body: form });
      if (!reply.ok) throw new Error(`seeding failed: HTTP ${reply.status}`);
    }
  };
  await Promise.all(Array.from({ length: 16 }, one));
}

const page = await (async () => {
  const outDir = join(scratch, "page");
  await build({ root: WEB, configFile: join(WEB, "vite.config.ts"), logLevel: "error", build: { outDir, emptyOutDir: true } });
  return serve(outDir);
})();
const standIn = await startStandIn();
const browser = await chromium.launch({
  executablePath: process.env.ORVALE_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});

async function openSignedIn({ shell } = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: "zh-CN" });
  const tab = await context.newPage();
  shellCommands = shell ?? null;
  if (shell) {
    await tab.addInitScript(() => {
      window.__ORVALE_SHELL__ = {
        label: "main",
        invoke: async (command, args) => {
          const response = await fetch(`/__shell/${encodeURIComponent(command)}`, { method: "POST", body: JSON.stringify(args ?? {}), cache: "no-store" });
          const reply = await response.json();
          if (Object.prototype.hasOwnProperty.call(reply, "error")) throw String(reply.error);
          return reply.ok ?? null;
        },
        convertFileSrc: (path) => `file://${path}`,
      };
    });
  }
  await tab.addInitScript((url) => {
    localStorage.setItem("music.baseUrl", url);
  }, standIn.url);
  await tab.goto(page.url);
  await tab.getByPlaceholder("请输入手机号").fill(PHONE);
  await tab.getByPlaceholder("请输入密码").fill(PASSWORD);
  await tab.getByRole("button", { name: "登录", exact: true }).click();
  await tab.getByRole("button", { name: "上传与整理" }).click();
  await tab.getByRole("button", { name: "刷新云端资料" }).waitFor();
  return { context, tab };
}

const ratio = (a, b) => (a / b).toFixed(2);

try {
  // 1. Queueing 2,000 files against 5,000 songs.
  const token = await login(standIn.url);
  await seedSongs(standIn.url, token, 5000 - 6);
  const songs = (await (await fetch(`${standIn.url}/api/songs?pageNum=1&pageSize=5000`, { headers: { Authorization: `Bearer ${token}` } })).json()).data.list;
  const singers = (await (await fetch(`${standIn.url}/api/singers?pageSize=100`, { headers: { Authorization: `Bearer ${token}` } })).json()).data;
  const albums = (await (await fetch(`${standIn.url}/api/albums?pageSize=100`, { headers: { Authorization: `Bearer ${token}` } })).json()).data;
  const singerNames = ["林乔", "海岸线乐队", "Echo Rivers", "新歌手"];
  const entries = Array.from({ length: 2000 }, (_, i) => {
    const singer = singerNames[i % 4];
    const n = i % 4 === 0 ? i + 1 : 9000 + i;
    return { path: `/home/u/Music/${singer}/专辑/${singer} - 歌曲 ${n}.flac`, fileName: `${singer} - 歌曲 ${n}.flac`, fileSize: 30_000_000, modifiedAt: 1, fileFormat: "flac", lyricPath: null, lyricBytes: null, title: null, singer: null, album: null };
  });
  const { context, tab } = await openSignedIn({
    shell: (command) => (command === "select_audio_entries" ? { ok: entries } : command.startsWith("plugin:") ? { ok: null } : command === "read_local_file_head_bytes" ? { ok: { fileName: "x", bytes: [] } } : { error: `Command ${command} not found` }),
  });
  await tab.waitForFunction(() => !document.body.innerText.includes("刷新中"));
  const queued = await tab.evaluate(async () => {
    const tasks = [];
    const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration)));
    observer.observe({ type: "longtask" });
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "选择音频文件");
    const start = performance.now();
    button.click();
    // On screen: the notice and the first rows are in the document and a frame with them has been
    // drawn (the next animation frame after they appear).
    await new Promise((done) => {
      const check = () =>
        document.body.textContent.includes("已加入 2000 个音频文件") && document.querySelector(".upload-row-block")
          ? requestAnimationFrame(() => setTimeout(done, 0))
          : setTimeout(check, 5);
      check();
    });
    const shown = performance.now() - start;
    await new Promise((r) => setTimeout(r, 1500));
    observer.disconnect();
    return { shown, longest: Math.max(0, ...tasks), rows: document.querySelectorAll(".upload-row-block").length };
  });
  const peer = await tab.evaluate(
    ({ entries, songs, singers, albums }) => {
      const same = (a, b) => (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();
      const start = performance.now();
      const out = entries.map((entry) => {
        const stem = entry.fileName.replace(/\.[^.]*$/, "");
        const [singer = "", title = ""] = stem.split(/\s*-\s*/);
        for (const song of songs) if (same(song.title, title) && same(song.singerName, singer)) return "skip";
        const found = singers.find((s) => same(s.name, singer));
        return found ? "reuse" : "create";
      });
      return { ms: performance.now() - start, skipped: out.filter((o) => o === "skip").length };
    },
    { entries, songs, singers, albums },
  );
  await context.close();
  console.log(`2,000 files against ${songs.length} songs: queued and on screen in ${queued.shown.toFixed(1)} ms (${queued.rows} rows rendered), longest task ${queued.longest.toFixed(1)} ms`);
  console.log(`peer (nested-loop matching alone, same page): ${peer.ms.toFixed(1)} ms; page / peer = ${ratio(queued.shown, peer.ms)}`);

  // 2. Sixty files of 4 MiB (ORVALE_BENCH_ONLY=queue leaves it out).
  if (process.env.ORVALE_BENCH_ONLY !== "queue") await uploadRun();
} finally {
  await browser.close();
  standIn.stop();
  page.close();
  rmSync(scratch, { recursive: true, force: true });
}

async function uploadRun() {
  await fetch(`${standIn.url}/__stand-in/reset`, { method: "POST" });
  const files = Array.from({ length: 60 }, (_, i) => {
    const file = join(scratch, `基准歌手 - 基准专辑 - 曲目${i + 1}.mp3`);
    writeFileSync(file, randomBytes(4 * 1024 * 1024));
    return file;
  });
  const upload = await openSignedIn();
  await upload.tab.getByTestId("upload-file-input").setInputFiles(files);
  await upload.tab.getByText("已加入 60 个音频文件。").waitFor();
  const pageMs = await upload.tab.evaluate(async () => {
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "上传入库");
    const start = performance.now();
    button.click();
    await new Promise((done) => {
      const check = () => (document.body.innerText.includes("正式上传完成：成功 60 首") ? done() : setTimeout(check, 10));
      check();
    });
    return performance.now() - start;
  });
  await upload.context.close();

  await fetch(`${standIn.url}/__stand-in/reset`, { method: "POST" });
  const curlToken = await login(standIn.url);
  const curl = (file, i) =>
    new Promise((done, fail) =>
      execFile(
        "curl",
        ["-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", `Authorization: Bearer ${curlToken}`, "-F", `file=@${file}`, "-F", `title=曲目${i + 1}`, "-F", "singerId=101", `${standIn.url}/api/songs/upload`],
        (error, stdout) => (error || stdout !== "200" ? fail(error ?? new Error(`curl: HTTP ${stdout}`)) : done()),
      ),
    );
  let next = 0;
  const started = performance.now();
  await Promise.all(
    Array.from({ length: 3 }, async () => {
      while (next < files.length) {
        const i = next++;
        await curl(files[i], i);
      }
    }),
  );
  const curlMs = performance.now() - started;
  console.log(`60 × 4 MiB: page run ${pageMs.toFixed(0)} ms, three parallel curl ${curlMs.toFixed(0)} ms; page / curl = ${ratio(pageMs, curlMs)}`);
}
