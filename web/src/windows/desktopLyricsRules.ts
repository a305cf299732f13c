// The lyrics window's stored preferences and the arithmetic of what it shows and where
// it sits. The lyric size and place the settings page sets are shared/lyricDisplaySettings.ts.
import { findCurrentLyricIndex, type LyricLine } from "../lyrics/lrc";
import { readItem, writeItem } from "../native/storage";
import type { DesktopLyricsSnapshot } from "./desktopLyricsChannel";
import {
  DEFAULT_LYRIC_FONT_SIZE,
  DEFAULT_LYRIC_POSITION,
  FONT_SIZE_KEY,
  MAX_LYRIC_FONT_SIZE,
  MIN_LYRIC_FONT_SIZE,
  POSITION_KEY,
  type LyricPosition,
} from "../shared/lyricDisplaySettings";

export {
  DEFAULT_LYRIC_FONT_SIZE,
  DEFAULT_LYRIC_POSITION,
  FONT_SIZE_KEY,
  MAX_LYRIC_FONT_SIZE,
  MIN_LYRIC_FONT_SIZE,
  POSITION_KEY,
  type LyricPosition,
};

export const PREFS_KEY = "music.desktopLyrics.prefs";
export const LOCKED_KEY = "music.desktopLyrics.locked";
export const OFFSET_KEY_PREFIX = "music.desktopLyrics.offset.";

export type LyricAlign = "left" | "center" | "right";

export interface DesktopLyricsPrefs {
  align: LyricAlign;
  doneColor: string;
  pendingColor: string;
  panelColor: string;
}

export const DEFAULT_DESKTOP_LYRICS_PREFS: Readonly<DesktopLyricsPrefs> = Object.freeze({
  align: "center",
  doneColor: "#00BFFF",
  pendingColor: "rgba(255,255,255,0.7)",
  panelColor: "#abaeb5",
});

export const LYRIC_ALIGN_OPTIONS: ReadonlyArray<{ value: LyricAlign; label: string }> = [
  { value: "left", label: "左对齐" },
  { value: "center", label: "居中" },
  { value: "right", label: "右对齐" },
];

const FALLBACK_HEX = "#abaeb5";

/** Colours of older versions replaced by today's defaults; true when anything changed. */
export function migrateDesktopLyricsColors(prefs: DesktopLyricsPrefs): { prefs: DesktopLyricsPrefs; changed: boolean } {
  const next = { ...prefs };
  const done = prefs.doneColor.toLowerCase();
  if (done === "#ffff00" || done === "#ffffff") next.doneColor = DEFAULT_DESKTOP_LYRICS_PREFS.doneColor;
  if (prefs.pendingColor.toLowerCase() === "#00f0ff" || prefs.pendingColor === "rgba(255,255,255,0.45)") {
    next.pendingColor = DEFAULT_DESKTOP_LYRICS_PREFS.pendingColor;
  }
  if (prefs.panelColor.toLowerCase() === "#0f1218cc") next.panelColor = DEFAULT_DESKTOP_LYRICS_PREFS.panelColor;
  const changed = next.doneColor !== prefs.doneColor || next.pendingColor !== prefs.pendingColor || next.panelColor !== prefs.panelColor;
  return { prefs: next, changed };
}

function isAlign(value: unknown): value is LyricAlign {
  return value === "left" || value === "center" || value === "right";
}

export function readDesktopLyricsPrefs(): DesktopLyricsPrefs {
  return parseDesktopLyricsPrefs(readItem(PREFS_KEY));
}

/** A stored text of the prefs key as `readDesktopLyricsPrefs` reads it, migration and write-back included. */
export function parseDesktopLyricsPrefs(text: string | null): DesktopLyricsPrefs {
  if (text === null) return { ...DEFAULT_DESKTOP_LYRICS_PREFS };
  let stored: Record<string, unknown>;
  try {
    const parsed = JSON.parse(text) as unknown;
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return { ...DEFAULT_DESKTOP_LYRICS_PREFS };
    stored = parsed as Record<string, unknown>;
  } catch {
    return { ...DEFAULT_DESKTOP_LYRICS_PREFS };
  }
  const merged = { ...DEFAULT_DESKTOP_LYRICS_PREFS, ...stored } as Record<string, unknown>;
  for (const key of ["doneColor", "pendingColor", "panelColor"]) {
    if (typeof merged[key] !== "string") return { ...DEFAULT_DESKTOP_LYRICS_PREFS };
  }
  const prefs: DesktopLyricsPrefs = {
    align: isAlign(merged.align) ? merged.align : DEFAULT_DESKTOP_LYRICS_PREFS.align,
    doneColor: merged.doneColor as string,
    pendingColor: merged.pendingColor as string,
    panelColor: merged.panelColor as string,
  };
  const migrated = migrateDesktopLyricsColors(prefs);
  if (migrated.changed) writeDesktopLyricsPrefs(migrated.prefs);
  return migrated.prefs;
}

