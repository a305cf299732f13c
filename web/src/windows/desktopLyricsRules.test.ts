import { beforeEach, describe, expect, it } from "vitest";
import { parseLrc } from "../lyrics/lrc";
import {
  DEFAULT_DESKTOP_LYRICS_PREFS,
  FONT_SIZE_KEY,
  OFFSET_KEY_PREFIX,
  POSITION_KEY,
  PREFS_KEY,
  dockTarget,
  formatLyricOffset,
  lyricLineProgress,
  nextInteractive,
  parseDesktopLyricsPrefs,
  readDesktopLyricsPrefs,
  readLyricFontSize,
  readLyricOffset,
  readLyricPosition,
  resetDesktopLyricsPrefs,
  sameShownLyric,
  settingsAwayStep,
  settingsWindowPlace,
  stepLyricOffset,
  storedTextReader,
  toHexColor,
} from "./desktopLyricsRules";

beforeEach(() => localStorage.clear());

describe("prefs", () => {
  it("absent reads as the defaults, not written", () => {
    expect(readDesktopLyricsPrefs()).toEqual(DEFAULT_DESKTOP_LYRICS_PREFS);
    expect(localStorage.getItem(PREFS_KEY)).toBeNull();
  });

  it.each([
    ["done #FFFF00", { doneColor: "#FFFF00" }, { doneColor: "#00BFFF" }],
    ["done #ffffff", { doneColor: "#ffffff" }, { doneColor: "#00BFFF" }],
    ["pending #00F0FF", { pendingColor: "#00F0FF" }, { pendingColor: "rgba(255,255,255,0.7)" }],
    ["pending old translucent white", { pendingColor: "rgba(255,255,255,0.45)" }, { pendingColor: "rgba(255,255,255,0.7)" }],
    ["panel #0F1218CC", { panelColor: "#0F1218CC" }, { panelColor: "#abaeb5" }],
  ])("migrates %s and writes it back", (_name, stored, expected) => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ align: "left", ...stored }));
    const prefs = readDesktopLyricsPrefs();
    expect(prefs).toEqual({ ...DEFAULT_DESKTOP_LYRICS_PREFS, align: "left", ...expected });
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!)).toEqual(prefs);
  });

  it("the old translucent white only migrates when written exactly so", () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ pendingColor: "RGBA(255,255,255,0.45)" }));
    expect(readDesktopLyricsPrefs().pendingColor).toBe("RGBA(255,255,255,0.45)");
  });

  it("prefs needing no migration are not written again", () => {
    const stored = JSON.stringify({ doneColor: "#123456" });
    localStorage.setItem(PREFS_KEY, stored);
    expect(readDesktopLyricsPrefs()).toEqual({ ...DEFAULT_DESKTOP_LYRICS_PREFS, doneColor: "#123456" });
    expect(localStorage.getItem(PREFS_KEY)).toBe(stored);
  });

  it.each([
    ["not JSON", "{"],
    ["a colour that is not a text", JSON.stringify({ doneColor: 5 })],
  ])("%s gives the defaults, not written back", (_name, stored) => {
    localStorage.setItem(PREFS_KEY, stored);
    expect(readDesktopLyricsPrefs()).toEqual(DEFAULT_DESKTOP_LYRICS_PREFS);
    expect(localStorage.getItem(PREFS_KEY)).toBe(stored);
  });

  it("reset writes the defaults", () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ doneColor: "#111111" }));
    expect(resetDesktopLyricsPrefs()).toEqual(DEFAULT_DESKTOP_LYRICS_PREFS);
    expect(readDesktopLyricsPrefs()).toEqual(DEFAULT_DESKTOP_LYRICS_PREFS);
  });
});

describe("storedTextReader", () => {
  it("parses a key again only when its stored text changed, and gives the same value until then", () => {
    const parsed: Array<string | null> = [];
    const read = storedTextReader("k", (text) => {
      parsed.push(text);
      return { text };
    });
    const absent = read();
    expect(read()).toBe(absent);
    localStorage.setItem("k", "a");
    const a = read();
    expect(a).toEqual({ text: "a" });
    expect(read()).toBe(a);
    localStorage.setItem("k", "b");
    expect(read()).toEqual({ text: "b" });
    localStorage.removeItem("k");
    expect(read()).toEqual({ text: null });
    expect(parsed).toEqual([null, "a", "b", null]);
  });

  it("prefs migrated and written back by a read are read once more, then kept", () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ doneColor: "#ffff00" }));
    const read = storedTextReader(PREFS_KEY, parseDesktopLyricsPrefs);
    const first = read();
    expect(first.doneColor).toBe("#00BFFF");
    const second = read();
    expect(second).toEqual(first);
    expect(read()).toBe(second);
  });
});

