import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WebviewWindowOptions } from "../native";
import { installFakeShell } from "../native/testing";
import { usePlayerStore } from "../player/store/playerStore";
import { cloudSong } from "../player/store/testing";
import { DesktopLyricsBridge } from "./DesktopLyricsBridge";
import { postDesktopLyricsCommand, readDesktopLyricsSnapshot } from "./desktopLyricsChannel";

type Shell = ReturnType<typeof installFakeShell>;
let shell: Shell | null = null;

/** A fake shell with windows that open and close, and events the test can deliver. */
function shellWithWindows(open: string[] = ["main"]) {
  const fake = installFakeShell();
  shell = fake;
  const windows = new Set(open);
  const listeners = new Map<number, string>();
  let nextId = 1;
  const snapshotsAtCreate: Array<ReturnType<typeof readDesktopLyricsSnapshot>> = [];
  fake.handlers.set("plugin:window|get_all_windows", () => [...windows]);
  fake.handlers.set("plugin:webview|create_webview_window", (args) => {
    const label = String((args.options as { label: string }).label);
    snapshotsAtCreate.push(readDesktopLyricsSnapshot());
    if (windows.has(label)) throw `a window with the label ${label} already exists`;
    windows.add(label);
    return null;
  });
  for (const name of ["close", "destroy"]) {
    fake.handlers.set(`plugin:window|${name}`, (args) => {
      windows.delete(String(args.label));
      return null;
    });
  }
  for (const name of ["show", "set_always_on_top", "unminimize", "set_focus"]) fake.handlers.set(`plugin:window|${name}`, () => null);
  fake.handlers.set("plugin:event|listen", (args) => {
    const id = nextId++;
    listeners.set(id, String(args.event));
    return id;
  });
  fake.handlers.set("plugin:event|unlisten", () => null);
  const emit = (event: string) => {
    for (const [id, name] of listeners) {
      if (name === event) window.dispatchEvent(new CustomEvent("orvale-shell-event", { detail: { event, id, payload: null } }));
    }
  };
  const windowCalls = () =>
    fake.calls
      .filter((call) => /^plugin:(window\|(close|destroy|show|set_always_on_top)|webview\|create_webview_window)$/.test(call.command))
      .map((call) => `${call.command.split("|")[1]} ${String(call.args.label ?? (call.args.options as { label?: string })?.label)}`);
  return { fake, windows, emit, snapshotsAtCreate, windowCalls, listening: () => [...listeners.values()] };
}

beforeEach(() => {
  localStorage.clear();
  usePlayerStore.setState({ ...usePlayerStore.getInitialState(), desktopLyricsOpen: false });
});

afterEach(() => {
  shell?.remove();
  shell = null;
});

function playQueue() {
  act(() => {
    usePlayerStore.getState().setQueueAndPlay([cloudSong(1, { lyricText: "[00:01]一" }), cloudSong(2), cloudSong(3)], 0);
  });
}

