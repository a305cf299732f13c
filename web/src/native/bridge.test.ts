import { afterEach, describe, expect, it, vi } from "vitest";
import { NO_DESKTOP_SHELL_TEXT, invokeCommand, isDesktopShell, toAssetFetchUrl, toAssetUrl, toUint8Array } from "./bridge";
import { CLOSE_REQUESTED_EVENT, SHELL_EVENT_DOM_NAME, emitShellEventTo, listenShellEvent, onCloseRequested } from "./shellEvents";
import { createWebviewWindow, currentShellWindow, findShellWindow } from "./shellWindow";
import { installFakeShell, type FakeShell } from "./testing";

let shell: FakeShell | null = null;

afterEach(() => {
  shell?.remove();
  shell = null;
});

function deliver(event: string, id: number, payload: unknown) {
  window.dispatchEvent(new CustomEvent(SHELL_EVENT_DOM_NAME, { detail: { event, id, payload } }));
}

describe("outside the desktop shell", () => {
  it("is not the shell, and native commands fail with a text", async () => {
    expect(isDesktopShell()).toBe(false);
    await expect(invokeCommand("select_directory")).rejects.toBe(NO_DESKTOP_SHELL_TEXT);
  });

  it("keeps secrets for the running page only, never in page storage", async () => {
    vi.resetModules();
    const { deleteSecret, readSecret, storeSecret } = await import("./secrets");
    await storeSecret("music.login.password", "pw");
    await expect(readSecret("music.login.password")).resolves.toBe("pw");
    expect(JSON.stringify({ ...localStorage })).not.toContain("pw");
    await deleteSecret("music.login.password");
    await expect(readSecret("music.login.password")).resolves.toBeNull();
  });

  it("listening delivers nothing and asks nothing", async () => {
    const unlisten = await listenShellEvent("desktop-lyrics-close", () => undefined);
    expect(typeof unlisten).toBe("function");
    unlisten();
  });

  it("gives asset-scheme addresses with the whole path encoded", () => {
    expect(toAssetUrl("/home/u/音乐/a b#1.mp3")).toBe("asset://localhost/%2Fhome%2Fu%2F%E9%9F%B3%E4%B9%90%2Fa%20b%231.mp3");
  });
});