describe("toHexColor", () => {
  it.each([
    ["rgba(255,255,255,0.7)", "#ffffff"],
    ["#00BFFF80", "#00BFFF"],
    ["#abc", "#abc"],
    ["RGB(1, 2, 255)", "#0102ff"],
    ["rgba(16,32,48,0.5)", "#102030"],
    ["hsl(0, 100%, 50%)", "#abaeb5"],
    ["red", "#abaeb5"],
    ["", "#abaeb5"],
  ])("%s → %s", (color, hex) => {
    expect(toHexColor(color)).toBe(hex);
  });
});

describe("font size, position, offset", () => {
  it.each([
    [null, 28],
    ["", 28],
    ["100", 48],
    ["10", 16],
    ["abc", 28],
    ["30.6", 31],
  ])("font size %s → %s", (stored, size) => {
    if (stored !== null) localStorage.setItem(FONT_SIZE_KEY, stored);
    expect(readLyricFontSize()).toBe(size);
  });

  it.each([
    ["top", "top"],
    ["center", "center"],
    ["bottom", "bottom"],
    ["left", "bottom"],
    [null, "bottom"],
  ])("position %s → %s", (stored, position) => {
    if (stored !== null) localStorage.setItem(POSITION_KEY, stored);
    expect(readLyricPosition()).toBe(position);
  });

  it("offsets are per song; an empty key or unreadable value is 0", () => {
    localStorage.setItem(`${OFFSET_KEY_PREFIX}cloud:1`, "1");
    localStorage.setItem(`${OFFSET_KEY_PREFIX}cloud:2`, "x");
    expect(readLyricOffset("cloud:1")).toBe(1);
    expect(readLyricOffset("cloud:2")).toBe(0);
    expect(readLyricOffset("cloud:3")).toBe(0);
    expect(readLyricOffset("")).toBe(0);
  });

  it.each([
    [0, 0.5, 0.5],
    [0.1, 0.5, 0.6],
    [0.2, -0.5, -0.3],
    [-1, -0.5, -1.5],
  ] as const)("offset %s stepped by %s → %s", (offset, step, result) => {
    expect(stepLyricOffset(offset, step)).toBe(result);
  });

  it.each([
    [0, "+0.0s"],
    [0.5, "+0.5s"],
    [-1, "-1.0s"],
    [2.25, "+2.3s"],
  ])("formats %s as %s", (offset, text) => {
    expect(formatLyricOffset(offset)).toBe(text);
  });
});

describe("lyricLineProgress", () => {
  const lines = parseLrc("[00:10.00]一\n[00:14.00]二");
  const last = parseLrc("[00:10.00]最后");
  it.each([
    ["half way to the next line", lines, 0, 12, 50],
    ["before the line", lines, 0, 9, 0],
    ["past the next line's start", lines, 0, 20, 100],
    ["a last line fills over 5 s", last, 0, 12.5, 50],
    ["a missing line", lines, 5, 3, 0],
  ])("%s", (_name, list, index, t, percent) => {
    expect(lyricLineProgress(list, index, t)).toBe(percent);
  });

  it("a next line at the same time fills over 5 s", () => {
    const same = parseLrc("[00:10.00]a\n[00:10.00]b");
    expect(lyricLineProgress(same, 0, 11)).toBe(20);
  });
});