describe("DesktopLyricsBridge outside the shell", () => {
  it("publishes the player on every change", async () => {
    render(<DesktopLyricsBridge />);
    expect(readDesktopLyricsSnapshot()).toMatchObject({ open: false, songKey: "" });
    playQueue();
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    act(() => usePlayerStore.getState().setCurrentTime(42));
    expect(readDesktopLyricsSnapshot()).toMatchObject({
      open: true,
      playing: true,
      currentTime: 42,
      songKey: "cloud:1",
      title: "歌曲1",
      lyricText: "[00:01]一",
    });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("writes the shared key only when the lyrics window would show something new", () => {
    render(<DesktopLyricsBridge />);
    const writes = () => snapshotWrites.length;
    const snapshotWrites: string[] = [];
    const setItem = Storage.prototype.setItem;
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key: string, value: string) {
      if (key === "music.desktopLyrics.snapshot") snapshotWrites.push(value);
      setItem.call(this, key, value);
    });
    try {
      // Off: a playing song's position reaches nobody.
      playQueue();
      const whileOff = writes();
      act(() => usePlayerStore.getState().setCurrentTime(3));
      act(() => usePlayerStore.getState().setCurrentTime(3.25));
      expect(writes()).toBe(whileOff);
      // On: everything at once, then each position of a lyric with lines.
      act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
      expect(readDesktopLyricsSnapshot()).toMatchObject({ open: true, currentTime: 3.25, songKey: "cloud:1", lyricText: "[00:01]一" });
      const onWrites = writes();
      act(() => usePlayerStore.getState().setCurrentTime(3.5));
      expect(writes()).toBe(onWrites + 1);
      // A song without lyrics: its start is written, its positions are not.
      act(() => usePlayerStore.getState().playNext());
      expect(readDesktopLyricsSnapshot()).toMatchObject({ songKey: "cloud:2", lyricText: "" });
      const songWrites = writes();
      act(() => usePlayerStore.getState().setCurrentTime(1));
      act(() => usePlayerStore.getState().setCurrentTime(1.25));
      expect(writes()).toBe(songWrites);
      act(() => usePlayerStore.getState().togglePlaying());
      expect(readDesktopLyricsSnapshot()).toMatchObject({ playing: false, currentTime: 1.25 });
    } finally {
      spy.mockRestore();
    }
  });

  it.each([
    ["next", 1],
    ["prev", 2],
  ] as const)("carries out %s once, however often the same command is read", async (command, index) => {
    render(<DesktopLyricsBridge />);
    playQueue();
    postDesktopLyricsCommand(command, Date.now() + 1);
    postDesktopLyricsCommand(command, Date.now() + 2);
    await waitFor(() => expect(usePlayerStore.getState().currentIndex).toBe(index));
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(usePlayerStore.getState().currentIndex).toBe(index);
  });

  it("toggle-play and close act on the player", async () => {
    render(<DesktopLyricsBridge />);
    playQueue();
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    postDesktopLyricsCommand("toggle-play", Date.now() + 5);
    await waitFor(() => expect(usePlayerStore.getState().playing).toBe(false));
    postDesktopLyricsCommand("close", Date.now() + 10);
    await waitFor(() => expect(usePlayerStore.getState().desktopLyricsOpen).toBe(false));
  });

  it("a command left by an earlier run is not carried out", async () => {
    postDesktopLyricsCommand("close", 1000);
    playQueue();
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    render(<DesktopLyricsBridge />);
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(usePlayerStore.getState().desktopLyricsOpen).toBe(true);
  });
});

