// The bridge's roads on the real client: byte arrays both ways, calls in flight together, the
// test hooks of --automation, and what a page stored surviving a quit.
import { after, before, describe, test } from "node:test";
import assert from "./assert.mjs";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as delay } from "node:timers/promises";

import { ORVALE_BIN, cleanupTemp, startClient, tempDir } from "./harness.mjs";
import { until } from "./support.mjs";

const assetUrl = (file) => "asset://localhost" + file.split("/").map(encodeURIComponent).join("/");

// Runs in the page: the IPC scheme addresses fetched for the commands of `calls` while they ran
// (the page's own calls to other commands, made meanwhile, are left out), and what each call gave.
// Calls go by the web-process extension when it is loaded, so they fetch nothing.
const fetchesDuring = async (calls) => {
  const names = new Set(calls.map(([name]) => "orvale-ipc://localhost/invoke/" + encodeURIComponent(name)));
  const seen = [];
  const original = window.fetch;
  window.fetch = (url, init) => {
    const address = String(url).replace(/\?.*$/, "");
    if (names.has(address)) seen.push(address);
    return original(url, init);
  };
  const outcomes = [];
  try {
    for (const [name, args] of calls)
      outcomes.push(
        await window.__ORVALE_SHELL__.invoke(name, args).then(
          (v) => (v && v.bytes instanceof Uint8Array ? { ...v, bytes: Array.from(v.bytes) } : v),
          (e) => "error:" + e,
        ),
      );
  } finally {
    window.fetch = original;
  }
  return { seen, outcomes };
};

// Sizes around the reply road's edges: none, one byte, a memory page and the engine's 8 KiB reads
// on either side, and a few MiB.
const roadSizes = [0, 1, 255, 256, 4095, 4096, 4097, 8191, 8192, 8193, 65537, 3 * 1024 * 1024 + 1];
const patterned = (size, k) => {
  const data = Buffer.alloc(size);
  for (let i = 0; i < size; i++) data[i] = (i + k * 7 + (i >>> 8) * 3) & 0xff;
  return data;
};