describe("sameShownLyric", () => {
  const lines = parseLrc("[00:10.00]一\n[00:14.00]二");
  const base = {
    open: true,
    playing: true,
    currentTime: 11,
    songKey: "cloud:1",
    title: "港口灯火",
    artist: "歌手",
    lyricText: "[00:10.00]一\n[00:14.00]二",
  };
  const bare = { ...base, lyricText: "" };
  it.each([
    { name: "the same snapshot", current: base, next: { ...base }, list: lines, offset: 0, same: true },
    {
      name: "a later time in the same line moves the fill",
      current: base,
      next: { ...base, currentTime: 12 },
      list: lines,
      offset: 0,
      same: false,
    },
    {
      name: "a time before the first line shows the title either way",
      current: { ...base, currentTime: 2 },
      next: { ...base, currentTime: 5 },
      list: lines,
      offset: 0,
      same: true,
    },
    {
      name: "an offset that brings the line in",
      current: { ...base, currentTime: 8 },
      next: { ...base, currentTime: 9 },
      list: lines,
      offset: 2,
      same: false,
    },
    {
      name: "without lyrics a new time changes nothing",
      current: bare,
      next: { ...bare, currentTime: 40 },
      list: [],
      offset: 0,
      same: true,
    },
    { name: "paused", current: base, next: { ...base, playing: false }, list: lines, offset: 0, same: false },
    { name: "closed", current: base, next: { ...base, open: false }, list: lines, offset: 0, same: false },
    {
      name: "another song with the same lyrics",
      current: base,
      next: { ...base, songKey: "cloud:2" },
      list: lines,
      offset: 0,
      same: false,
    },
    { name: "another title", current: bare, next: { ...bare, title: "夜航船" }, list: [], offset: 0, same: false },
    { name: "another artist", current: base, next: { ...base, artist: "别人" }, list: lines, offset: 0, same: false },
    { name: "other lyrics", current: base, next: { ...base, lyricText: "[00:10.00]三" }, list: lines, offset: 0, same: false },
  ])("$name", ({ current, next, list, offset, same }) => {
    expect(sameShownLyric(current, next, list, offset)).toBe(same);
  });
});

describe("docking", () => {
  const work = { x: 0, y: 0, width: 1920, height: 1040 };
  it.each([
    ["top", 390, 48],
    ["bottom", 390, 815],
    ["center", 390, 432],
  ] as const)("%s on a 1920 × 1040 work area at scale 1.5", (position, x, y) => {
    expect(dockTarget(position, work, { width: 1140, height: 177 }, 1.5)).toEqual({ x, y });
  });

  it("follows the work area's origin and never goes before it", () => {
    expect(dockTarget("bottom", { x: 100, y: 30, width: 500, height: 100 }, { width: 760, height: 118 }, 1)).toEqual({ x: 100, y: 30 });
  });

  it("rounds halves upward", () => {
    expect(dockTarget("center", { x: 0, y: 0, width: 101, height: 101 }, { width: 100, height: 100 }, 1)).toEqual({ x: 1, y: 1 });
  });
});

describe("click-through", () => {
  const view = { width: 760, height: 118 };
  const line = { x: 100, y: 50, width: 400, height: 32 };
  const toolbar = { x: 250, y: 12, width: 260, height: 28 };
  it.each([
    ["ignoring, far from the line", false, { x: 50, y: 100 }, false],
    ["ignoring, within 8 px of the line", false, { x: 95, y: 45 }, true],
    ["ignoring, over the hidden toolbar", false, { x: 300, y: 20 }, false],
    ["interactive, on the line", true, { x: 200, y: 60 }, true],
    ["interactive, moved onto the toolbar", true, { x: 300, y: 20 }, true],
    ["interactive, elsewhere in the window", true, { x: 20, y: 20 }, false],
    ["interactive, outside the window", true, { x: -5, y: 60 }, false],
  ])("%s", (_name, interactive, cursor, result) => {
    expect(nextInteractive(interactive, cursor, view, line, toolbar)).toBe(result);
  });

  it("settings close after the pointer stays away more than 650 ms", () => {
    let state = settingsAwayStep(true, false, null, 1000);
    expect(state).toEqual({ awaySince: 1000, close: false });
    state = settingsAwayStep(true, false, state.awaySince, 1650);
    expect(state.close).toBe(false);
    expect(settingsAwayStep(true, true, state.awaySince, 1700)).toEqual({ awaySince: null, close: false });
    expect(settingsAwayStep(true, false, 1000, 1651)).toEqual({ awaySince: null, close: true });
    expect(settingsAwayStep(false, false, 1000, 5000)).toEqual({ awaySince: null, close: false });
  });

  it.each([
    [{ x: 300, y: 600 }, 1.5, { x: 85, y: 416 }],
    [{ x: 50, y: 10 }, 1, { x: 0, y: 26 }],
    [null, 1, null],
  ])("settings window placed for cursor %j at scale %s", (cursor, scale, place) => {
    expect(settingsWindowPlace(cursor, scale)).toEqual(place);
  });
});
