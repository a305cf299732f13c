// The client's own head read, timed in the page: read_local_file_head_bytes of 1 byte, 256 KiB and
// 16 MiB through invoke (the bridge's message road when the web-process extension is loaded),
// against the same read over the IPC scheme in the same page (a fetch() POST as the bridge script
// makes it when the extension is absent), call by call in turn so that load falls on both alike,
// and against head -c of the same bytes (the floor). Medians.
//   ORVALE_BIN=build/orvale node bench/bridge/head-read.mjs [RUNS]
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";

import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";

const runs = Number(process.argv[2] ?? 7);
const MiB = 1024 * 1024;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = tempDir("orvale-bench-head-");
const song = path.join(work, "song.bin");
const data = Buffer.alloc(16 * MiB);
for (let i = 0; i < data.length; i++) data[i] = (i * 131 + (i >>> 8)) & 0xff;
writeFileSync(song, data);
const client = await startClient();
try {
  for (const n of [1, 256 * 1024, 16 * MiB]) {
    const times = { invoke: [], scheme: [] };
    for (let r = 0; r < (n < MiB ? runs * 3 : runs); r++)
      for (const road of r % 2 ? ["scheme", "invoke"] : ["invoke", "scheme"])
        times[road].push(
          await client.run(
            async (p, size, reps, road) => {
              const args = { path: p, maxBytes: size };
              const viaScheme = async () => {
                const text = new TextEncoder().encode(JSON.stringify(args));
                const body = new Uint8Array(4 + text.length);
                new DataView(body.buffer).setUint32(0, text.length, true);
                body.set(text, 4);
                const response = await fetch("orvale-ipc://localhost/invoke/read_local_file_head_bytes", {
                  method: "POST",
                  headers: { "Content-Type": "text/plain" },
                  body,
                  cache: "no-store",
                });
                const buffer = await response.arrayBuffer();
                const k = new DataView(buffer).getUint32(0, true);
                const value = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, k)));
                value.bytes = new Uint8Array(buffer, 4 + k);
                return value;
              };
              // The page's clock counts whole milliseconds: a small read is timed over several in a row.
              const t = performance.now();
              for (let k = 0; k < reps; k++) {
                const reply = road === "scheme" ? await viaScheme() : await window.__ORVALE_SHELL__.invoke("read_local_file_head_bytes", args);
                if (reply.bytes.length !== size) throw new Error("short read");
              }
              return (performance.now() - t) / reps;
            },
            song,
            n,
            n < MiB ? 10 : 1,
            road,
          ),
        );
    const cp = [];
    for (let r = 0; r < runs; r++) {
      const t = process.hrtime.bigint();
      execFileSync("head", ["-c", String(n), song], { stdio: ["ignore", "ignore", "ignore"] });
      cp.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    const m = median(times.invoke);
    const s = median(times.scheme);
    const label = n >= MiB ? `${n / MiB} MiB` : n >= 1024 ? `${n / 1024} KiB` : `${n} B`;
    const rate = (ms) => (n >= 1024 ? ` (${(n / 1e6 / (ms / 1000)).toFixed(0)} MB/s)` : "");
    console.log(
      `head read ${label.padStart(7)}  invoke ${m.toFixed(2)} ms${rate(m)}   scheme ${s.toFixed(2)} ms${rate(s)}   invoke/scheme ${(m / s).toFixed(2)}x   head -c (peer, process start included) ${median(cp).toFixed(2)} ms`,
    );
  }
} finally {
  await client.close();
  cleanupTemp();
}