describe("the message road of the web-process extension", () => {
  let client;
  let files;
  before(async () => {
    client = await startClient();
    files = tempDir("orvale-road-");
  });
  after(async () => {
    await client?.close();
    cleanupTemp();
  });

  test("replies and requests, with bytes or without, take the extension", async () => {
    const file = path.join(files, "road.bin");
    writeFileSync(file, Buffer.from([1, 2, 3]));
    const got = await client.run(fetchesDuring, [
      ["ping", {}],
      ["read_local_file_head_bytes", { path: file, maxBytes: 2 }],
      ["no_such_command", {}],
      ["plugin:window|is_visible", { label: "main" }],
      ["plugin:fs|read_file", { path: file }],
      ["save_downloaded_file_to_directory", { directory: path.join(files, "saved"), fileName: "x.bin", bytes: [9] }],
    ]);
    assert.deepEqual(got, {
      seen: [],
      outcomes: [
        "pong",
        { fileName: "road.bin", bytes: [1, 2] },
        "error:Command no_such_command not found",
        true,
        "error:Command plugin:fs|read_file not allowed by ACL",
        path.join(files, "saved", "x.bin"),
      ],
    });
  });

  test("bytes cross exact both ways at every size around the road's edges, every byte value included", async () => {
    const names = roadSizes.map((size, k) => {
      const name = path.join(files, `edge${k}.bin`);
      writeFileSync(name, patterned(size, k));
      return name;
    });
    const got = await client.run(async (paths) => {
      const shell = window.__ORVALE_SHELL__;
      const out = [];
      for (const p of paths) {
        const whole = await shell.invoke("read_local_file_bytes", { path: p });
        // And back again: the same bytes as a request.
        await shell.invoke("save_downloaded_file_to_directory", { directory: p + ".back", fileName: "back.bin", bytes: whole.bytes });
        const head = await shell.invoke("read_local_file_head_bytes", { path: p, maxBytes: 4097 });
        const values = new Set(whole.bytes);
        out.push({
          fileName: whole.fileName,
          typed: whole.bytes instanceof Uint8Array && head.bytes instanceof Uint8Array,
          length: whole.bytes.length,
          values: values.size,
          bytes: Array.from(whole.bytes.subarray(0, 300)).concat(Array.from(whole.bytes.subarray(-300))),
          head: head.bytes.length,
          headSame: head.bytes.every((b, i) => b === whole.bytes[i]),
          sum: whole.bytes.reduce((a, b, i) => (a * 31 + b + i) % 1000000007, 0),
        });
      }
      return out;
    }, names);
    const expected = names.map((name, k) => {
      const data = readFileSync(name);
      return {
        fileName: path.basename(name),
        typed: true,
        length: roadSizes[k],
        values: new Set(data).size,
        bytes: [...data.subarray(0, 300), ...data.subarray(Math.max(0, data.length - 300))],
        head: Math.min(4097, roadSizes[k]),
        headSame: true,
        sum: data.reduce((a, b, i) => (a * 31 + b + i) % 1000000007, 0),
      };
    });
    assert.deepEqual(got, expected);
    for (const name of names) assert.ok(readFileSync(path.join(name + ".back", "back.bin")).equals(readFileSync(name)), name);
    // The largest file holds every byte value, so it went through whole.
    assert.equal(expected.at(-1).values, 256);
  });

  test("a page of another origin and frames inside the app page get no road", async () => {
    const inner = await client.run(async () => {
      const frames = ["srcdoc", "about:blank"].map((kind) => {
        const frame = document.createElement("iframe");
        if (kind === "srcdoc") frame.srcdoc = "<p>inner</p>";
        else frame.src = kind;
        const loaded = new Promise((resolve) => frame.addEventListener("load", resolve));
        document.body.appendChild(frame);
        return loaded.then(() => frame);
      });
      const seen = [];
      for (const frame of await Promise.all(frames)) {
        seen.push(typeof frame.contentWindow.__orvaleShellRoad);
        frame.remove();
      }
      return { top: typeof window.__orvaleShellRoad, frames: seen };
    });
    // The top frame's bridge script took the function off the window before any page script ran.
    assert.deepEqual(inner, { top: "undefined", frames: ["undefined", "undefined"] });

    // No window shows a page of another origin any more; a frame with an origin of its own (a
    // sandboxed one) is what is left. It has no road either, and the scheme refuses what it forges.
    const foreign = await client.run(async (path) => {
      const frame = document.createElement("iframe");
      frame.sandbox = "allow-scripts";
      frame.srcdoc = `<script>
        (async () => {
          const outcomes = [];
          for (const [name, args] of [["ping", {}], ["read_local_file_bytes", { path: ${JSON.stringify(path)} }]]) {
            const json = new TextEncoder().encode(JSON.stringify(args));
            const body = new Uint8Array(4 + json.length);
            new DataView(body.buffer).setUint32(0, json.length, true);
            body.set(json, 4);
            const reply = await fetch("orvale-ipc://localhost/invoke/" + name, { method: "POST", body, headers: { "Content-Type": "text/plain" } });
            outcomes.push(await reply.json());
          }
          parent.postMessage({ road: typeof window.__orvaleShellRoad, outcomes }, "*");
        })();
      <\/script>`;
      const answer = new Promise((resolve) => window.addEventListener("message", (e) => resolve(e.data), { once: true }));
      document.body.appendChild(frame);
      const got = await answer;
      frame.remove();
      return got;
    }, path.join(files, "foreign.html"));
    assert.deepEqual(foreign, {
      road: "undefined",
      outcomes: [{ error: "Command ping not allowed by ACL" }, { error: "Command read_local_file_bytes not allowed by ACL" }],
    });
    assert.deepEqual(await client.run(fetchesDuring, [["ping", {}]]), { seen: [], outcomes: ["pong"] });
  });
});

