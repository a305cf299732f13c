#!/usr/bin/env node
// Compares two folders of browser-suite dumps (ORVALE_E2E_DUMP, see dump.ts) test by test and prints
// what differs: tests only one side ran, a test's outcome, its snapshots (address, elements added
// or gone, style properties changed) and its requests to the stand-in (made on one side only).
//   node e2e/support/compare-dump.mjs BEFORE_DIR AFTER_DIR [--limit N]
// N (default 20) bounds the lines printed per test and kind; the counts are always whole. Exits 0
// when the folders hold the same, 1 when they differ, 2 on a usage error.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";

const args = process.argv.slice(2);
let limit = 20;
const dirs = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--limit") limit = Number(args[++i]);
  else dirs.push(args[i]);
}
if (dirs.length !== 2 || !Number.isInteger(limit) || limit < 0) {
  console.error("usage: compare-dump.mjs BEFORE_DIR AFTER_DIR [--limit N]");
  process.exit(2);
}

const read = (dir) =>
  new Map(
    readdirSync(dir)
      .filter((name) => name.endsWith(".json.gz"))
      .map((name) => [name, JSON.parse(gunzipSync(readFileSync(join(dir, name))).toString("utf8"))]),
  );
const before = read(dirs[0]);
const after = read(dirs[1]);

/** Lines of one kind for one test: all counted, the first `limit` kept. */
class Lines {
  constructor(kind) {
    this.kind = kind;
    this.count = 0;
    this.kept = [];
  }
  add(line) {
    this.count++;
    if (this.kept.length < limit) this.kept.push(line);
  }
  print() {
    if (this.count === 0) return;
    console.log(`  ${this.kind}: ${this.count}`);
    for (const line of this.kept) console.log(`    ${line}`);
    if (this.count > this.kept.length) console.log(`    … ${this.count - this.kept.length} more`);
  }
}

function compareSnapshots(a, b, lines) {
  const byAt = (list) => {
    const out = new Map();
    for (const s of list) {
      // A label taken twice (the same screenshot name) is told apart by its turn.
      let key = s.at;
      for (let n = 2; out.has(key); n++) key = `${s.at} #${n}`;
      out.set(key, s);
    }
    return out;
  };
  const sa = byAt(a);
  const sb = byAt(b);
  for (const at of sa.keys()) if (!sb.has(at)) lines.snapshots.add(`${at}: only before`);
  for (const at of sb.keys()) if (!sa.has(at)) lines.snapshots.add(`${at}: only after`);
  for (const [at, x] of sa) {
    const y = sb.get(at);
    if (!y) continue;
    if ((x.error ?? "") !== (y.error ?? "")) lines.snapshots.add(`${at}: read ${x.error ?? "fine"} before, ${y.error ?? "fine"} after`);
    if ((x.pending ?? 0) !== (y.pending ?? 0))
      lines.snapshots.add(`${at}: ${x.pending ?? 0} requests on their way before, ${y.pending ?? 0} after`);
    if ((x.url ?? "") !== (y.url ?? "")) lines.snapshots.add(`${at}: address ${x.url} before, ${y.url} after`);
    const ea = new Map((x.elements ?? []).map((e) => [e.path, e]));
    const eb = new Map((y.elements ?? []).map((e) => [e.path, e]));
    for (const path of ea.keys()) if (!eb.has(path)) lines.elements.add(`${at}: ${path} only before`);
    for (const path of eb.keys()) if (!ea.has(path)) lines.elements.add(`${at}: ${path} only after`);
    for (const [path, e] of ea) {
      const f = eb.get(path);
      if (!f) continue;
      if (e.tag !== f.tag) lines.elements.add(`${at}: ${path} is <${e.tag}> before, <${f.tag}> after`);
      const keys = new Set([...Object.keys(e.style), ...Object.keys(f.style)]);
      for (const k of [...keys].sort()) {
        if (e.style[k] === f.style[k]) continue;
        lines.styles.add(`${at}: ${path} ${k}: ${e.style[k] ?? "(default)"} -> ${f.style[k] ?? "(default)"}`);
      }
    }
  }
}

function compareRequests(a, b, lines) {
  const count = (list) => {
    const out = new Map();
    for (const r of list) {
      const key = JSON.stringify(r);
      out.set(key, (out.get(key) ?? 0) + 1);
    }
    return out;
  };
  const ca = count(a);
  const cb = count(b);
  const shown = (key) => {
    const r = JSON.parse(key);
    const query = r.query.length ? `?${r.query.map(([k, v]) => `${k}=${v}`).join("&")}` : "";
    return `${r.method} ${r.path}${query}${r.body === undefined ? "" : ` ${JSON.stringify(r.body)}`}`;
  };
  for (const key of new Set([...ca.keys(), ...cb.keys()])) {
    const x = ca.get(key) ?? 0;
    const y = cb.get(key) ?? 0;
    if (x !== y) lines.requests.add(`${shown(key)}: ${x} before, ${y} after`);
  }
}

let differing = 0;
const names = [...new Set([...before.keys(), ...after.keys()])].sort();
for (const name of names) {
  const x = before.get(name);
  const y = after.get(name);
  const title = (x ?? y).title.filter(Boolean).join(" › ");
  if (!x || !y) {
    differing++;
    console.log(`${title}: ran only ${x ? "before" : "after"}`);
    continue;
  }
  const lines = {
    outcome: new Lines("outcome"),
    snapshots: new Lines("snapshots"),
    elements: new Lines("elements"),
    styles: new Lines("styles"),
    requests: new Lines("requests"),
  };
  if (x.status !== y.status) lines.outcome.add(`${x.status} before, ${y.status} after`);
  compareSnapshots(x.snapshots, y.snapshots, lines);
  compareRequests(x.requests, y.requests, lines);
  const all = Object.values(lines);
  if (all.every((l) => l.count === 0)) continue;
  differing++;
  console.log(title);
  for (const l of all) l.print();
}
console.log(differing === 0 ? `no difference in ${names.length} tests` : `${differing} of ${names.length} tests differ`);
process.exit(differing === 0 ? 0 : 1);
