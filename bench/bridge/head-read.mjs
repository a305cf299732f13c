// The client's own road today, timed in the page: read_local_file_head_bytes of 256 KiB and 16 MiB
// (the bytes arrive over the IPC scheme), against cp of the same bytes (the floor). Medians.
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
  for (const n of [256 * 1024, 16 * MiB]) {
    const times = [];
    for (let r = 0; r < (n < MiB ? runs * 3 : runs); r++)
      times.push(
        await client.run(
          async (p, size, reps) => {
            // The page's clock counts whole milliseconds: a small read is timed over several in a row.
            const t = performance.now();
            for (let k = 0; k < reps; k++) {
              const reply = await window.__ORVALE_SHELL__.invoke("read_local_file_head_bytes", { path: p, maxBytes: size });
              if (reply.bytes.length !== size) throw new Error("short read");
            }
            return (performance.now() - t) / reps;
          },
          song,
          n,
          n < MiB ? 10 : 1,
        ),
      );
    const cp = [];
    for (let r = 0; r < runs; r++) {
      const t = process.hrtime.bigint();
      execFileSync("head", ["-c", String(n), song], { stdio: ["ignore", "ignore", "ignore"] });
      cp.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    const m = median(times);
    const label = n >= MiB ? `${n / MiB} MiB` : `${n / 1024} KiB`;
    console.log(`head read ${label.padStart(7)}  client ${m.toFixed(2)} ms (${(n / 1e6 / (m / 1000)).toFixed(0)} MB/s)   head -c (peer, process start included) ${median(cp).toFixed(2)} ms`);
  }
} finally {
  await client.close();
  cleanupTemp();
}