describe("DesktopLyricsBridge inside the shell", () => {
  it("switching on writes the snapshot first, then creates the lyrics window with its options", async () => {
    const s = shellWithWindows();
    playQueue();
    render(<DesktopLyricsBridge />);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    await waitFor(() => expect(s.windows.has("desktop-lyrics")).toBe(true));
    expect(s.snapshotsAtCreate[0]).toMatchObject({ open: true, songKey: "cloud:1" });
    const create = s.fake.calls.find((call) => call.command === "plugin:webview|create_webview_window");
    const options = create?.args.options as WebviewWindowOptions;
    // The window loads this page's lyric view, under the title the user sees for it.
    expect(new URLSearchParams(new URL(options.url, "http://app.invalid/").search).get("view")).toBe("desktop-lyrics");
    expect(options.title).toBe("桌面歌词");
    // A bar floating over the user's other windows: no frame, see-through, on top, out of the
    // taskbar, and it leaves the focus where the user is working.
    expect(options).toMatchObject({
      decorations: false,
      transparent: true,
      shadow: false,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
    });
    // A wide low strip in the middle of the screen that the user may resize, never below its least readable size.
    expect(options).toMatchObject({ center: true, resizable: true });
    const { width = 0, height = 0, minWidth = Infinity, minHeight = Infinity } = options;
    expect(width).toBeGreaterThan(3 * height);
    expect(minWidth).toBeGreaterThan(0);
    expect(minHeight).toBeGreaterThan(0);
    expect(minWidth).toBeLessThanOrEqual(width);
    expect(minHeight).toBeLessThanOrEqual(height);
  });

  it("switching on while the window exists shows it and puts it on top, with no error", async () => {
    const s = shellWithWindows(["main", "desktop-lyrics"]);
    render(<DesktopLyricsBridge />);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    await waitFor(() => expect(s.windowCalls()).toContain("set_always_on_top desktop-lyrics"));
    expect(s.windowCalls()).toContain("show desktop-lyrics");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(usePlayerStore.getState().desktopLyricsOpen).toBe(true);
  });

  it("a failed creation shows the error and switches off", async () => {
    const s = shellWithWindows();
    s.fake.handlers.set("plugin:webview|create_webview_window", () => {
      throw "no display";
    });
    render(<DesktopLyricsBridge />);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    expect(await screen.findByRole("alert")).toHaveTextContent("桌面歌词打开失败：no display");
    expect(usePlayerStore.getState().desktopLyricsOpen).toBe(false);
  });

  it("switching off closes the settings window, then the lyrics window", async () => {
    const s = shellWithWindows(["main", "desktop-lyrics", "desktop-lyrics-settings"]);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    render(<DesktopLyricsBridge />);
    await waitFor(() => expect(s.windowCalls()).toContain("set_always_on_top desktop-lyrics"));
    act(() => usePlayerStore.getState().toggleDesktopLyrics(false));
    await waitFor(() => expect(s.windows.has("desktop-lyrics")).toBe(false));
    expect(s.windowCalls().filter((call) => call.startsWith("close"))).toEqual(["close desktop-lyrics-settings", "close desktop-lyrics"]);
  });

  /** The first call of a command waits until the test lets it go; later ones answer at once. */
  function holdFirst(s: ReturnType<typeof shellWithWindows>, command: string) {
    const handler = s.fake.handlers.get(command)!;
    let release = () => {};
    let reached = () => {};
    const released = new Promise<void>((done) => (release = done));
    const reachedCall = new Promise<void>((done) => (reached = done));
    let held = false;
    s.fake.handlers.set(command, (args) => {
      if (held) return handler(args);
      held = true;
      reached();
      return released.then(() => handler(args));
    });
    return { reached: reachedCall, release };
  }

  /**
   * The fake shell answers through promise callbacks alone: once a task has run, every answer
   * given so far has been handled, and every run that was not waiting for a held call has ended.
   */
  const drained = () => act(() => new Promise<void>((done) => setTimeout(done, 0)));

  it.each([
    ["look-up of the window", "plugin:window|get_all_windows"],
    ["close of the window", "plugin:window|close"],
  ])("a quick on, off, on ends with the window open when the off run's %s answers last", async (_step, command) => {
    const s = shellWithWindows();
    render(<DesktopLyricsBridge />);
    await drained();
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    await drained();
    expect(s.windows.has("desktop-lyrics")).toBe(true);

    const hold = holdFirst(s, command);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(false));
    await hold.reached;
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    await drained();
    hold.release();
    await drained();

    expect(usePlayerStore.getState().desktopLyricsOpen).toBe(true);
    expect(s.windows.has("desktop-lyrics")).toBe(true);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("switching on right after the start ends with the window open", async () => {
    // The start's own run (switched off) is still looking for windows to close.
    const s = shellWithWindows();
    render(<DesktopLyricsBridge />);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    await drained();
    expect(s.windows.has("desktop-lyrics")).toBe(true);
  });

  it("the lyrics window's close event switches off", async () => {
    const s = shellWithWindows();
    render(<DesktopLyricsBridge />);
    act(() => usePlayerStore.getState().toggleDesktopLyrics(true));
    await waitFor(() => expect(s.listening()).toContain("desktop-lyrics-close"));
    act(() => s.emit("desktop-lyrics-close"));
    expect(usePlayerStore.getState().desktopLyricsOpen).toBe(false);
  });

  it("the main window's system close closes the settings window, the lyrics window, then the main window", async () => {
    const s = shellWithWindows(["main", "desktop-lyrics", "desktop-lyrics-settings"]);
    render(<DesktopLyricsBridge />);
    await waitFor(() => expect(s.listening()).toContain("shell://close-requested"));
    act(() => s.emit("shell://close-requested"));
    await waitFor(() => expect(s.windows.size).toBe(0));
    expect(s.windowCalls().filter((call) => /^(close|destroy)/.test(call))).toEqual([
      "close desktop-lyrics-settings",
      "close desktop-lyrics",
      "destroy main",
    ]);
  });
});