export function writeDesktopLyricsPrefs(prefs: DesktopLyricsPrefs): boolean {
  return writeItem(PREFS_KEY, JSON.stringify(prefs));
}

export function resetDesktopLyricsPrefs(): DesktopLyricsPrefs {
  const prefs = { ...DEFAULT_DESKTOP_LYRICS_PREFS };
  writeDesktopLyricsPrefs(prefs);
  return prefs;
}

function hex2(value: number): string {
  return Math.max(0, Math.min(255, Math.round(value)))
    .toString(16)
    .padStart(2, "0");
}

const RGB = /^rgba?\(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)/i;

/** A colour as #rrggbb for a colour input; transparency is dropped. */
export function toHexColor(color: string): string {
  if (typeof color !== "string") return FALLBACK_HEX;
  if (color.startsWith("#")) return color.slice(0, 7);
  const match = RGB.exec(color);
  if (!match) return FALLBACK_HEX;
  return `#${hex2(Number(match[1]))}${hex2(Number(match[2]))}${hex2(Number(match[3]))}`;
}

/**
 * A poller's reader of one stored key: each call reads the stored text and parses it again only
 * when that text changed since the last call, otherwise it gives the very value it gave then.
 * The lyrics window reads four keys every 120 ms while most of them never change, and a reader
 * that gives the same value lets it skip the comparison and the render as well.
 */
export function storedTextReader<T>(key: string, parse: (text: string | null) => T): () => T {
  let last: { text: string | null; value: T } | null = null;
  return () => {
    const text = readItem(key);
    if (last && last.text === text) return last.value;
    last = { text, value: parse(text) };
    return last.value;
  };
}

/** A font-size text as pixels: 28 when absent or no number, else rounded into 16..48. */
export function parseLyricFontSize(text: string | null): number {
  const value = Number(text === null || text === "" ? String(DEFAULT_LYRIC_FONT_SIZE) : text);
  if (!Number.isFinite(value)) return DEFAULT_LYRIC_FONT_SIZE;
  return Math.min(MAX_LYRIC_FONT_SIZE, Math.max(MIN_LYRIC_FONT_SIZE, Math.round(value)));
}

export function readLyricFontSize(): number {
  return parseLyricFontSize(readItem(FONT_SIZE_KEY));
}

export function parseLyricPosition(text: string | null): LyricPosition {
  return text === "top" || text === "center" || text === "bottom" ? text : DEFAULT_LYRIC_POSITION;
}

export function readLyricPosition(): LyricPosition {
  return parseLyricPosition(readItem(POSITION_KEY));
}

export function readLyricOffset(songKey: string): number {
  if (!songKey) return 0;
  const text = readItem(OFFSET_KEY_PREFIX + songKey);
  if (text === null || text.trim() === "") return 0;
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
}

export function writeLyricOffset(songKey: string, offset: number): void {
  if (songKey) writeItem(OFFSET_KEY_PREFIX + songKey, String(offset));
}

/** The offset after one press of "earlier" (+0.5) or "later" (-0.5), kept to tenths. */
export function stepLyricOffset(offset: number, step: 0.5 | -0.5): number {
  return Math.round((offset + step) * 10) / 10;
}

export function formatLyricOffset(offset: number): string {
  return `${offset >= 0 ? "+" : ""}${offset.toFixed(1)}s`;
}

export function readLyricsLocked(): boolean {
  return readItem(LOCKED_KEY) === "true";
}

export function writeLyricsLocked(locked: boolean): void {
  writeItem(LOCKED_KEY, locked ? "true" : "false");
}