describe("without the web-process extension beside the program", () => {
  let client;
  let files;
  before(async () => {
    // The client alone in a folder of its own: no web-extensions folder beside it.
    const lone = tempDir("orvale-lone-");
    const binary = path.join(lone, "orvale");
    copyFileSync(ORVALE_BIN, binary);
    client = await startClient({ binary });
    files = tempDir("orvale-lone-files-");
  });
  after(async () => {
    await client?.close();
    cleanupTemp();
  });

  test("every call takes the scheme and bytes still come back exact", async () => {
    const file = path.join(files, "all.bin");
    writeFileSync(file, patterned(3 * 8192 + 1, 1));
    const got = await client.run(fetchesDuring, [
      ["read_local_file_bytes", { path: file }],
      ["ping", {}],
    ]);
    assert.deepEqual(got, {
      seen: ["orvale-ipc://localhost/invoke/read_local_file_bytes", "orvale-ipc://localhost/invoke/ping"],
      outcomes: [{ fileName: "all.bin", bytes: [...readFileSync(file)] }, "pong"],
    });
  });
});

describe("byte arrays and concurrent calls", () => {
  let client;
  let files;
  before(async () => {
    client = await startClient();
    files = tempDir("orvale-bytes-");
  });
  after(async () => {
    await client?.close();
    cleanupTemp();
  });

  test("a reply with bytes arrives as a Uint8Array with every byte value intact", async () => {
    const file = path.join(files, "all bytes 全.bin");
    writeFileSync(file, Buffer.from(Array.from({ length: 512 }, (_, i) => i % 256)));
    const got = await client.run(async (p) => {
      const whole = await window.__ORVALE_SHELL__.invoke("read_local_file_bytes", { path: p });
      const head = await window.__ORVALE_SHELL__.invoke("read_local_file_head_bytes", { path: p, maxBytes: 3 });
      return {
        keys: Object.keys(whole),
        fileName: whole.fileName,
        typed: whole.bytes instanceof Uint8Array,
        ok: whole.bytes.length === 512 && whole.bytes.every((b, i) => b === i % 256),
        head: Array.from(head.bytes),
      };
    }, file);
    assert.deepEqual(got, { keys: ["fileName", "bytes"], fileName: "all bytes 全.bin", typed: true, ok: true, head: [0, 1, 2] });
  });

  test("bytes sent as a Uint8Array, a number array or an empty array are written exactly", async () => {
    const folder = path.join(files, "downloads");
    const cases = [
      { name: "typed.mp3", bytes: "typed", expect: [0, 127, 128, 255] },
      { name: "view.mp3", bytes: "view", expect: [0, 127, 128, 255] },
      { name: "plain.mp3", bytes: [0, 127, 128, 255], expect: [0, 127, 128, 255] },
      { name: "empty.mp3", bytes: [], expect: [] },
    ];
    for (const c of cases) {
      const reply = await client.run(
        async (directory, fileName, bytes) => {
          // "view": a Uint8Array over the middle of a larger buffer; only its own bytes are sent.
          const payload =
            bytes === "typed"
              ? new Uint8Array([0, 127, 128, 255])
              : bytes === "view"
                ? new Uint8Array(new Uint8Array([9, 9, 0, 127, 128, 255, 9]).buffer, 2, 4)
                : bytes;
          try {
            return { ok: true, value: await window.__ORVALE_SHELL__.invoke("save_downloaded_file_to_directory", { directory, fileName, bytes: payload }) };
          } catch (error) {
            return { ok: false, error };
          }
        },
        folder,
        c.name,
        c.bytes,
      );
      assert.deepEqual(reply, { ok: true, value: path.join(folder, c.name) }, c.name);
      assert.deepEqual([...readFileSync(path.join(folder, c.name))], c.expect, c.name);
    }
  });

  test("bytes that are no byte array keep the command's own argument error", async () => {
    const folder = path.join(files, "refused");
    const cases = [[1, 256], [1, -1], [1.5], ["1"], "text", null];
    for (const bytes of cases) {
      const reply = await client.invoke("save_downloaded_file_to_directory", { directory: folder, fileName: "x.mp3", bytes });
      assert.equal(reply.ok, false, JSON.stringify(bytes));
      assert.match(reply.error, /^invalid args `bytes` for command `save_downloaded_file_to_directory`: /, JSON.stringify(bytes));
    }
    assert.equal(existsSync(folder) ? readdirSync(folder).length : 0, 0);
  });

  test("a large song crosses both ways whole", async () => {
    const folder = path.join(files, "large");
    const size = 12 * 1024 * 1024 + 7;
    const result = await client.run(
      async (directory, size) => {
        const bytes = new Uint8Array(size);
        let x = 12345;
        for (let i = 0; i < size; i++) {
          x = (x * 1103515245 + 12345) >>> 0;
          bytes[i] = x >>> 24;
        }
        const digest = async (data) =>
          Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)), (b) => b.toString(16).padStart(2, "0")).join("");
        const saved = await window.__ORVALE_SHELL__.invoke("save_downloaded_file_to_directory", { directory, fileName: "big.flac", bytes });
        const back = await window.__ORVALE_SHELL__.invoke("read_local_file_bytes", { path: saved });
        return { saved, sent: await digest(bytes), back: await digest(back.bytes), length: back.bytes.length };
      },
      folder,
      size,
    );
    const onDisk = createHash("sha256").update(readFileSync(result.saved)).digest("hex");
    assert.equal(result.length, size);
    assert.equal(result.sent, onDisk);
    assert.equal(result.back, onDisk);
  });

  test("saves in flight together keep the bytes as they were at the call, whatever the page does next", async () => {
    const folder = path.join(files, "taken");
    const sizes = [1, 65537, 3 * 1024 * 1024 + 1];
    const saved = await client.run(
      async (directory, sizes) => {
        const shell = window.__ORVALE_SHELL__;
        const calls = sizes.map((size, k) => {
          const bytes = new Uint8Array(size).fill(k + 1);
          const call = shell.invoke("save_downloaded_file_to_directory", { directory, fileName: `taken${k}.bin`, bytes });
          bytes.fill(0xee);
          return call;
        });
        return Promise.all(calls);
      },
      folder,
      sizes,
    );
    assert.deepEqual(saved, sizes.map((_, k) => path.join(folder, `taken${k}.bin`)));
    sizes.forEach((size, k) => assert.ok(readFileSync(saved[k]).equals(Buffer.alloc(size, k + 1)), saved[k]));
  });

  test("large replies in flight together, and one whose page goes away, each end whole", async () => {
    // Sizes around the engine's 8 KiB reads and past the depth at which the reply stream hands
    // its reads to the next main-loop turn; each file has its own bytes.
    const sizes = [8191, 8192 * 64 + 1, 3 * 1024 * 1024 + 5, 7 * 1024 * 1024 + 3];
    const names = sizes.map((size, k) => {
      const name = path.join(files, `together${k}.bin`);
      const data = Buffer.alloc(size);
      for (let i = 0; i < size; i++) data[i] = (i * (2 * k + 3) + (i >>> 9)) & 0xff;
      writeFileSync(name, data);
      return name;
    });
    const expected = names.map((n) => createHash("sha256").update(readFileSync(n)).digest("hex"));
    const got = await client.run(async (paths) => {
      const digest = async (data) =>
        Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)), (b) => b.toString(16).padStart(2, "0")).join("");
      const shell = window.__ORVALE_SHELL__;
      const replies = await Promise.all(paths.map((p) => shell.invoke("read_local_file_bytes", { path: p })));
      return Promise.all(replies.map((r) => digest(r.bytes)));
    }, names);
    assert.deepEqual(got, expected);

    // A reload while a large reply is on its way: the engine drops that reply and the new page's
    // calls are answered.
    await client.run(async (p) => {
      window.__replyInFlight = true;
      window.__ORVALE_SHELL__.invoke("read_local_file_bytes", { path: p }).catch(() => {});
      setTimeout(() => location.reload(), 0);
    }, names[3]);
    const until = Date.now() + 60000;
    while (!(await client.run(async () => !window.__replyInFlight).catch(() => false))) {
      if (Date.now() > until) assert.fail("the page did not reload");
      await delay(50);
    }
    await client.waitForLoad();
    const again = await client.run(async (p) => (await window.__ORVALE_SHELL__.invoke("read_local_file_bytes", { path: p })).bytes.length, names[2]);
    assert.equal(again, sizes[2]);
  });

  test("the page's secrets go through the keyring", async () => {
    const key = `music.login.password.1380013${process.pid}`;
    const steps = [
      ["store_secret", { key, value: "口令 p@ss" }, null],
      ["read_secret", { key }, "口令 p@ss"],
      ["delete_secret", { key }, null],
      ["read_secret", { key }, null],
    ];
    for (const [name, args, value] of steps) assert.deepEqual(await client.invoke(name, args), { ok: true, value }, name);
  });

  test("calls in flight together each get their own answer", async () => {
    const names = Array.from({ length: 8 }, (_, i) => path.join(files, `f${i}.txt`));
    names.forEach((n, i) => writeFileSync(n, "x".repeat(i)));
    const got = await client.run(async (paths) => {
      const shell = window.__ORVALE_SHELL__;
      const calls = paths.flatMap((p) => [
        shell.invoke("read_local_file_bytes", { path: p }).then((r) => r.bytes.length),
        shell.invoke("ping", {}),
        shell.invoke("read_local_file_bytes", { path: p + ".missing" }).catch((e) => "error:" + e),
      ]);
      return Promise.all(calls);
    }, names);
    const expected = names.flatMap((n, i) => [i, "pong", "error:文件不存在，请重新选择"]);
    assert.deepEqual(got, expected);
  });
});

