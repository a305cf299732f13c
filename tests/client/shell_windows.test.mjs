// Windows, window events and the close rule on the real client.
import { after, before, describe, test } from "node:test";
import assert from "./assert.mjs";

import { execFileSync } from "node:child_process";
import { readFileSync, truncateSync, writeFileSync } from "node:fs";
import path from "node:path";

import { cleanupTemp, startClient, tempDir } from "./harness.mjs";
import { settlesTo, sleep, until, waitFor } from "./support.mjs";

// Page-side helpers: record shell events in window.__events.
const recordEvents = `async (names) => {
  window.__events = window.__events || [];
  if (!window.__recording) {
    window.addEventListener("orvale-shell-event", (e) => window.__events.push(e.detail));
    window.__recording = true;
  }
  const ids = [];
  for (const event of names) ids.push(await window.__ORVALE_SHELL__.invoke("plugin:event|listen", { event }));
  return ids;
}`;
const takeEvents = `async () => { const got = window.__events || []; window.__events = []; return got; }`;

// The shell hands a page its events in the order they were emitted: once a marker emitted after
// the events under test has come, every one of them that was to come has come.
const MARKER = "music-test-marker";
async function eventsBeforeMarker(client, target) {
  const emitted = target
    ? await client.invoke("plugin:event|emit_to", { target, event: MARKER, payload: null })
    : await client.invoke("plugin:event|emit", { event: MARKER, payload: null });
  assert.equal(emitted.ok, true, JSON.stringify(emitted));
  return (await takeEventsUntilMarker(client)).filter((e) => e.event !== MARKER);
}
async function takeEventsUntilMarker(client) {
  await waitFor(client, `async (marker) => (window.__events || []).some((e) => e.event === marker)`, "the marker event", 15000, MARKER);
  return client.run(takeEvents);
}
const windows = (client) => client.invoke("plugin:window|get_all_windows").then((r) => r.value);

// Counts the input-shape rectangles of the X window titled argv[1]: 0 when clicks fall through.
const inputShapeProbe = `
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <stdio.h>
#include <string.h>
static Atom net_wm_name, utf8;
static Window find(Display* d, Window w, const char* title) {
  Atom type; int format; unsigned long n, after; unsigned char* data = NULL;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    int same = strcmp((char*)data, title) == 0;
    XFree(data);
    if (same) return w;
  }
  Window root, parent, *kids = NULL;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; i++) found = find(d, kids[i], title);
  if (kids) XFree(kids);
  return found;
}
int main(int argc, char** argv) {
  Display* d = argc == 2 ? XOpenDisplay(NULL) : NULL;
  if (!d) return 2;
  net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  utf8 = XInternAtom(d, "UTF8_STRING", False);
  Window w = find(d, DefaultRootWindow(d), argv[1]);
  if (!w) return 1;
  int count = 0, ordering = 0;
  XRectangle* r = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  if (r) XFree(r);
  printf("%d\\n", count);
  return 0;
}
`;