describe("inside the desktop shell", () => {
  it("passes the command and its arguments and resolves with the reply", async () => {
    shell = installFakeShell();
    shell.handlers.set("read_local_file_head_bytes", () => ({ fileName: "a.mp3", bytes: new Uint8Array([1, 2]) }));
    const reply = await invokeCommand("read_local_file_head_bytes", { path: "/m/a.mp3", maxBytes: 16777216 });
    expect(shell.calls).toEqual([{ command: "read_local_file_head_bytes", args: { path: "/m/a.mp3", maxBytes: 16777216 } }]);
    expect(Array.from(toUint8Array(reply.bytes))).toEqual([1, 2]);
  });

  it.each<[string, unknown, string]>([
    ["a text", "文件不存在，请重新选择", "文件不存在，请重新选择"],
    ["an error object", new Error("boom"), "boom"],
    ["an object", { code: 1 }, '{"code":1}'],
  ])("fails with the shell's text when it rejects with %s", async (_name, reason, text) => {
    shell = installFakeShell({ otherCommands: () => Promise.reject(reason) });
    await expect(invokeCommand("open_path", { path: "/x" })).rejects.toBe(text);
  });

  it("lets media play local files through the shell's own address", () => {
    shell = installFakeShell();
    expect(toAssetUrl("/m/a.mp3")).toBe("file:///m/a.mp3");
    expect(toAssetFetchUrl("/m/a.mp3")).toBe("asset://localhost/%2Fm%2Fa.mp3");
  });

  it("reads both forms of a byte array", () => {
    expect(Array.from(toUint8Array([0, 255, 7]))).toEqual([0, 255, 7]);
    expect(toUint8Array(null)).toHaveLength(0);
  });

  it("hands a binary reply's bytes on as the same view, and views other typed arrays without copying", async () => {
    shell = installFakeShell();
    const buffer = new ArrayBuffer(16);
    const sent = new Uint8Array(buffer, 4, 8);
    shell.handlers.set("read_local_file_head_bytes", () => ({ fileName: "a.mp3", bytes: sent }));
    const reply = await invokeCommand("read_local_file_head_bytes", { path: "/m/a.mp3", maxBytes: 8 });
    expect(toUint8Array(reply.bytes)).toBe(sent);
    const words = new Uint16Array(buffer, 2, 3);
    const view = toUint8Array(words);
    expect([view.buffer, view.byteOffset, view.length]).toEqual([buffer, 2, 6]);
    expect(toUint8Array(buffer).buffer).toBe(buffer);
  });

  it("window helpers send the window's label", async () => {
    shell = installFakeShell({ label: "desktop-lyrics" });
    shell.handlers.set("plugin:window|is_fullscreen", () => true);
    shell.handlers.set("plugin:window|set_always_on_top", () => null);
    shell.handlers.set("plugin:window|get_all_windows", () => ["main", "desktop-lyrics"]);
    shell.handlers.set("plugin:webview|create_webview_window", () => null);
    const win = currentShellWindow();
    await expect(win.isFullscreen()).resolves.toBe(true);
    await win.setAlwaysOnTop(true);
    await expect(findShellWindow("desktop-lyrics-settings")).resolves.toBeNull();
    await expect(findShellWindow("main")).resolves.toMatchObject({ label: "main" });
    await createWebviewWindow({ label: "desktop-lyrics-settings", url: "index.html?view=desktop-lyrics-settings", width: 420 });
    expect(shell.calls.map((call) => [call.command, call.args])).toEqual([
      ["plugin:window|is_fullscreen", { label: "desktop-lyrics" }],
      ["plugin:window|set_always_on_top", { label: "desktop-lyrics", value: true }],
      ["plugin:window|get_all_windows", {}],
      ["plugin:window|get_all_windows", {}],
      [
        "plugin:webview|create_webview_window",
        { options: { label: "desktop-lyrics-settings", url: "index.html?view=desktop-lyrics-settings", width: 420 } },
      ],
    ]);
  });

  it("routes each delivered event to its own listener and stops after unlisten", async () => {
    shell = installFakeShell();
    let next = 10;
    shell.handlers.set("plugin:event|listen", () => next++);
    shell.handlers.set("plugin:event|unlisten", () => null);
    shell.handlers.set("plugin:event|emit_to", () => null);
    const first = vi.fn();
    const second = vi.fn();
    const unlistenFirst = await listenShellEvent("desktop-lyrics-close", first);
    await listenShellEvent("desktop-lyrics-close", second, "main");
    deliver("desktop-lyrics-close", 10, { a: 1 });
    deliver("desktop-lyrics-close", 11, null);
    deliver("desktop-lyrics-close", 99, null);
    expect(first).toHaveBeenCalledWith({ event: "desktop-lyrics-close", id: 10, payload: { a: 1 } });
    expect(second).toHaveBeenCalledTimes(1);
    unlistenFirst();
    unlistenFirst();
    deliver("desktop-lyrics-close", 10, null);
    expect(first).toHaveBeenCalledTimes(1);
    await emitShellEventTo("main", "desktop-lyrics-close", undefined);
    expect(shell.calls.map((call) => [call.command, call.args])).toEqual([
      ["plugin:event|listen", { event: "desktop-lyrics-close" }],
      ["plugin:event|listen", { event: "desktop-lyrics-close", target: "main" }],
      ["plugin:event|unlisten", { event: "desktop-lyrics-close", eventId: 10 }],
      ["plugin:event|emit_to", { target: "main", event: "desktop-lyrics-close", payload: null }],
    ]);
  });

  it("an event delivered before the listen call is answered still reaches its listener", async () => {
    shell = installFakeShell();
    shell.handlers.set("plugin:event|listen", () => {
      // The shell registers id 21 and an event is delivered at once, before the reply.
      deliver("desktop-lyrics-close", 21, "early");
      deliver("desktop-lyrics-close", 22, "someone else's");
      return 21;
    });
    const handler = vi.fn();
    await listenShellEvent("desktop-lyrics-close", handler);
    expect(handler.mock.calls.map(([event]) => event.payload)).toEqual(["early"]);
  });

  it("a close request reaches the page's handler", async () => {
    shell = installFakeShell();
    shell.handlers.set("plugin:event|listen", () => 3);
    const handler = vi.fn();
    await onCloseRequested(handler);
    deliver(CLOSE_REQUESTED_EVENT, 3, null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(shell.calls[0]).toEqual({ command: "plugin:event|listen", args: { event: CLOSE_REQUESTED_EVENT } });
  });
});
