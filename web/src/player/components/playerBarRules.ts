// What the player bar shows from the player's time and the current song.
import type { PlayableSong } from "../../shared/songs";

export interface BarProgress {
  /** The duration shown: 0 while the song's length is not known. */
  shownDuration: number;
  /** The position shown, never past a known duration. */
  position: number;
  /** How far the slider is filled, 0 to 100. */
  percent: number;
}

export function barProgress(currentTime: number, duration: number): BarProgress {
  const shownDuration = duration > 0 ? duration : 0;
  const position = Math.min(currentTime, shownDuration || currentTime);
  const percent = shownDuration > 0 ? Math.min(100, Math.max(0, (position / shownDuration) * 100)) : 0;
  return { shownDuration, position, percent };
}

/** The line under the title: a notice, the hint without a song, the singer as a link, or the singer as text. */
export type SongMetaLine = "notice" | "hint" | "singerLink" | "singer";

export function songMetaLine(notice: string, song: PlayableSong | null): SongMetaLine {
  // A notice goes first: it may speak of a song that has just left the queue.
  if (notice) return "notice";
  if (!song) return "hint";
  if (song.singerId !== undefined && song.singerId !== null && song.singerName) return "singerLink";
  return "singer";
}

/**
 * The device pixel up to which a slider `width` CSS pixels wide is filled at `percent`. The
 * slider is written only when this changes: a long song moves it by a pixel every few updates
 * of the position.
 */
export function filledPixel(percent: number, width: number, pixelRatio: number): number {
  const ratio = pixelRatio > 0 ? pixelRatio : 1;
  return Math.round((Math.min(100, Math.max(0, percent)) / 100) * Math.max(0, width) * ratio);
}
