// The app's windows never leave the app: no navigation takes a window to another site, to a local
// file or to a document a page made up, whatever starts it; web addresses go to the user's browser.
import { after, afterEach, before, describe, test } from "node:test";
import assert from "./assert.mjs";

import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";

import { cleanupTemp, startClient, tempDir } from "./harness.mjs";
import { until } from "./support.mjs";

const assetUrl = (file) => "asset://localhost" + file.split("/").map(encodeURIComponent).join("/");

// A site of someone else's, which records every request it gets.
async function startForeignSite() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end("<!doctype html><title>foreign</title><p>not ours</p>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, requests, close: () => new Promise((r) => server.close(r)) };
}

// Marks the document, starts the navigation under test, and then asks for a new window on `marker`.
// The shell decides a window's requests in the order the page makes them, so once the marker has
// reached the opener log the navigation has been decided; had it been let through, the document
// would be gone. The marker is an address the shell only hands to the browser.
const navigateThenMark = `async (how, target, marker, token) => {
  window.__stays = token;
  const go = {
    "location.href": () => { location.href = target; },
    "location.replace": () => location.replace(target),
    "a link click": () => {
      const link = document.createElement("a");
      link.href = target;
      document.body.appendChild(link);
      link.click();
    },
    "a form": () => {
      const form = document.createElement("form");
      form.method = "GET";
      form.action = target;
      document.body.appendChild(form);
      form.submit();
    },
  }[how];
  // "blob" stands for a document the page makes itself.
  if (target === "blob") target = URL.createObjectURL(new Blob(["<title>blob page</title>"], { type: "text/html" }));
  go();
  setTimeout(() => window.open(marker));
  return target;
}`;

// Drags `uri` with the real pointer out of a window of another program and drops it on the middle
// of the client's window `label`, as a user drops a link from a browser. Resolves once the drop
// is over, when the client has been handed the address.
async function dropOnWindow(client, dragSource, uri, label = "main") {
  const position = (await client.invoke("plugin:window|outer_position", { label })).value;
  const size = (await client.invoke("plugin:window|outer_size", { label })).value;
  const source = spawn(dragSource, [uri], { stdio: ["ignore", "pipe", "inherit"] });
  let said = "";
  source.stdout.on("data", (chunk) => (said += chunk));
  const xdotool = (...args) => execFileSync("xdotool", args.map(String));
  try {
    await until(() => /ready \d+/.test(said), "the drag source's window");
    xdotool("mousemove", "--window", said.match(/ready (\d+)/)[1], 60, 60);
    xdotool("mousedown", 1);
    await until(() => (said.includes("began") ? true : (xdotool("mousemove_relative", "--", 3, 3), false)), "the drag to begin");
    const x = Math.round(position.x + size.width / 2), y = Math.round(position.y + size.height / 2);
    // Every motion over the window asks it again whether it takes the drop.
    let step = 0;
    await until(() => (said.includes("accepted") ? true : (xdotool("mousemove", x + (step++ % 2), y), false)), "the window to take the drop");
    xdotool("mouseup", 1);
    await until(() => /dropped|failed/.test(said), "the end of the drag");
    assert.doesNotMatch(said, /failed/, "the drop");
  } finally {
    source.kill();
  }
}

