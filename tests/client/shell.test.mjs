// The desktop shell itself, on the real client: the embedded page, the main window, the bridge and
// its origin rules, the asset scheme, local media, quitting and starting without a display.
import { after, before, describe, test } from "node:test";
import assert from "./assert.mjs";
import { spawnSync, execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { ORVALE_BIN, cleanupTemp, startClient, tempDir } from "./harness.mjs";
import { settlesTo } from "./support.mjs";

// What the client wrote itself: the test machine's D-Bus daemons and accessibility bus may add
// their own complaints to the inherited stream.
const ownLines = (text) =>
  text.split("\n").filter((line) => line.trim() !== "" && !/dbus-daemon|a11y|accessibility bus|at-spi/i.test(line));

const assetUrl = (file) => "asset://localhost" + file.split("/").map(encodeURIComponent).join("/");

describe("the client under WebDriver", () => {
  let client;
  let files;

  before(async () => {
    client = await startClient();
    files = tempDir("orvale-files-");
  });
  after(async () => {
    await client?.close();
    cleanupTemp();
  });

  test("serves the embedded page at the app origin", async () => {
    assert.equal(await client.driver("GET", "/title"), "Orvale");
    assert.equal(await client.driver("GET", "/url"), "orvale://localhost/index.html");
    const page = await client.run(async () => {
      const script = document.querySelector("script[type=module]");
      const response = await fetch(script.src);
      return {
        lang: document.documentElement.lang,
        root: !!document.getElementById("root"),
        scriptType: response.headers.get("Content-Type"),
        missing: (await fetch("/no-such-file.js")).status,
      };
    });
    assert.deepEqual(page, { lang: "zh-CN", root: true, scriptType: "text/javascript; charset=utf-8", missing: 404 });
  });

  test("the main window is 1200 x 800, frameless, titled Orvale, and keeps its minimum size", async () => {
    const inner = await client.invoke("plugin:window|inner_size", { label: "main" });
    const scale = (await client.invoke("plugin:window|scale_factor", { label: "main" })).value;
    assert.deepEqual(inner.value, { width: 1200 * scale, height: 800 * scale });
    assert.equal((await client.invoke("plugin:window|is_decorated", { label: "main" })).value, false);
    assert.equal((await client.invoke("plugin:window|title", { label: "main" })).value, "Orvale");
    assert.deepEqual(await client.run(() => [window.innerWidth, window.innerHeight]), [1200, 800]);

    const cases = [
      { type: "Logical", width: 500, height: 400, expect: { width: 980, height: 680 } },
      { type: "Logical", width: 1000, height: 300, expect: { width: 1000, height: 680 } },
      { type: "Logical", width: 1300, height: 900, expect: { width: 1300, height: 900 } },
    ];
    for (const c of cases) {
      const set = await client.invoke("plugin:window|set_size", {
        label: "main",
        value: { type: c.type, width: c.width, height: c.height },
      });
      assert.equal(set.ok, true, JSON.stringify(set));
      // The window manager resizes the window in its own time.
      await settlesTo(
        async () => (await client.invoke("plugin:window|inner_size", { label: "main" })).value,
        { width: c.expect.width * scale, height: c.expect.height * scale },
        JSON.stringify(c),
      );
    }
    // The window manager's road (WebDriver sets the window rectangle) is held to the minimum as well.
    const rect = await client.driver("POST", "/window/rect", { width: 400, height: 300 });
    assert.ok(rect.width >= 980 && rect.height >= 680, JSON.stringify(rect));
    await client.invoke("plugin:window|set_size", { label: "main", value: { type: "Logical", width: 1200, height: 800 } });
  });

  test("program commands: ping answers pong, unknown names are refused by name", async () => {
    const cases = [
      ["ping", {}, { ok: true, value: "pong" }],
      ["ping", { anything: [1, 2, 3] }, { ok: true, value: "pong" }],
      ["Ping", {}, { ok: false, error: "Command Ping not found", errorType: "string" }],
      ["ping ", {}, { ok: false, error: "Command ping  not found", errorType: "string" }],
      ["no_such_command", {}, { ok: false, error: "Command no_such_command not found", errorType: "string" }],
      ["命令", {}, { ok: false, error: "Command 命令 not found", errorType: "string" }],
      ["", {}, { ok: false, error: "Command  not found", errorType: "string" }],
    ];
    for (const [name, args, expected] of cases) assert.deepEqual(await client.invoke(name, args), expected, name);
  });

  test("arguments that JSON cannot hold reject with a text, and the bridge carries on", async () => {
    const got = await client.run(async () => {
      const cyclic = {};
      cyclic.self = cyclic;
      const outcome = (promise) => promise.then((v) => ["resolved", v], (e) => ["rejected", typeof e, e.length > 0]);
      return Promise.all([
        outcome(window.__ORVALE_SHELL__.invoke("ping", { n: 1n })),
        outcome(window.__ORVALE_SHELL__.invoke("read_local_file_bytes", { path: cyclic })),
        outcome(window.__ORVALE_SHELL__.invoke("ping", {})),
      ]);
    });
    assert.deepEqual(got, [["rejected", "string", true], ["rejected", "string", true], ["resolved", "pong"]]);
  });

  test("shell commands need a grant", async () => {
    const cases = [
      ["plugin:window|is_fullscreen", { label: "main" }, { ok: true, value: false }],
      ["plugin:window|get_all_windows", {}, { ok: true, value: ["main"] }],
      ["plugin:app|supports_multiple_windows", {}, { ok: true, value: true }],
      ["plugin:window|is_visible", { label: "nobody" }, { ok: false, error: "window not found: nobody", errorType: "string" }],
      ["plugin:dialog|message", {}, { ok: false, error: "Command plugin:dialog|message not allowed by ACL", errorType: "string" }],
      ["plugin:opener|open_url", { url: "https://example.com" }, { ok: false, error: "Command plugin:opener|open_url not allowed by ACL", errorType: "string" }],
      ["plugin:fs|read_file", { path: "/etc/passwd" }, { ok: false, error: "Command plugin:fs|read_file not allowed by ACL", errorType: "string" }],
    ];
    for (const [name, args, expected] of cases) assert.deepEqual(await client.invoke(name, args), expected, name);
  });

  test("frames inside a page get no bridge", async () => {
    const framed = await client.run(async () => {
      const frame = document.createElement("iframe");
      frame.srcdoc = "<p>inner</p>";
      const loaded = new Promise((resolve) => frame.addEventListener("load", resolve));
      document.body.appendChild(frame);
      await loaded;
      const seen = typeof frame.contentWindow.__ORVALE_SHELL__;
      frame.remove();
      return { top: typeof window.__ORVALE_SHELL__, frame: seen };
    });
    assert.deepEqual(framed, { top: "object", frame: "undefined" });
  });

  test("pages of other origins are refused, whatever the command", async () => {
    // No window shows a page of another origin (they stay on the app's own pages); what is left of
    // another origin is a frame inside ours, here a sandboxed one with an origin of its own, which
    // forges the bridge's request itself.
    const names = ["ping", "quit_app", "plugin:window|minimize", "read_local_file_bytes"];
    const forged = await client.run(async (names) => {
      const frame = document.createElement("iframe");
      frame.sandbox = "allow-scripts";
      frame.srcdoc = `<script>
        (async () => {
          const json = new TextEncoder().encode(JSON.stringify({ label: "main", path: "/etc/hostname" }));
          const body = new Uint8Array(4 + json.length);
          new DataView(body.buffer).setUint32(0, json.length, true);
          body.set(json, 4);
          const got = {};
          for (const name of ${JSON.stringify(names)}) {
            got[name] = await fetch("orvale-ipc://localhost/invoke/" + encodeURIComponent(name), {
              method: "POST", body, headers: { "Content-Type": "text/plain" },
            }).then((r) => r.json(), (e) => "fetch failed: " + e);
          }
          parent.postMessage({ origin: self.origin, bridge: typeof window.__ORVALE_SHELL__, got }, "*");
        })();
      <\/script>`;
      const answer = new Promise((resolve) => window.addEventListener("message", (e) => resolve(e.data), { once: true }));
      document.body.appendChild(frame);
      const got = await answer;
      frame.remove();
      return got;
    }, names);
    assert.deepEqual(forged, {
      origin: "null",
      bridge: "undefined",
      got: Object.fromEntries(names.map((name) => [name, { error: `Command ${name} not allowed by ACL` }])),
    });
    assert.deepEqual(await client.invoke("ping"), { ok: true, value: "pong" });
  });

  test("the asset scheme serves local files to fetch(), with ranges, and refuses stepping up", async () => {
    const folder = path.join(files, "歌曲 folder");
    mkdirSync(path.join(folder, "inner"), { recursive: true });
    const file = path.join(folder, "inner", "a b#c?.txt");
    writeFileSync(file, "0123456789");
    writeFileSync(path.join(folder, "secret.txt"), "secret");
    const got = await client.run(
      async (url) => {
        const whole = await fetch(url);
        const part = await fetch(url, { headers: { Range: "bytes=2-5" } });
        const tail = await fetch(url, { headers: { Range: "bytes=-3" } });
        const beyond = await fetch(url, { headers: { Range: "bytes=50-" } });
        return {
          whole: [whole.status, await whole.text()],
          part: [part.status, part.headers.get("Content-Range"), await part.text()],
          tail: [tail.status, await tail.text()],
          beyond: beyond.status,
        };
      },
      assetUrl(file),
    );
    assert.deepEqual(got, {
      whole: [200, "0123456789"],
      part: [206, "bytes 2-5/10", "2345"],
      tail: [206, "789"],
      beyond: 416,
    });

    const refused = [
      assetUrl(path.join(folder, "inner")) + "/..%2Fsecret.txt",
      assetUrl(path.join(folder, "inner")) + "/%2E%2E%2Fsecret.txt",
      "asset://localhost/" + encodeURIComponent(path.join(folder, "inner") + "/../secret.txt"),
    ];
    for (const url of refused) {
      const status = await client.run(async (u) => (await fetch(u)).status, url);
      assert.equal(status, 403, url);
    }
    const missing = await client.run(async (u) => (await fetch(u)).status, assetUrl(path.join(folder, "none.txt")));
    assert.equal(missing, 404);
  });

  test("files are served with their content type, whole or in part, readable by the app origin", async () => {
    const folder = path.join(files, "types");
    mkdirSync(folder, { recursive: true });
    const cases = [
      ["cover.PNG", "image/png"],
      ["song.mp3", "audio/mpeg"],
      ["song.flac", "audio/flac"],
      ["歌词.lrc", "text/plain; charset=utf-8"],
      ["notes", "application/octet-stream"],
    ];
    for (const [name] of cases) writeFileSync(path.join(folder, name), "abcdef");
    for (const [name, type] of cases) {
      const got = await client.run(
        async (url) => {
          // A body the page can read at all proves the CORS headers; Content-Range is exposed to it.
          const seen = async (response) => [response.status, response.headers.get("Content-Type"), response.headers.get("Content-Range"), await response.text()];
          return [await seen(await fetch(url)), await seen(await fetch(url, { headers: { Range: "bytes=1-2" } }))];
        },
        assetUrl(path.join(folder, name)),
      );
      assert.deepEqual(got, [[200, type, null, "abcdef"], [206, type, "bytes 1-2/6", "bc"]], name);
    }
    const style = await client.run(async () => {
      const link = document.querySelector("link[rel=stylesheet]");
      const response = await fetch(link.href);
      return [response.status, response.headers.get("Content-Type")];
    });
    assert.deepEqual(style, [200, "text/css; charset=utf-8"]);
  });

  test("a local WAV file plays, seeks and can be analysed from convertFileSrc's address", async () => {
    const wav = path.join(files, "tone 音.wav");
    execFileSync("sox", ["-n", "-r", "44100", "-c", "2", wav, "synth", "4", "sine", "440", "vol", "0.5"]);
    const played = await client.run(async (file) => {
      const url = window.__ORVALE_SHELL__.convertFileSrc(file);
      const audio = new Audio(url);
      const context = new AudioContext();
      const analyser = context.createAnalyser();
      context.createMediaElementSource(audio).connect(analyser);
      analyser.connect(context.destination);
      await audio.play();
      // Until the element has moved on and the analyser hears it (a page that never gets there
      // gives up, and what it had is checked below).
      const spectrum = new Uint8Array(analyser.frequencyBinCount);
      let loud = 0;
      for (const until = Date.now() + 20000; Date.now() < until; ) {
        analyser.getByteFrequencyData(spectrum);
        loud = Math.max(loud, ...spectrum);
        if (audio.currentTime > 0.3 && loud > 0) break;
        await new Promise((r) => setTimeout(r, 50));
      }
      const advanced = audio.currentTime;
      audio.currentTime = 3;
      await new Promise((r) => audio.addEventListener("seeked", r, { once: true }));
      const seeked = audio.currentTime;
      audio.pause();
      await context.close();
      return { url, advanced, loud, seeked, duration: audio.duration, error: audio.error };
    }, wav);
    assert.match(played.url, /^file:\/\/\//);
    assert.ok(played.advanced > 0.3, `currentTime ${played.advanced}`);
    assert.ok(played.seeked >= 2.9, `seeked to ${played.seeked}`);
    assert.ok(Math.abs(played.duration - 4) < 0.1, `duration ${played.duration}`);
    assert.ok(played.loud > 0, "the analyser hears the tone");
    assert.equal(played.error, null);
  });
});

describe("ending the client", () => {
  after(cleanupTemp);

  test("quit_app ends the process with status 0 and nothing on stdout or stderr", async () => {
    const client = await startClient();
    try {
      // The client may end before the driver hears back from the page.
      await client
        .driver("POST", "/execute/sync", {
          script: "window.__ORVALE_SHELL__.invoke('quit_app', {}).catch(() => {}); return null;",
          args: [],
        })
        .catch(() => null);
      assert.equal(await client.exitStatus(), 0);
      assert.equal(client.stdoutText(), "");
      assert.deepEqual(ownLines(client.stderrText()), []);
    } finally {
      await client.close();
    }
  });

  test("a second start while the client runs is a process of its own with its own main window", async () => {
    const home = tempDir("orvale-home-");
    const first = await startClient({ dataHome: home });
    try {
      const second = await startClient({ dataHome: home });
      try {
        for (const client of [first, second]) {
          assert.deepEqual(await client.invoke("ping"), { ok: true, value: "pong" });
          assert.deepEqual(await client.invoke("plugin:window|get_all_windows"), { ok: true, value: ["main"] });
        }
        await second
          .driver("POST", "/execute/sync", { script: "window.__ORVALE_SHELL__.invoke('quit_app', {}).catch(() => {}); return null;", args: [] })
          .catch(() => null);
        assert.equal(await second.exitStatus(), 0);
      } finally {
        await second.close();
      }
      assert.equal(await first.exitStatus(500), null);
      assert.deepEqual(await first.invoke("ping"), { ok: true, value: "pong" });
    } finally {
      await first.close();
    }
  });

  test("without --automation the client refuses to be driven", async () => {
    await assert.rejects(startClient({ args: [], startTimeoutMs: 8000 }), /did not accept a WebDriver session/);
  });

  test("a context thread that cannot be started ends the start with status 101 and its report", (t) => {
    // With the address space capped, the 8 MiB stack of the context thread cannot be mapped. The
    // cap is searched for: too low and the process dies while loading its libraries, too high and
    // the thread starts (the start then fails later, for want of a display).
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const attempt = (mib) => {
      const run = spawnSync("prlimit", [`--as=${mib * 1024 * 1024}`, "--", ORVALE_BIN], { env, encoding: "utf8", timeout: 30000 });
      if (/unable to create thread with 8MiB stack: .+ \(os error \d+\)/.test(run.stderr)) return { kind: "thread", run };
      return { kind: /display/.test(run.stderr) ? "later" : "earlier", run };
    };
    let low = 16;
    let high = 8192;
    const roomy = attempt(high);
    // A sanitizer build reserves terabytes of shadow memory and cannot start under any such cap.
    if (/AddressSanitizer|ThreadSanitizer/.test(roomy.run.stderr)) return t.skip("the client is built with a sanitizer");
    assert.equal(roomy.kind, "later", roomy.run.stderr);
    let found = null;
    while (high - low > 1 && !found) {
      const middle = Math.floor((low + high) / 2);
      const outcome = attempt(middle);
      if (outcome.kind === "thread") found = outcome.run;
      else if (outcome.kind === "later") high = middle;
      else low = middle;
    }
    assert.ok(found, `no address-space cap between ${low} and ${high} MiB stops the context thread alone`);
    assert.equal(found.status, 101);
    assert.equal(found.stdout, "");
    assert.match(found.stderr, /^thread 'main' failed at src\/lib\.cpp:\d+:\nunable to create thread with 8MiB stack: /);
  });

  test("without a display the client ends with status 101, a report on stderr and nothing on stdout", () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    for (const args of [[], ["--automation"]]) {
      const run = spawnSync(ORVALE_BIN, args, { env, encoding: "utf8", timeout: 30000 });
      assert.equal(run.status, 101, JSON.stringify(args));
      assert.equal(run.stdout, "");
      assert.match(run.stderr, /display/);
    }
  });
});