describe("test hooks of --automation", () => {
  after(cleanupTemp);

  test("dialogs follow ORVALE_DIALOG_SCRIPT and the opener writes to ORVALE_OPENER_LOG", async () => {
    const dir = tempDir("orvale-hooks-");
    const chosen = path.join(dir, "chosen folder");
    mkdirSync(chosen);
    const script = path.join(dir, "dialogs.json");
    writeFileSync(script, JSON.stringify([{ paths: [chosen] }, { cancel: true }]));
    const log = path.join(dir, "opened.log");
    const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script, ORVALE_OPENER_LOG: log } });
    try {
      assert.deepEqual(await client.invoke("select_directory"), { ok: true, value: chosen });
      assert.deepEqual(await client.invoke("select_directory"), { ok: true, value: null });
      assert.deepEqual(await client.invoke("open_path", { path: chosen }), { ok: true, value: null });
      assert.equal(readFileSync(log, "utf8").trim(), chosen);
      // A page opening a web address in a new window hands it to the browser, never to a window of ours.
      await client.run(() => {
        window.open("https://example.com/pay?order=1", "_blank");
        const link = document.createElement("a");
        link.href = "https://example.com/help";
        link.target = "_blank";
        document.body.appendChild(link);
        link.click();
        link.remove();
        window.open("javascript:alert(1)");
        // The shell takes a page's new windows in the order the page asks for them: once this
        // last one is in the log, whatever the address before it led to is in the log too.
        window.open("https://example.com/after");
        return null;
      });
      const lines = () => readFileSync(log, "utf8").trim().split("\n");
      await until(() => lines().at(-1) === "https://example.com/after", "the last address in the opener log");
      assert.deepEqual(lines(), [chosen, "https://example.com/pay?order=1", "https://example.com/help", "https://example.com/after"]);
      assert.deepEqual((await client.invoke("plugin:window|get_all_windows")).value, ["main"]);
      assert.equal((await client.driver("GET", "/window/handles")).length, 1);
    } finally {
      await client.close();
    }
  });

  test("a dialog script that cannot be read ends the start with status 101", async () => {
    const dir = tempDir("orvale-hooks-");
    const script = path.join(dir, "broken.json");
    writeFileSync(script, "{ not json");
    await assert.rejects(startClient({ env: { ORVALE_DIALOG_SCRIPT: script } }), /ended with status 101[^]*dialog script/);
  });
});