/** How far the line at `index` has been sung at `t`, in percent. */
export function lyricLineProgress(lines: readonly LyricLine[], index: number, t: number): number {
  const line = lines[index];
  const start = line ? line.time : t;
  const nextTime = lines[index + 1]?.time;
  const end = nextTime && nextTime > start ? nextTime : start + 5;
  const value = ((t - start) / (end - start)) * 100;
  if (!Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

/** What the lyrics window shows of a snapshot: the line's text and how far it is sung. */
export function shownLyric(
  lines: readonly LyricLine[],
  snapshot: { currentTime: number; title: string },
  offset: number,
): { text: string; fill: number } {
  const t = Math.max(0, snapshot.currentTime + offset);
  const index = findCurrentLyricIndex(lines, t);
  const current = index >= 0 ? lines[index] : undefined;
  if (!current) return { text: snapshot.title || "暂无播放内容", fill: 0 };
  return { text: current.text, fill: lyricLineProgress(lines, index, t) };
}

/** The fields of a snapshot the lyrics window shows (all but the time it was written). */
export type ShownSnapshot = Omit<DesktopLyricsSnapshot, "updatedAt">;

/**
 * Whether `next` shows what `current` shows: the same song, state and texts, and a position
 * that gives the same line and fill. The main window publishes its position about four times
 * a second; between lines and without lyrics that changes nothing on screen.
 */
export function sameShownLyric(current: ShownSnapshot, next: ShownSnapshot, lines: readonly LyricLine[], offset: number): boolean {
  if (
    current.open !== next.open ||
    current.playing !== next.playing ||
    current.songKey !== next.songKey ||
    current.title !== next.title ||
    current.artist !== next.artist ||
    current.lyricText !== next.lyricText
  ) {
    return false;
  }
  if (current.currentTime === next.currentTime) return true;
  const a = shownLyric(lines, current, offset);
  const b = shownLyric(lines, next, offset);
  return a.text === b.text && a.fill === b.fill;
}

export function sameLyricsPrefs(a: DesktopLyricsPrefs, b: DesktopLyricsPrefs): boolean {
  return a.align === b.align && a.doneColor === b.doneColor && a.pendingColor === b.pendingColor && a.panelColor === b.panelColor;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Rounds to the nearest whole number, halves upward. */
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

/** Where a window of `size` (physical pixels) docks on a monitor's work area. */
export function dockTarget(
  position: LyricPosition,
  workArea: Rect,
  size: { width: number; height: number },
  scaleFactor: number,
): { x: number; y: number } {
  const margin = roundHalfUp(32 * scaleFactor);
  const x = workArea.x + Math.max(0, roundHalfUp((workArea.width - size.width) / 2));
  let y: number;
  if (position === "top") y = workArea.y + margin;
  else if (position === "center") y = workArea.y + Math.max(0, roundHalfUp((workArea.height - size.height) / 2));
  else y = workArea.y + Math.max(0, workArea.height - size.height - margin);
  return { x, y };
}

function within(point: { x: number; y: number }, rect: Rect, grow = 0): boolean {
  return (
    point.x >= rect.x - grow && point.x <= rect.x + rect.width + grow && point.y >= rect.y - grow && point.y <= rect.y + rect.height + grow
  );
}

/** The margin around the shown line inside which the window takes the pointer. */
export const LINE_HOVER_MARGIN = 8;

/**
 * Whether the window should take the pointer, from where the cursor is in its logical
 * pixels. Ignoring, only the line (grown by 8 px) wakes it; interactive, the line or the
 * toolbar keeps it so as long as the cursor is inside the window.
 */
export function nextInteractive(
  interactive: boolean,
  cursor: { x: number; y: number },
  view: { width: number; height: number },
  line: Rect | null,
  toolbar: Rect | null,
): boolean {
  const nearLine = !!line && within(cursor, line, LINE_HOVER_MARGIN);
  if (!interactive) return nearLine;
  const inside = within(cursor, { x: 0, y: 0, width: view.width, height: view.height });
  const onToolbar = !!toolbar && within(cursor, toolbar);
  return inside && (nearLine || onToolbar);
}

export const SETTINGS_AWAY_CLOSE_MS = 650;

/**
 * One step of the settings window's auto-close while the lyrics window is interactive:
 * the new "away since" moment and whether to close the settings window now.
 */
export function settingsAwayStep(
  settingsOpen: boolean,
  cursorOverSettings: boolean,
  awaySince: number | null,
  now: number,
): { awaySince: number | null; close: boolean } {
  if (!settingsOpen || cursorOverSettings) return { awaySince: null, close: false };
  if (awaySince === null) return { awaySince: now, close: false };
  if (now - awaySince > SETTINGS_AWAY_CLOSE_MS) return { awaySince: null, close: true };
  return { awaySince, close: false };
}

export function pointInRect(point: { x: number; y: number }, rect: Rect): boolean {
  return within(point, rect);
}

/** Where the settings window opens, in logical pixels; null to centre it. */
export function settingsWindowPlace(cursor: { x: number; y: number } | null, scaleFactor: number): { x: number; y: number } | null {
  if (!cursor) return null;
  const scale = scaleFactor > 0 ? scaleFactor : 1;
  return { x: Math.max(0, cursor.x / scale - 115), y: Math.max(0, cursor.y / scale + 16) };
}
