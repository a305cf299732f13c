// The channel between the main window and the lyrics windows: two local-storage keys,
// each written by one side only and polled by the other.
import { singerDisplayName } from "../shared/playerHelpers";
import { readItem, writeItem } from "../native/storage";

export const SNAPSHOT_KEY = "music.desktopLyrics.snapshot";
export const COMMAND_KEY = "music.desktopLyrics.command";
/** How often each side reads the other's key. */
export const CHANNEL_POLL_MS = 120;

export const MAIN_WINDOW_LABEL = "main";
export const LYRICS_WINDOW_LABEL = "desktop-lyrics";
export const LYRICS_SETTINGS_WINDOW_LABEL = "desktop-lyrics-settings";
/** Sent by the lyrics window to "main" when the user closes it there. */
export const LYRICS_CLOSE_EVENT = "desktop-lyrics-close";

export interface DesktopLyricsSnapshot {
  open: boolean;
  playing: boolean;
  currentTime: number;
  songKey: string;
  title: string;
  artist: string;
  lyricText: string;
  updatedAt: number;
}

export type DesktopLyricsCommandName = "main" | "prev" | "toggle-play" | "next" | "close";

export interface DesktopLyricsCommand {
  id: number;
  command: string;
}

/** The fields of a song the channel reads. */
export interface SnapshotSong {
  id?: number | string | null;
  sourceType?: string | null;
  localPath?: string | null;
  title?: string | null;
  singerName?: string | null;
  lyricText?: string | null;
}

export const DEFAULT_SNAPSHOT: Readonly<DesktopLyricsSnapshot> = Object.freeze({
  open: false,
  playing: false,
  currentTime: 0,
  songKey: "",
  title: "",
  artist: "",
  lyricText: "",
  updatedAt: 0,
});

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

/** The identity of a song across windows: source, ":", then its id, path or title. */
export function desktopLyricsSongKey(song: SnapshotSong | null | undefined): string {
  if (!song) return "";
  const source = song.sourceType || "song";
  const identity = present(song.id) ? song.id : present(song.localPath) ? song.localPath : song.title;
  return `${source}:${present(identity) ? String(identity) : ""}`;
}

export function buildDesktopLyricsSnapshot(
  input: { open: boolean; playing: boolean; currentTime: number; song: SnapshotSong | null | undefined },
  now: number = Date.now(),
): DesktopLyricsSnapshot {
  const { song } = input;
  return {
    open: input.open,
    playing: input.playing,
    currentTime: Number.isFinite(input.currentTime) ? input.currentTime : 0,
    songKey: desktopLyricsSongKey(song),
    title: song?.title ? String(song.title) : "",
    artist: song ? singerDisplayName(song) : "",
    lyricText: song?.lyricText ? String(song.lyricText) : "",
    updatedAt: now,
  };
}

/** The stored snapshot laid over the defaults; anything unreadable gives the defaults. */
export function readDesktopLyricsSnapshot(): DesktopLyricsSnapshot {
  return parseDesktopLyricsSnapshot(readItem(SNAPSHOT_KEY));
}

/** A stored text of the snapshot key laid over the defaults (see `readDesktopLyricsSnapshot`). */
export function parseDesktopLyricsSnapshot(text: string | null): DesktopLyricsSnapshot {
  if (!text) return { ...DEFAULT_SNAPSHOT };
  try {
    const stored = JSON.parse(text) as unknown;
    if (!stored || typeof stored !== "object" || Array.isArray(stored)) return { ...DEFAULT_SNAPSHOT };
    const merged = { ...DEFAULT_SNAPSHOT } as DesktopLyricsSnapshot;
    const record = stored as Record<string, unknown>;
    for (const key of Object.keys(DEFAULT_SNAPSHOT) as Array<keyof DesktopLyricsSnapshot>) {
      // A field of the wrong kind is as good as absent.
      if (present(record[key]) && typeof record[key] === typeof DEFAULT_SNAPSHOT[key]) {
        (merged as unknown as Record<string, unknown>)[key] = record[key];
      }
    }
    return merged;
  } catch {
    return { ...DEFAULT_SNAPSHOT };
  }
}

/**
 * Whether a snapshot must be written after `last` (null: nothing written yet) for the lyrics
 * window to show what it should. Closed, it shows nothing: only the change of `open` itself
 * counts (the window closes on it, and a window opened later reads everything at once). Open,
 * every shown field counts, and the position counts only for lyrics with lines (`hasLines`):
 * without them the window shows the title, and a position that moves four times a second
 * changes nothing there. The write time is not shown.
 */
export function snapshotNeedsWrite(last: DesktopLyricsSnapshot | null, next: DesktopLyricsSnapshot, hasLines: boolean): boolean {
  if (!last || last.open !== next.open) return true;
  if (!next.open) return false;
  if (
    last.playing !== next.playing ||
    last.songKey !== next.songKey ||
    last.title !== next.title ||
    last.artist !== next.artist ||
    last.lyricText !== next.lyricText
  ) {
    return true;
  }
  return hasLines && last.currentTime !== next.currentTime;
}

export function writeDesktopLyricsSnapshot(snapshot: DesktopLyricsSnapshot): boolean {
  return writeItem(SNAPSHOT_KEY, JSON.stringify(snapshot));
}

export function postDesktopLyricsCommand(command: DesktopLyricsCommandName, now: number = Date.now()): void {
  writeItem(COMMAND_KEY, JSON.stringify({ id: now, command }));
}

export function readDesktopLyricsCommand(): DesktopLyricsCommand | null {
  return parseDesktopLyricsCommand(readItem(COMMAND_KEY));
}

/** A stored text of the command key as a command (see `readDesktopLyricsCommand`). */
export function parseDesktopLyricsCommand(text: string | null): DesktopLyricsCommand | null {
  if (!text) return null;
  try {
    const stored = JSON.parse(text) as Record<string, unknown> | null;
    if (!stored || typeof stored !== "object" || typeof stored.id !== "number" || typeof stored.command !== "string") {
      return null;
    }
    return { id: stored.id, command: stored.command };
  } catch {
    return null;
  }
}

/**
 * One poll of the command key: the command to carry out (null when none is new) and the
 * id handled from now on. A command already seen is never carried out again.
 */
export function takeDesktopLyricsCommand(
  lastHandledId: number,
  stored: DesktopLyricsCommand | null,
): { command: DesktopLyricsCommandName | null; handledId: number } {
  if (!stored || stored.id === lastHandledId) return { command: null, handledId: lastHandledId };
  const known: readonly string[] = ["main", "prev", "toggle-play", "next", "close"];
  const command = known.includes(stored.command) ? (stored.command as DesktopLyricsCommandName) : null;
  return { command, handledId: stored.id };
}

/** The id a newly mounted bridge starts from: a command left by an earlier run counts as handled. */
export function initialHandledCommandId(): number {
  return readDesktopLyricsCommand()?.id ?? 0;
}

/** A shell failure as text for the error toast. */
export function describeShellError(failure: unknown): string {
  if (failure === undefined || failure === null) return "未知错误";
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  try {
    const text = JSON.stringify(failure);
    return text === undefined ? String(failure) : text;
  } catch {
    return String(failure);
  }
}