describe("native dialogs", () => {
  after(cleanupTemp);

  test("dialogs open side by side without freezing the window, and quit_app still ends the client", async () => {
    // The dialogs are the toolkit's own windows: the window manager's list shows them.
    const xwindows = path.join(tempDir("orvale-xwindows-"), "xwindows");
    execFileSync("cc", ["-O1", "-o", xwindows, path.resolve("tests/client/xwindows.c"), "-lX11"]);
    const mappedWindows = () =>
      execFileSync(xwindows, ["list"], { encoding: "utf8" })
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line))
        .filter((w) => w.mapped)
        .map((w) => w.id);
    const client = await startClient();
    try {
      // A dialog without a title carries the program's name, as the main window does: the
      // dialogs are the windows that were not there before.
      const before = new Set(await until(() => (mappedWindows().length === 1 ? mappedWindows() : null), "the main window", 60000));
      const dialogWindows = () => mappedWindows().filter((id) => !before.has(id));
      await client.run(() => {
        window.__pending = [0, 1].map(() => window.__ORVALE_SHELL__.invoke("select_directory", {}).then(
          (v) => ["answered", v],
          (e) => ["failed", e],
        ));
        return null;
      });
      await until(() => dialogWindows().length === 2, "two dialog windows", 60000);
      assert.deepEqual(await client.invoke("ping"), { ok: true, value: "pong" });
      assert.deepEqual((await client.invoke("plugin:window|get_all_windows")).value, ["main"]);
      const settled = await client.run(async () => {
        const marker = Symbol();
        const states = await Promise.all(window.__pending.map((p) => Promise.race([p, Promise.resolve(marker)])));
        return states.map((s) => (s === marker ? "open" : s));
      });
      assert.deepEqual(settled, ["open", "open"]);
      await client
        .driver("POST", "/execute/sync", { script: "window.__ORVALE_SHELL__.invoke('quit_app', {}).catch(() => {}); return null;", args: [] })
        .catch(() => null);
      assert.equal(await client.exitStatus(), 0);
    } finally {
      await client.close();
    }
  });
});

describe("quitting keeps what the page stored", () => {
  after(cleanupTemp);

  test("local storage written just before quit_app is there at the next start", async () => {
    const home = tempDir("orvale-home-");
    const first = await startClient({ dataHome: home });
    try {
      // The second key is one the page never writes: the page keeps its current page itself, and
      // on a busy machine its start could store that after this write.
      await first.run(() => {
        localStorage.setItem("music.closeBehavior", "quit");
        localStorage.setItem("orvale-test.written-before-quit", "kept");
        return null;
      });
      await first
        .driver("POST", "/execute/sync", {
          script: "window.__ORVALE_SHELL__.invoke('quit_app', {}).catch(() => {}); return null;",
          args: [],
        })
        .catch(() => null);
      assert.equal(await first.exitStatus(), 0);
    } finally {
      await first.close();
    }
    const second = await startClient({ dataHome: home });
    try {
      const stored = await second.run(() => [localStorage.getItem("music.closeBehavior"), localStorage.getItem("orvale-test.written-before-quit")]);
      assert.deepEqual(stored, ["quit", "kept"]);
    } finally {
      await second.close();
    }
  });
});
