(() => {
  const label = __ORVALE_WINDOW_LABEL__;
  // The shell's web-process extension puts this function into the main frame of app pages only,
  // before any script runs; it is taken off the window here so that only this script holds it.
  const road = typeof window.__orvaleShellRoad === "function" ? window.__orvaleShellRoad : null;
  delete window.__orvaleShellRoad;
  if (window.__ORVALE_SHELL__) return;
  const endpoint = "orvale-ipc://localhost/invoke/";
  const isByteList = (value) => {
    if (value instanceof Uint8Array) return true;
    if (!Array.isArray(value)) return false;
    for (let i = 0; i < value.length; i++) {
      const b = value[i];
      if (typeof b !== "number" || !Number.isInteger(b) || b < 0 || b > 255) return false;
    }
    return true;
  };
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // Every failure rejects with one text, also one of the page's own making (arguments that
  // JSON cannot hold) or a reply that cannot be read.
  async function invoke(command, args) {
    try {
      return await call(String(command), args);
    } catch (e) {
      throw typeof e === "string" ? e : String(e && e.message ? e.message : e);
    }
  }

  async function call(name, args) {
    if (args === undefined || args === null) args = {};
    let bytes = null;
    let json;
    if (typeof args === "object" && !Array.isArray(args) && "bytes" in args && isByteList(args.bytes)) {
      const rest = Object.assign({}, args);
      bytes = rest.bytes instanceof Uint8Array ? rest.bytes : Uint8Array.from(rest.bytes);
      delete rest.bytes;
      json = JSON.stringify(rest);
    } else {
      json = JSON.stringify(args);
    }
    if (json === undefined) json = "{}";
    // The extension's message road when it is there: bytes both ways in one sealed memory file,
    // no 8 KiB pieces.
    if (road) return viaRoad(name, json, bytes);
    const text = encoder.encode(json);
    const body = new Uint8Array(4 + text.length + (bytes ? bytes.length : 0));
    new DataView(body.buffer).setUint32(0, text.length, true);
    body.set(text, 4);
    if (bytes) body.set(bytes, 4 + text.length);
    let response;
    try {
      response = await fetch(endpoint + encodeURIComponent(name) + (bytes ? "?bytes" : ""), {
        method: "POST",
        headers: { "Content-Type": "text/plain" },
        body,
        cache: "no-store",
      });
    } catch (e) {
      throw "Command " + name + " could not reach the desktop shell";
    }
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/octet-stream")) {
      const buffer = await response.arrayBuffer();
      const n = new DataView(buffer).getUint32(0, true);
      const value = JSON.parse(decoder.decode(new Uint8Array(buffer, 4, n)));
      value.bytes = new Uint8Array(buffer, 4 + n);
      return value;
    }
    const reply = await response.json();
    if (Object.prototype.hasOwnProperty.call(reply, "error")) throw String(reply.error);
    return reply.ok;
  }

  function viaRoad(name, json, bytes) {
    return new Promise((resolve, reject) => {
      // No null or undefined either way (see the extension): false stands for "none", and the
      // callback's result is true.
      road(name, json, bytes || false, (failed, text, buffer) => {
        if (failed) {
          reject(String(text));
          return true;
        }
        try {
          const value = JSON.parse(text);
          if (buffer) value.bytes = new Uint8Array(buffer);
          resolve(value);
        } catch (e) {
          reject(e);
        }
        return true;
      });
    });
  }

  function convertFileSrc(path) {
    const text = String(path);
    const absolute = text.startsWith("/") ? text : "/" + text;
    return "file://" + absolute.split("/").map(encodeURIComponent).join("/");
  }

  Object.defineProperty(window, "__ORVALE_SHELL__", {
    value: Object.freeze({ label, invoke, convertFileSrc }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  // Drag areas: a primary press on an element marked data-shell-drag-region (or inside one),
  // not on a control or a link, moves the window once the pointer has passed the drag threshold
  // (the shell waits for that); a double press toggles maximisation. Inside a drag area, a part
  // marked data-shell-no-drag is none: the nearer of the two marks decides.
  const controls = "button, input, select, textarea, a";
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const area = event.target.closest("[data-shell-drag-region], [data-shell-no-drag]");
    if (!area || area.hasAttribute("data-shell-no-drag") || event.target.closest(controls)) return;
    event.preventDefault();
    const command = event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(command, { label }).catch(() => {});
  });
})();