describe("navigation inside the app's windows", () => {
  let client;
  let site;
  let files;
  let openerLog;
  let assetPage;
  let markers = 0;
  let dragSource;

  const opened = () => (existsSync(openerLog) ? readFileSync(openerLog, "utf8").split("\n").filter(Boolean) : []);

  before(async () => {
    files = tempDir("orvale-navigation-");
    openerLog = path.join(files, "opened.txt");
    // A page from the disk that would read another local file, were it shown.
    writeFileSync(path.join(files, "secret.txt"), "secret");
    assetPage = path.join(files, "page.html");
    writeFileSync(
      assetPage,
      `<!doctype html><title>asset page</title><script>
        fetch(${JSON.stringify(assetUrl(path.join(files, "secret.txt")))}).then((r) => r.text()).then((t) => {
          document.title = "read " + t;
          parent.postMessage("read " + t, "*");
        });
      </script>`,
    );
    dragSource = path.join(files, "dragsource");
    execFileSync("sh", ["-c", `cc -O1 -o "$0" "$1" $(pkg-config --cflags --libs gtk+-3.0)`, dragSource, path.resolve("tests/client/dragsource.c")]);
    site = await startForeignSite();
    client = await startClient({ env: { ORVALE_OPENER_LOG: openerLog } });
  });

  // A test that failed may have left the window elsewhere; the next one starts on the app page.
  afterEach(async () => {
    const url = await client.driver("GET", "/url").catch(() => "");
    if (!url.startsWith("orvale://localhost/index.html")) await client.gotoApp();
  });

  after(async () => {
    await client?.close();
    await site?.close();
    cleanupTemp();
  });

  // Runs one navigation in the current window and waits until the shell has decided it.
  async function attempt(how, target) {
    const marker = `${site.url}/marker-${++markers}`;
    const token = `stays-${markers}`;
    const before = opened().length;
    let sent = target;
    if (how === "a drop") {
      await client.run(`async (token) => { window.__stays = token; }`, token);
      await dropOnWindow(client, dragSource, target);
      // The window had the dropped address in hand before the drag ended; the page's request comes after it.
      await client.run(`async (marker) => { window.open(marker); }`, marker);
    } else {
      sent = await client.run(navigateThenMark, how, target, marker, token);
    }
    await until(() => opened().includes(marker), `the marker after ${how} to ${target}`, 30000);
    return { token, sent, openedMeanwhile: opened().slice(before).filter((line) => line !== marker) };
  }

  async function assertAppPageStayed(token, what) {
    const state = await client.run(`async () => ({
      href: location.href,
      token: window.__stays,
      bridge: await window.__ORVALE_SHELL__.invoke("ping", {}).catch((error) => "refused: " + error),
    })`);
    assert.equal(state.token, token, `${what}: the document was replaced (${state.href})`);
    assert.match(state.href, /^orvale:\/\/localhost\/index\.html/, what);
    assert.equal(state.bridge, "pong", what);
  }

  test("a page script or a link cannot take a window anywhere; web addresses go to the browser", async () => {
    const asset = assetUrl(assetPage);
    const itself = (sent) => [sent];
    const nothing = () => [];
    const cases = [
      // [how, target, what the browser is handed for what the page sent]
      ["location.href", `${site.url}/foreign.html`, itself],
      ["location.href", "https://example.com/pay?order=1", itself],
      ["location.href", asset, nothing],
      ["location.href", "data:text/html,<title>data page</title>", nothing],
      ["location.href", "blob", nothing],
      ["location.href", "about:blank", nothing],
      ["location.href", "file:///etc/hostname", nothing],
      ["location.replace", asset, nothing],
      ["a link click", `${site.url}/link.html`, itself],
      ["a link click", asset, nothing],
      ["a form", `${site.url}/form.html`, (sent) => [sent + "?"]],
    ];
    for (const [how, target, handedOver] of cases) {
      const { token, sent, openedMeanwhile } = await attempt(how, target);
      const what = `${how} to ${sent}`;
      await assertAppPageStayed(token, what);
      assert.deepEqual(openedMeanwhile, handedOver(sent), what);
    }
    // The window itself never asked the foreign site for anything (the markers included).
    assert.deepEqual(site.requests, []);
  });

  test("an address dropped on a window does not replace the app", async () => {
    const cases = [
      // [dropped, what the browser is handed]
      [`${site.url}/dropped.html`, [`${site.url}/dropped.html`]],
      [assetUrl(assetPage), []],
      ["data:text/html,<title>dropped data</title>", []],
      [`file://${assetPage}`, []],
    ];
    for (const [target, handedOver] of cases) {
      const { token, openedMeanwhile } = await attempt("a drop", target);
      await assertAppPageStayed(token, `a drop of ${target}`);
      assert.deepEqual(openedMeanwhile, handedOver, target);
    }
    assert.deepEqual(site.requests, []);
  });

  test("the other windows of the app follow the same rule", async () => {
    const options = { label: "desktop-lyrics", url: "index.html?view=navigation-probe", title: "桌面歌词", width: 400, height: 200 };
    assert.deepEqual(await client.invoke("plugin:webview|create_webview_window", { options }), { ok: true, value: null });
    try {
      await client.switchTo("desktop-lyrics");
      for (const [target, handedOver] of [
        [assetUrl(assetPage), []],
        [`${site.url}/lyrics.html`, [`${site.url}/lyrics.html`]],
      ]) {
        const { token, openedMeanwhile } = await attempt("location.href", target);
        const state = await client.run(`async () => ({ href: location.href, token: window.__stays, label: window.__ORVALE_SHELL__.label })`);
        assert.deepEqual(state, { href: "orvale://localhost/index.html?view=navigation-probe", token, label: "desktop-lyrics" }, target);
        assert.deepEqual(openedMeanwhile, handedOver, target);
      }
    } finally {
      await client.switchTo("main");
      await client.invoke("plugin:window|destroy", { label: "desktop-lyrics" });
    }
    assert.deepEqual(site.requests, []);
  });

  test("a local file is never shown as a page, also in a frame; fetch() and images of it still work", async () => {
    const png = path.join(files, "cover.png");
    // 1 x 1, opaque red.
    writeFileSync(
      png,
      Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC", "base64"),
    );
    // The frame's navigation is decided before the new window the page asks for next.
    const marker = `${site.url}/marker-frame`;
    await client.run(
      async (page, marker) => {
        window.__frameMessages = [];
        window.addEventListener("message", (e) => window.__frameMessages.push(e.data));
        const frame = document.createElement("iframe");
        frame.src = page;
        window.__frameLoaded = false;
        frame.addEventListener("load", () => (window.__frameLoaded = true));
        document.body.appendChild(frame);
        window.__frame = frame;
        setTimeout(() => window.open(marker));
      },
      assetUrl(assetPage),
      marker,
    );
    await until(() => opened().includes(marker), "the marker after the frame", 30000);
    const got = await client.run(
      async (secret, cover) => {
        const frame = window.__frame;
        // A frame left on its first empty document is ours to look into; a local page would not be.
        const shown = frame.contentDocument ? frame.contentDocument.URL : "a document of another origin";
        frame.remove();
        const text = await fetch(secret).then((r) => r.text());
        const image = new Image();
        const drawn = new Promise((resolve) => {
          image.onload = () => resolve(image.naturalWidth);
          image.onerror = () => resolve("failed");
        });
        image.src = cover;
        const width = await drawn;
        return { shown, messages: window.__frameMessages, text, width };
      },
      assetUrl(path.join(files, "secret.txt")),
      assetUrl(png),
    );
    assert.deepEqual(got, { shown: "about:blank", messages: [], text: "secret", width: 1 });
  });
});
