// Which process a first folder scan keeps busy: the CPU time of the client, its web process and
// its network process (where the engine keeps the page's database) from the press to the list on
// screen, and on until the scan's last database write, with the wall time of each.
//   node bench/local-library/scan-cpu.mjs --build build --folder DIR
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { cleanupTemp, startClient, tempDir } from "../../tests/client/harness.mjs";
import { sleep } from "../../tests/client/support.mjs";

const { values } = parseArgs({ options: { build: { type: "string", default: "build" }, folder: { type: "string" } } });
const folder = path.resolve(values.folder);
const tick = 100; // clock ticks a second, as /proc counts them

/** CPU seconds of every process whose command line names one of the client's programs. */
function cpu() {
  const out = { client: 0, web: 0, network: 0 };
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let cmd, stat;
    try {
      cmd = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const seconds = (Number(fields[11]) + Number(fields[12])) / tick;
    if (cmd.includes("WebKitWebProcess")) out.web += seconds;
    else if (cmd.includes("WebKitNetworkProcess")) out.network += seconds;
    else if (cmd.startsWith(path.resolve(values.build, "orvale"))) out.client += seconds;
  }
  return out;
}
const diff = (a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, (b[k] - a[k]).toFixed(2)]));

process.on("exit", () => cleanupTemp());
const script = path.join(tempDir("orvale-bench-dialogs-"), "dialogs.json");
writeFileSync(script, JSON.stringify([{ paths: [folder] }]));
const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome: tempDir("orvale-bench-home-") });
try {
  for (;;) {
    const open = await client.run(`async () => {
      if (document.querySelector(".local-downloads-page")) return true;
      [...document.querySelectorAll(".sidebar-nav button")].find((b) => b.textContent.includes("本地与下载"))?.click();
      return false;
    }`);
    if (open) break;
    await sleep(100);
  }
  await sleep(1000);
  const before = cpu();
  const start = Date.now();
  await client.run(`async () => { [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "选择目录").click(); }`);
  while (!(await client.run(`async () => /已扫描/.test(document.querySelector(".success-panel")?.textContent ?? "")`))) await sleep(20);
  const shown = cpu();
  const shownAt = Date.now();
  // The database's writes go on after the list: wait until the network process has been still for a second.
  let last = shown;
  for (;;) {
    await sleep(1000);
    const now = cpu();
    if (now.network - last.network < 0.05) break;
    last = now;
  }
  const end = cpu();
  console.log(`press to shown: ${shownAt - start} ms; CPU seconds`, diff(before, shown));
  console.log(`shown to the database at rest: CPU seconds`, diff(shown, end));
} finally {
  await client.close();
}
