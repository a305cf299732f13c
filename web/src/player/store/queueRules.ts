// Pure rules of the play queue: play modes, next/previous, play-next placement.
import { isSameSong, type PlayableSong } from "../../shared/songs";

export const PLAY_MODES = ["list_loop", "single_loop", "random", "sequential"] as const;
export type PlayMode = (typeof PLAY_MODES)[number];
export const DEFAULT_PLAY_MODE: PlayMode = "list_loop";

export function isPlayMode(value: unknown): value is PlayMode {
  return typeof value === "string" && (PLAY_MODES as readonly string[]).includes(value);
}

export function nextPlayMode(mode: unknown): PlayMode {
  if (!isPlayMode(mode)) return "list_loop";
  return PLAY_MODES[(PLAY_MODES.indexOf(mode) + 1) % PLAY_MODES.length];
}

/** A uniformly drawn index other than the current one (0 when there is no other). */
export function randomQueueIndex(length: number, current: number, random: () => number = Math.random): number {
  if (length <= 1) return 0;
  for (;;) {
    const drawn = Math.floor(random() * length);
    if (drawn !== current && drawn >= 0 && drawn < length) return drawn;
  }
}

/** Index to play after `current`; -1 means stop. */
export function nextQueueIndex(mode: string, length: number, current: number, random?: () => number): number {
  if (length === 0) return -1;
  switch (mode) {
    case "single_loop":
      return current < 0 ? 0 : current;
    case "random":
      return randomQueueIndex(length, current, random);
    case "sequential":
      return current >= length - 1 ? -1 : current + 1;
    default:
      return current + 1 >= length ? 0 : current + 1;
  }
}

/** Index to play before `current`; -1 means stop. */
export function previousQueueIndex(mode: string, length: number, current: number, random?: () => number): number {
  if (length === 0) return -1;
  switch (mode) {
    case "single_loop":
      return current < 0 ? 0 : current;
    case "random":
      return randomQueueIndex(length, current, random);
    case "sequential":
      return current <= 0 ? -1 : current - 1;
    default:
      return current - 1 < 0 ? length - 1 : current - 1;
  }
}

/** A position this close to the end counts as the end: it is kept as 0. */
export function isNearSongEnd(position: number, duration: number): boolean {
  return duration > 10 && duration - position <= 10;
}

export interface QueuePlacement {
  queue: PlayableSong[];
  currentIndex: number;
  nextUpQueue: PlayableSong[];
}

/**
 * Places `song` at the end of the play-next run right after the current song.
 * The entry at `currentIndex` always stays where the current song is.
 */
export function placePlayNext(
  queue: PlayableSong[],
  currentIndex: number,
  currentSong: PlayableSong,
  nextUpQueue: PlayableSong[],
  song: PlayableSong,
): QueuePlacement {
  const waiting = [...nextUpQueue.filter((entry) => !isSameSong(entry, song)), song];
  const rest = queue.filter((entry, index) => index === currentIndex || !waiting.some((waitingSong) => isSameSong(entry, waitingSong)));
  let c = rest.findIndex((entry) => isSameSong(entry, currentSong));
  if (c < 0) c = Math.min(currentIndex, rest.length - 1);
  const queueOut = [...rest.slice(0, c + 1), ...waiting, ...rest.slice(c + 1)];
  return { queue: queueOut, currentIndex: c, nextUpQueue: waiting };
}