describe("windows and events", () => {
  let client;
  before(async () => {
    client = await startClient();
  });
  after(async () => {
    await client?.close();
    cleanupTemp();
  });

  test("events reach the listeners of the page that listened, once per listener id", async () => {
    const [first, second] = await client.run(recordEvents, ["music-test", "music-test", MARKER]);
    assert.notEqual(first, second);
    await client.invoke("plugin:event|emit", { event: "music-test", payload: { text: "歌词 </script>", n: 1 } });
    await client.invoke("plugin:event|emit", { event: "music-other", payload: 2 });
    const got = await eventsBeforeMarker(client);
    assert.deepEqual(
      got.sort((a, b) => a.id - b.id),
      [
        { event: "music-test", id: first, payload: { text: "歌词 </script>", n: 1 } },
        { event: "music-test", id: second, payload: { text: "歌词 </script>", n: 1 } },
      ],
    );

    await client.invoke("plugin:event|unlisten", { event: "music-test", eventId: first });
    await client.invoke("plugin:event|emit", { event: "music-test", payload: null });
    assert.deepEqual(await eventsBeforeMarker(client), [{ event: "music-test", id: second, payload: null }]);

    // A new page load starts without listeners: the new page listens for the marker alone.
    await client.gotoApp();
    await client.run(`async () => { window.__events = []; window.addEventListener("orvale-shell-event", (e) => window.__events.push(e.detail)); window.__recording = true; }`);
    await client.invoke("plugin:event|listen", { event: MARKER });
    await client.invoke("plugin:event|emit", { event: "music-test", payload: 3 });
    assert.deepEqual(await eventsBeforeMarker(client), []);
  });

  test("event commands check their arguments", async () => {
    const cases = [
      ["plugin:event|listen", {}, "missing text argument event"],
      ["plugin:event|listen", { event: "" }, "event name must not be empty"],
      ["plugin:event|unlisten", { event: "x" }, "missing numeric argument eventId"],
      ["plugin:event|emit_to", { event: "x", target: "nobody" }, "window not found: nobody"],
    ];
    for (const [name, args, error] of cases) {
      const reply = await client.invoke(name, args);
      assert.equal(reply.error, error, name);
    }
  });

  test("lyrics windows: created by the page, grants by label, events between windows, close rule", async () => {
    const lyrics = {
      label: "desktop-lyrics",
      url: "index.html?view=shell-probe",
      title: "桌面歌词",
      width: 640,
      height: 180,
      decorations: false,
      transparent: true,
      alwaysOnTop: true,
      skipTaskbar: true,
      resizable: false,
      focus: false,
    };
    assert.deepEqual(await client.invoke("plugin:webview|create_webview_window", { options: lyrics }), { ok: true, value: null });
    const again = await client.invoke("plugin:webview|create_webview_window", { options: lyrics });
    assert.equal(again.error, "a window with the label desktop-lyrics already exists");
    for (const url of ["https://example.com/", "file:///etc/passwd", "data:text/html,x"]) {
      const remote = await client.invoke("plugin:webview|create_webview_window", { options: { label: "remote", url, width: 100, height: 100 } });
      assert.equal(remote.ok, false, url);
    }
    for (const [name, value] of [["is_always_on_top", true], ["is_decorated", false], ["is_resizable", false]])
      assert.equal((await client.invoke(`plugin:window|${name}`, { label: "desktop-lyrics" })).value, value, name);
    assert.equal((await client.invoke("plugin:window|title", { label: "desktop-lyrics" })).value, "桌面歌词");

    // The main window's own page listens for this event too: only the test's listener is looked at.
    const [closeListener] = await client.run(recordEvents, ["desktop-lyrics-close", MARKER]);

    await client.switchTo("desktop-lyrics");
    assert.equal(await client.driver("GET", "/url"), "orvale://localhost/index.html?view=shell-probe");
    assert.deepEqual((await client.invoke("plugin:window|inner_size", { label: "desktop-lyrics" })).value, { width: 640, height: 180 });
    // Docking moves the window to the place asked for.
    for (const [value, expected] of [
      [{ type: "Physical", x: 40, y: 50 }, { x: 40, y: 50 }],
      [{ type: "Logical", x: 300, y: 120 }, { x: 300, y: 120 }],
    ]) {
      assert.deepEqual(await client.invoke("plugin:window|set_position", { label: "desktop-lyrics", value }), { ok: true, value: null });
      // The window manager places the window in its own time.
      await settlesTo(async () => (await client.invoke("plugin:window|outer_position", { label: "desktop-lyrics" })).value, expected, JSON.stringify(value));
    }
    const badPosition = await client.invoke("plugin:window|set_position", { label: "desktop-lyrics", value: { type: "Metric", x: 1, y: 2 } });
    assert.equal(badPosition.error, "value type must be Logical or Physical");
    assert.equal((await client.invoke("plugin:window|set_ignore_cursor_events", { label: "desktop-lyrics", value: true })).ok, true);
    const monitor = (await client.invoke("plugin:window|current_monitor", { label: "desktop-lyrics" })).value;
    assert.deepEqual(Object.keys(monitor).sort(), ["name", "position", "scaleFactor", "size", "workArea"]);
    assert.ok(monitor.size.width > 0 && monitor.scaleFactor >= 1);
    // The cursor on the screen and from the window's corner (the window is at 300, 120 now).
    execFileSync("xdotool", ["mousemove", "310", "135"]);
    await settlesTo(
      async () => (await client.invoke("plugin:window|cursor_position", { label: "desktop-lyrics" })).value,
      { x: 310, y: 135, window: { x: 10, y: 15 } },
      "the cursor moved onto the window",
    );
    await client.run(recordEvents, ["shell://close-requested"]);
    assert.deepEqual(
      await client.invoke("plugin:event|emit_to", { target: "main", event: "desktop-lyrics-close", payload: { reason: "user" } }),
      { ok: true, value: null },
    );
    assert.deepEqual(await client.invoke("plugin:event|emit_to", { target: "main", event: MARKER, payload: null }), { ok: true, value: null });

    await client.switchTo("main");
    const received = (await takeEventsUntilMarker(client)).filter((e) => e.id === closeListener);
    assert.equal(received.length, 1);
    assert.equal(received[0].event, "desktop-lyrics-close");
    assert.deepEqual(received[0].payload, { reason: "user" });

    // The lyrics page listens for close requests: asking it to close delivers the event and
    // leaves the window open until its page destroys it.
    // Once the request has reached the page, the shell has taken its decision not to close.
    assert.deepEqual(await client.invoke("plugin:window|close", { label: "desktop-lyrics" }), { ok: true, value: null });
    await client.switchTo("desktop-lyrics");
    await waitFor(client, `async () => (window.__events || []).some((e) => e.event === "shell://close-requested")`, "the close request");
    const asked = await client.run(takeEvents);
    assert.deepEqual(asked.map((e) => [e.event, e.payload]), [["shell://close-requested", null]]);
    assert.deepEqual(await windows(client), ["main", "desktop-lyrics"]);
    // The window goes away under the driver's feet: its answer may never come.
    await client
      .driver("POST", "/execute/sync", {
        script: `window.__ORVALE_SHELL__.invoke("plugin:window|destroy", { label: "desktop-lyrics" }).catch(() => {}); return null;`,
        args: [],
      })
      .catch(() => null);
    await client.switchTo("main");
    await settlesTo(() => windows(client), ["main"], "the lyrics window destroyed");

    // Without a listener a close request closes.
    await client.invoke("plugin:webview|create_webview_window", {
      options: { label: "desktop-lyrics-settings", url: "index.html?view=shell-probe", width: 400, height: 300 },
    });
    assert.deepEqual((await client.invoke("plugin:window|get_all_windows")).value, ["main", "desktop-lyrics-settings"]);
    await client.invoke("plugin:window|close", { label: "desktop-lyrics-settings" });
    await settlesTo(() => windows(client), ["main"], "the settings window closed");
  });

  test("click-through lets the pointer pass and comes back, also for a window shown only later", async (t) => {
    const dir = tempDir("orvale-shape-");
    const probe = path.join(dir, "input-shape");
    writeFileSync(`${probe}.c`, inputShapeProbe);
    try {
      execFileSync("cc", ["-o", probe, `${probe}.c`, "-lX11", "-lXext"], { stdio: "pipe" });
    } catch (e) {
      return t.skip(`no X11 development files to build the probe: ${e.message}`);
    }
    // null while the X server has no such window yet.
    const inputRectangles = (title) => {
      try {
        return Number(execFileSync(probe, [title], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim());
      } catch {
        return null;
      }
    };
    for (const visible of [true, false]) {
      const title = `click-through probe ${visible ? "shown" : "hidden"}`;
      const created = await client.invoke("plugin:webview|create_webview_window", {
        options: { label: "desktop-lyrics", url: "index.html?view=shell-probe", title, width: 300, height: 100, visible },
      });
      assert.equal(created.ok, true, JSON.stringify(created));
      assert.equal((await client.invoke("plugin:window|set_ignore_cursor_events", { label: "desktop-lyrics", value: true })).ok, true);
      if (!visible) await client.invoke("plugin:window|show", { label: "desktop-lyrics" });
      // The X server applies the shape in its own time.
      await settlesTo(() => inputRectangles(title), 0, title);
      await client.invoke("plugin:window|set_ignore_cursor_events", { label: "desktop-lyrics", value: false });
      await settlesTo(() => inputRectangles(title), 1, title);
      await client.invoke("plugin:window|destroy", { label: "desktop-lyrics" });
      await settlesTo(() => windows(client), ["main"], `${title} destroyed`);
    }
    assert.deepEqual((await client.invoke("plugin:window|get_all_windows")).value, ["main"]);
  });

  test("a window under another label gets no shell command, but the program's commands", async () => {
    await client.invoke("plugin:webview|create_webview_window", { options: { label: "other", url: "index.html", width: 300, height: 200 } });
    await client.switchTo("other");
    const cases = [
      ["plugin:window|minimize", { label: "other" }, { ok: false, error: "Command plugin:window|minimize not allowed by ACL", errorType: "string" }],
      ["plugin:event|listen", { event: "x" }, { ok: false, error: "Command plugin:event|listen not allowed by ACL", errorType: "string" }],
      ["ping", {}, { ok: true, value: "pong" }],
    ];
    for (const [name, args, expected] of cases) assert.deepEqual(await client.invoke(name, args), expected, name);
    await client.switchTo("main");
    await client.invoke("plugin:window|destroy", { label: "other" });
    await settlesTo(() => windows(client), ["main"], "the other window destroyed");
  });

  test("focus changes reach the window's page", async () => {
    // A window manager hands the focus over in its own time: each step waits for it.
    await client.invoke("plugin:window|set_focus", { label: "main" });
    await settlesTo(async () => (await client.invoke("plugin:window|is_focused", { label: "main" })).value, true, "the main window focused");
    await client.run(recordEvents, ["shell://focus-changed"]);
    await client.run(takeEvents);
    await client.invoke("plugin:webview|create_webview_window", {
      options: { label: "desktop-lyrics-settings", url: "index.html?view=shell-probe", width: 200, height: 200, focus: true },
    });
    await client.invoke("plugin:window|set_focus", { label: "desktop-lyrics-settings" });
    await waitFor(client, `async () => (window.__events || []).some((e) => e.event === "shell://focus-changed" && e.payload === false)`, "the main window losing the focus");
    await client.invoke("plugin:window|set_focus", { label: "main" });
    const all = [];
    let seen = [];
    for (let i = 0; i < 50 && !(seen.includes(false) && seen.at(-1) === true); i++) {
      await sleep(200);
      all.push(...(await client.run(takeEvents)));
      seen = all.filter((e) => e.event === "shell://focus-changed").map((e) => e.payload);
    }
    const focused = (await client.invoke("plugin:window|is_focused", { label: "main" })).value;
    assert.ok(seen.includes(false) && seen.at(-1) === true, JSON.stringify({ all, focused }));
    await client.invoke("plugin:window|destroy", { label: "desktop-lyrics-settings" });
    await settlesTo(() => windows(client), ["main"], "the settings window destroyed");
  });

  test("a reply for a window that closed meanwhile is dropped, and the client carries on", async () => {
    const size = 256 * 1024 * 1024;
    const big = path.join(tempDir("orvale-late-"), "big.bin");
    writeFileSync(big, "");
    truncateSync(big, size);
    // The bytes the client has read so far, over all its threads (the kernel's count): a read
    // whose count is in has handed its reply to the main loop.
    const pid = Number(readFileSync(path.join(client.dir, "pid"), "utf8"));
    const bytesRead = () => Number(/^rchar:\s*(\d+)$/m.exec(readFileSync(`/proc/${pid}/io`, "utf8"))[1]);
    await client.invoke("plugin:webview|create_webview_window", {
      options: { label: "desktop-lyrics", url: "index.html?view=shell-probe", width: 300, height: 100 },
    });
    await client.switchTo("desktop-lyrics");
    const start = bytesRead();
    await client.run((p) => {
      for (let i = 0; i < 3; i++) window.__ORVALE_SHELL__.invoke("read_local_file_bytes", { path: p }).catch(() => {});
      return null;
    }, big);
    // The calls have reached the shell once a first read is in; the replies take seconds to
    // cross, so the window goes while they are on their way.
    await until(() => bytesRead() >= start + size, "the first read", 60000);
    await client.switchTo("main");
    await client.invoke("plugin:window|destroy", { label: "desktop-lyrics" });
    await until(() => bytesRead() >= start + 3 * size, "all three reads", 60000);
    // Each read has ended and handed its reply, for a window that is gone, to the main loop.
    assert.deepEqual(await client.invoke("ping"), { ok: true, value: "pong" });
    assert.deepEqual((await client.invoke("plugin:window|get_all_windows")).value, ["main"]);
    assert.doesNotMatch(client.stderrText(), /CRITICAL|WARNING \*\*: .*orvale/);
  });

  test("a close request on the main window goes to its page, which closes the other windows and then itself", async () => {
    await client.invoke("plugin:webview|create_webview_window", {
      options: { label: "desktop-lyrics-settings", url: "index.html?view=shell-probe", width: 200, height: 200 },
    });
    assert.deepEqual((await client.invoke("plugin:window|get_all_windows")).value, ["main", "desktop-lyrics-settings"]);
    // Closed by the shell alone, the main window would go and the other window keep the client
    // running; the page that listens closes the other window first, so the client ends.
    await client
      .driver("POST", "/execute/sync", { script: `window.__ORVALE_SHELL__.invoke("plugin:window|close", { label: "main" }).catch(() => {}); return null;`, args: [] })
      .catch(() => null);
    assert.equal(await client.exitStatus(15000), 0);
  });
});
