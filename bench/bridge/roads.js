// The page side of bench/bridge/roads.c (RUNS, LOOPBACK and ONLY are spliced in before this text).
const say = (text) => window.webkit.messageHandlers.done.postMessage(String(text));
const road = window.webkit.messageHandlers.road;
const KiB = 1024;
const MiB = 1024 * KiB;
const expect = (n) => {
  const b = new Uint8Array(n);
  for (let i = 0; i < n; i++) b[i] = (i * 131 + (i >>> 8)) & 0xff;
  return b;
};
const same = (a, b) => {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
};
const hasNativeBase64 = typeof Uint8Array.fromBase64 === "function" && typeof Uint8Array.prototype.toBase64 === "function";
const fromBase64 = (text) => {
  if (hasNativeBase64) return Uint8Array.fromBase64(text);
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
};
const toBase64 = (bytes) => {
  if (hasNativeBase64) return bytes.toBase64();
  let s = "";
  for (let o = 0; o < bytes.length; o += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(o, o + 0x8000));
  return btoa(s);
};
const fromLatin1 = (text) => {
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
};

// Replies: each gives the page a Uint8Array of n bytes.
const replies = {
  scheme: async (n) => new Uint8Array(await (await fetch("bench://localhost/reply?n=" + n, { method: "POST", body: "x" })).arrayBuffer()),
  "scheme-now": async (n) =>
    new Uint8Array(await (await fetch("bench://localhost/reply-now?n=" + n, { method: "POST", body: "x" })).arrayBuffer()),
  ext: (n) => new Promise((resolve) => __benchTake(n, (buffer) => resolve(new Uint8Array(buffer)))),
  "msg-b64": async (n) => fromBase64(await road.postMessage({ op: "reply", form: "b64", n })),
  "msg-latin1": async (n) => fromLatin1(await road.postMessage({ op: "reply", form: "latin1", n })),
  // An ArrayBuffer made by the shell (jsc_value_new_array_buffer) as the reply: with WebKitGTK 2.50
  // the page gets other bytes and the web process then aborts in its allocator, so it is left out.
  loopback: async (n) => new Uint8Array(await (await fetch(LOOPBACK + "reply?n=" + n, { cache: "no-store" })).arrayBuffer()),
};
// Requests: each sends the bytes and resolves with what the shell counted (-1: not the bytes sent).
const requests = {
  scheme: async (b) => Number(await (await fetch("bench://localhost/request", { method: "POST", body: b })).text()),
  "msg-b64": async (b) => road.postMessage({ op: "request", form: "b64", data: toBase64(b) }),
  // A Uint8Array posted by the page arrives in the shell as neither a typed array nor a buffer, and
  // the shell's process then aborts in its allocator (WebKitGTK 2.50), so that road is left out.
  loopback: async (b) =>
    Number(await (await fetch(LOOPBACK + "request", { method: "POST", body: b, headers: { "Content-Type": "text/plain" } })).text()),
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (kind, name, n, times) => {
  const m = median(times);
  const size = n >= MiB ? `${n / MiB} MiB` : `${n / KiB} KiB`;
  say(`${kind.padEnd(8)} ${name.padEnd(11)} ${size.padStart(8)}  median ${m.toFixed(2).padStart(8)} ms  ${(n / 1e6 / (m / 1000)).toFixed(0).padStart(6)} MB/s`);
};

async function main() {
  if (typeof __benchTake !== "function") {
    say("reply    ext: not loaded (no road_ext.so)");
    delete replies.ext;
  }
  if (ONLY) {
    const keep = ONLY.split(",");
    for (const table of [replies, requests]) for (const name of Object.keys(table)) if (!keep.includes(name)) delete table[name];
  }
  const frame = await new Promise((resolve) => {
    addEventListener("message", (e) => resolve(e.data), { once: true });
    setTimeout(() => resolve({ frameSees: "no answer" }), 5000);
  });
  say(`a frame of another origin sees the message handler: ${frame.frameSees}`);
  say(`Uint8Array.fromBase64 native: ${hasNativeBase64}`);
  const every = expect(65536);
  for (const [name, get] of Object.entries(replies)) {
    try {
      if (!same(await get(every.length), every)) throw new Error("bytes differ");
    } catch (e) {
      say(`reply    ${name}: FAILED ${e && e.message ? e.message : e}`);
      delete replies[name];
    }
  }
  for (const [name, put] of Object.entries(requests)) {
    try {
      const got = await put(every);
      if (got !== every.length) throw new Error("shell counted " + got);
    } catch (e) {
      say(`request  ${name}: FAILED ${e && e.message ? e.message : e}`);
      delete requests[name];
    }
  }
  for (const n of [256 * KiB, 16 * MiB]) {
    const count = n < MiB ? RUNS * 3 : RUNS;
    // The page's clock counts whole milliseconds here: a small size is timed over several in a row.
    const reps = n < MiB ? 10 : 1;
    // Interleaved, so that a burst of load elsewhere on the machine falls on every road alike.
    const times = Object.fromEntries(Object.keys(replies).map((k) => [k, []]));
    for (let r = 0; r < count; r++)
      for (const [name, get] of Object.entries(replies)) {
        const t = performance.now();
        for (let k = 0; k < reps; k++) if ((await get(n)).length !== n) throw new Error(name + " short");
        times[name].push((performance.now() - t) / reps);
      }
    for (const name of Object.keys(replies)) line("reply", name, n, times[name]);
    const data = expect(n);
    const puts = Object.fromEntries(Object.keys(requests).map((k) => [k, []]));
    for (let r = 0; r < count; r++)
      for (const [name, put] of Object.entries(requests)) {
        const t = performance.now();
        for (let k = 0; k < reps; k++) {
          const got = await put(data);
          if (got !== n) throw new Error(name + " counted " + got);
        }
        puts[name].push((performance.now() - t) / reps);
      }
    for (const name of Object.keys(requests)) line("request", name, n, puts[name]);
  }
}
main().then(
  () => say("end"),
  (e) => {
    say("FAILED " + (e && e.message ? e.message : e));
    say("end");
  },
);
