// How a folder's tag heads are best read over the bridge: the page's pattern (a small first read,
// then the whole tag when it goes on past it) against one larger first read that holds a usual
// cover, for the same files, four reads at a time, alternating pattern by pattern in one page.
//   node bench/local-library/head-pattern.mjs --build build --folder DIR [--first 8192,262144] [--rounds 5]
import { readdirSync, statSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { cleanupTemp, startClient } from "../../tests/client/harness.mjs";

const { values } = parseArgs({
  options: {
    build: { type: "string", default: "build" },
    folder: { type: "string" },
    first: { type: "string", default: "8192,262144,524288" },
    rounds: { type: "string", default: "5" },
  },
});
const walk = (dir) => readdirSync(dir).flatMap((name) => {
  const p = path.join(dir, name);
  return statSync(p).isDirectory() ? walk(p) : /\.(mp3|flac)$/.test(name) ? [p] : [];
});
const files = walk(path.resolve(values.folder));
const firsts = values.first.split(",").map(Number);
process.on("exit", () => cleanupTemp());
const client = await startClient({});
try {
  const times = Object.fromEntries(firsts.map((f) => [f, []]));
  for (let r = 0; r < Number(values.rounds); r++) {
    for (const first of firsts) {
      const t = await client.run(
        `async (files, first) => {
          const shell = window.__ORVALE_SHELL__;
          const syncSafe = (b, at) => ((b[at] & 0x7f) << 21) | ((b[at + 1] & 0x7f) << 14) | ((b[at + 2] & 0x7f) << 7) | (b[at + 3] & 0x7f);
          // What a tag needs past its first read: the ID3v2 length, or FLAC blocks up to the picture's end.
          const need = (b) => {
            if (b[0] === 0x49 && b[1] === 0x44 && b[2] === 0x33) return 10 + syncSafe(b, 6);
            let at = 4;
            for (;;) {
              if (at + 4 > b.length) return at + 8192;
              const last = (b[at] & 0x80) !== 0, type = b[at] & 0x7f;
              const end = at + 4 + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
              if (end > b.length) return type === 6 || type === 4 ? (last ? end : end + 4) : end + 4;
              if (last) return 0;
              at = end;
            }
          };
          let next = 0, calls = 0, bytes = 0;
          const start = performance.now();
          const worker = async () => {
            while (next < files.length) {
              const file = files[next++];
              let want = first;
              for (;;) {
                const reply = await shell.invoke("read_local_file_head_bytes", { path: file, maxBytes: want });
                calls++; bytes += reply.bytes.length;
                const n = need(reply.bytes);
                if (n <= reply.bytes.length || reply.bytes.length < want) break;
                want = n;
              }
            }
          };
          await Promise.all([worker(), worker(), worker(), worker()]);
          return { ms: performance.now() - start, calls, bytes };
        }`,
        files,
        first,
      );
      times[first].push(t);
    }
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  for (const first of firsts) {
    const t = times[first];
    console.log(`first read ${String(first).padStart(8)} B: ${median(t.map((x) => x.ms)).toFixed(0).padStart(5)} ms for ${files.length} files, ${t[0].calls} calls, ${(t[0].bytes / 1e6).toFixed(1)} MB`);
  }
} finally {
  await client.close();
}
