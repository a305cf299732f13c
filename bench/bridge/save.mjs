// The client's own save of a download, timed in the page: save_downloaded_file_to_directory of
// 256 KiB, 16 MiB and 50 MiB through invoke (the bridge's message road when the web-process
// extension is loaded) against the same save over the IPC scheme in the same page (a fetch() POST
// with the bytes in its body, as the bridge script makes it when the extension is absent), call by
// call in turn so that load falls on both alike, and against cp of the same bytes (the floor). Medians.
//   ORVALE_BIN=build/orvale node bench/bridge/save.mjs [RUNS]
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";

import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";

const runs = Number(process.argv[2] ?? 7);
const MiB = 1024 * 1024;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = tempDir("orvale-bench-save-");
const client = await startClient();
try {
  for (const n of [256 * 1024, 16 * MiB, 50 * MiB]) {
    const times = { invoke: [], scheme: [] };
    for (let r = 0; r < (n < MiB ? runs * 3 : runs); r++)
      for (const road of r % 2 ? ["scheme", "invoke"] : ["invoke", "scheme"])
        times[road].push(
          await client.run(
            async (directory, size, reps, road) => {
              if (!window.__saveBytes || window.__saveBytes.length !== size) {
                window.__saveBytes = new Uint8Array(size);
                for (let i = 0; i < size; i++) window.__saveBytes[i] = (i * 131 + (i >>> 8)) & 0xff;
              }
              const bytes = window.__saveBytes;
              const args = { directory, fileName: `${road}.bin` };
              const viaScheme = async () => {
                const text = new TextEncoder().encode(JSON.stringify(args));
                const body = new Uint8Array(4 + text.length + bytes.length);
                new DataView(body.buffer).setUint32(0, text.length, true);
                body.set(text, 4);
                body.set(bytes, 4 + text.length);
                const response = await fetch("orvale-ipc://localhost/invoke/save_downloaded_file_to_directory?bytes", {
                  method: "POST",
                  headers: { "Content-Type": "text/plain" },
                  body,
                  cache: "no-store",
                });
                const reply = await response.json();
                if (!("ok" in reply)) throw new Error(reply.error);
                return reply.ok;
              };
              // The page's clock counts whole milliseconds: a small save is timed over several in a row.
              const t = performance.now();
              for (let k = 0; k < reps; k++) {
                if (road === "scheme") await viaScheme();
                else await window.__ORVALE_SHELL__.invoke("save_downloaded_file_to_directory", { ...args, bytes });
              }
              return (performance.now() - t) / reps;
            },
            work,
            n,
            n < MiB ? 10 : 1,
            road,
          ),
        );
    const source = path.join(work, "source.bin");
    writeFileSync(source, Buffer.alloc(n, 7));
    const cp = [];
    for (let r = 0; r < runs; r++) {
      const t = process.hrtime.bigint();
      execFileSync("cp", [source, path.join(work, "copy.bin")]);
      cp.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    const m = median(times.invoke);
    const s = median(times.scheme);
    const label = n >= MiB ? `${n / MiB} MiB` : `${n / 1024} KiB`;
    const rate = (ms) => `(${(n / 1e6 / (ms / 1000)).toFixed(0)} MB/s)`;
    console.log(
      `save ${label.padStart(7)}  invoke ${m.toFixed(2)} ms ${rate(m)}   scheme ${s.toFixed(2)} ms ${rate(s)}   invoke/scheme ${(m / s).toFixed(2)}x   cp (peer, process start included) ${median(cp).toFixed(2)} ms`,
    );
  }
} finally {
  await client.close();
  cleanupTemp();
}
