// Benchmarks of the bridge and of the client's start, each against a named peer:
//   - 50 MiB save (save_downloaded_file_to_directory), end to end from the page:
//       binary road (our bridge)  vs  the JSON-number road (the same bytes as numbers in the JSON)  vs  cp (floor)
//   - 32 MiB head read (read_local_file_head_bytes), end to end into the page:
//       binary road  vs  the JSON-number road (orvale-invoke's JSON reply + JSON.parse in the page)  vs  cp (floor)
//   - cold start to a loaded page and binary size: the client vs a plain WebKitGTK window loading
//     the same page from disk (bench/bridge/plain_window.c), both driven by WebKitWebDriver.
// Prints medians and ratios. Not a test: nothing here fails on a slow figure.
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";

const { values } = parseArgs({
  options: {
    build: { type: "string", default: "build" },
    peer: { type: "string" },
    dist: { type: "string", default: "web/dist" },
    runs: { type: "string", default: "3" },
  },
});
const runs = Number(values.runs);
const MiB = 1024 * 1024;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(0)} ms`;
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
const time = (fn) => {
  const t = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - t) / 1e6;
};

function report(title, rows) {
  console.log(`\n${title}`);
  const ours = rows[0][1];
  for (const [name, value] of rows) console.log(`  ${name.padEnd(34)} ${ms(value).padStart(9)}   ${ratio(value, ours)} of ours`);
}

const work = tempDir("orvale-bench-");
const client = await startClient();
try {
  // --- 50 MiB save
  const saveSize = 50 * MiB;
  const binarySave = [];
  const jsonSave = [];
  for (let i = 0; i < runs; i++) {
    const dir = path.join(work, `save-${i}`);
    const t = await client.run(
      async (directory, size) => {
        const bytes = new Uint8Array(size);
        for (let o = 0; o < size; o += 65536) crypto.getRandomValues(bytes.subarray(o, Math.min(size, o + 65536)));
        const shell = window.__ORVALE_SHELL__;
        let start = performance.now();
        await shell.invoke("save_downloaded_file_to_directory", { directory, fileName: "binary.bin", bytes });
        const binary = performance.now() - start;
        // The JSON-number road: the same request with the bytes as numbers inside the JSON text.
        start = performance.now();
        const json = new TextEncoder().encode(JSON.stringify({ directory, fileName: "json.bin", bytes: Array.from(bytes) }));
        const body = new Uint8Array(4 + json.length);
        new DataView(body.buffer).setUint32(0, json.length, true);
        body.set(json, 4);
        const reply = await (
          await fetch("orvale-ipc://localhost/invoke/save_downloaded_file_to_directory", {
            method: "POST",
            headers: { "Content-Type": "text/plain" },
            body,
          })
        ).json();
        if (!("ok" in reply)) throw new Error(reply.error);
        return { binary, json: performance.now() - start };
      },
      dir,
      saveSize,
    );
    binarySave.push(t.binary);
    jsonSave.push(t.json);
    if (statSync(path.join(dir, "binary.bin")).size !== saveSize || statSync(path.join(dir, "json.bin")).size !== saveSize)
      throw new Error("a save came out the wrong size");
  }
  const source = path.join(work, "source.bin");
  writeFileSync(source, Buffer.alloc(saveSize, 7));
  const cpSave = [];
  for (let i = 0; i < runs; i++) {
    const target = path.join(work, `cp-${i}.bin`);
    cpSave.push(time(() => execFileSync("cp", [source, target])));
  }
  report("50 MiB save, page to disk", [
    ["binary road (ours)", median(binarySave)],
    ["JSON-number road (peer)", median(jsonSave)],
    ["cp (floor)", median(cpSave)],
  ]);

  // --- 32 MiB head read
  const headSize = 32 * MiB;
  const song = path.join(work, "song.flac");
  writeFileSync(song, Buffer.alloc(40 * MiB, 3));
  const binaryRead = [];
  for (let i = 0; i < runs; i++) {
    binaryRead.push(
      await client.run(
        async (p, n) => {
          const start = performance.now();
          const reply = await window.__ORVALE_SHELL__.invoke("read_local_file_head_bytes", { path: p, maxBytes: n });
          if (reply.bytes.length !== n) throw new Error("short read");
          return performance.now() - start;
        },
        song,
        headSize,
      ),
    );
  }
  const jsonRead = [];
  const invoke = path.join(values.build, "orvale-invoke");
  for (let i = 0; i < runs; i++) {
    const replyFile = path.join(work, `reply-${i}.json`);
    const native = time(() => {
      const run = spawnSync(invoke, ["read_local_file_head_bytes", JSON.stringify({ path: song, maxBytes: headSize })], {
        maxBuffer: 1 << 30,
      });
      writeFileSync(replyFile, run.stdout);
    });
    const page = await client.run(
      async (url) => {
        const text = await (await fetch(url)).text();
        const start = performance.now();
        const reply = JSON.parse(text);
        if (reply.ok.bytes.length === 0) throw new Error("empty");
        return performance.now() - start;
      },
      "asset://localhost" + replyFile.split("/").map(encodeURIComponent).join("/"),
    );
    jsonRead.push(native + page);
    rmSync(replyFile);
  }
  const head = path.join(work, "head.bin");
  writeFileSync(head, Buffer.alloc(headSize, 3));
  const cpRead = [];
  for (let i = 0; i < runs; i++) cpRead.push(time(() => execFileSync("cp", [head, path.join(work, `head-${i}.bin`)])));
  report("32 MiB head read, disk to page", [
    ["binary road (ours)", median(binaryRead)],
    ["JSON-number road (peer, lower bound)", median(jsonRead)],
    ["cp (floor)", median(cpRead)],
  ]);
} finally {
  await client.close();
}

// --- cold start and size
if (values.peer) {
  const pageUrl = "file://" + path.resolve(values.dist, "index.html");
  const starts = { ours: [], peer: [] };
  for (let i = 0; i < runs; i++) {
    for (const [key, options] of [
      ["ours", {}],
      ["peer", { binary: values.peer, args: [pageUrl] }],
    ]) {
      const t = performance.now();
      const c = await startClient(options);
      starts[key].push(performance.now() - t);
      await c.close();
    }
  }
  report("cold start to a loaded page (WebDriver session included)", [
    ["client (ours)", median(starts.ours)],
    ["plain WebKitGTK window (peer)", median(starts.peer)],
  ]);

  const stripped = (file) => {
    const copy = path.join(work, path.basename(file) + ".stripped");
    copyFileSync(file, copy);
    execFileSync("strip", [copy]);
    return statSync(copy).size;
  };
  const oursSize = stripped(path.join(values.build, "orvale"));
  const peerSize = stripped(values.peer);
  console.log("\nbinary size, stripped (the client holds the whole page, compressed)");
  console.log(`  client (ours)                      ${(oursSize / MiB).toFixed(2)} MiB`);
  console.log(`  plain WebKitGTK window (peer)      ${(peerSize / 1024).toFixed(1)} KiB   ours is ${ratio(oursSize, peerSize)} of the peer`);
}
cleanupTemp();
mkdirSync(work, { recursive: true });
rmSync(work, { recursive: true, force: true });
