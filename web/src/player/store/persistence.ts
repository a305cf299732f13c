// The three records the player keeps in local storage, and how they are read back.
import { DEFAULT_PLAY_MODE, isNearSongEnd, isPlayMode, type PlayMode } from "./queueRules";
import { isSameSong, stripRuntimeFields, type PlayableSong } from "../../shared/songs";
import { storedSpaceId } from "../../auth/spaceStorage";
import { readItem, readJson, removeItem, writeItem } from "../../native/storage";

export const PREFERENCES_KEY = "music.player.preferences";
export const SNAPSHOT_KEY = "music.player.snapshot";
export const RECENT_KEY = "music.player.recent";
export const RESUME_PLAYBACK_KEY = "music.settings.resumePlayback";
export const RESUME_PROGRESS_KEY = "music.settings.resumeProgress";
export const AUTO_OPEN_QUEUE_KEY = "music.settings.autoOpenQueue";

export const DEFAULT_VOLUME = 0.75;
export const MAX_RECENT_PLAYS = 30;
export const SNAPSHOT_THROTTLE_MS = 1500;

export interface PlayerPreferences {
  volume: number;
  playMode: PlayMode;
  desktopLyricsOpen: boolean;
}

export interface PlayerSnapshot {
  currentSong: PlayableSong;
  queue: PlayableSong[];
  currentIndex: number;
  currentTime: number;
  duration: number;
  spaceId: number;
  savedAt: number;
}

export interface RecentPlay {
  song: PlayableSong;
  playedAt: number;
  spaceId: number;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function isSongRecord(value: unknown): value is PlayableSong {
  return isRecord(value);
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function clampVolume(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_VOLUME;
  return Math.min(1, Math.max(0, value));
}

export function settingIsOff(key: string): boolean {
  return readItem(key) === "false";
}

export function settingIsOn(key: string): boolean {
  return readItem(key) === "true";
}

export function readPreferences(): PlayerPreferences {
  const stored = readJson(PREFERENCES_KEY);
  const record = isRecord(stored) ? stored : {};
  return {
    volume: clampVolume(record.volume),
    playMode: isPlayMode(record.playMode) ? record.playMode : DEFAULT_PLAY_MODE,
    desktopLyricsOpen: Boolean(record.desktopLyricsOpen),
  };
}

export function savePreferences(preferences: PlayerPreferences): void {
  writeItem(
    PREFERENCES_KEY,
    JSON.stringify({
      volume: preferences.volume,
      playMode: preferences.playMode,
      desktopLyricsOpen: preferences.desktopLyricsOpen,
    }),
  );
}

/** The part of the player state a snapshot is made from. */
export interface SnapshotSource {
  currentSong: PlayableSong | null;
  queue: PlayableSong[];
  currentIndex: number;
  currentTime: number;
  duration: number;
}

export function buildPlayerSnapshot(state: SnapshotSource, now = Date.now()): PlayerSnapshot | null {
  if (!state.currentSong || state.queue.length === 0) return null;
  const position = isNearSongEnd(state.currentTime, state.duration) ? 0 : Math.max(0, state.currentTime || 0);
  return {
    currentSong: stripRuntimeFields(state.currentSong),
    queue: state.queue.filter(Boolean).map((song) => stripRuntimeFields(song)),
    currentIndex: state.currentIndex,
    currentTime: position,
    duration: state.duration,
    spaceId: storedSpaceId(),
    savedAt: now,
  };
}

export function savePlayerSnapshot(state: SnapshotSource): void {
  const snapshot = buildPlayerSnapshot(state);
  if (!snapshot) {
    removeItem(SNAPSHOT_KEY);
    return;
  }
  writeItem(SNAPSHOT_KEY, JSON.stringify(snapshot));
}

let lastThrottledSave = 0;

/** Saves at most once per 1,500 ms; a position inside that window waits for the next save. */
export function savePlayerSnapshotThrottled(state: SnapshotSource, now = Date.now()): boolean {
  if (now - lastThrottledSave < SNAPSHOT_THROTTLE_MS) return false;
  lastThrottledSave = now;
  savePlayerSnapshot(state);
  return true;
}

/** The snapshot is gone: the next throttled save writes at once. */
export function forgetLastSnapshotWrite(): void {
  lastThrottledSave = 0;
}

export interface RestoredPlayback {
  currentSong: PlayableSong;
  queue: PlayableSong[];
  currentIndex: number;
  currentTime: number;
  duration: number;
}

/** Whether a snapshot may come back in the current space. */
export function snapshotBelongsToSpace(snapshot: { queue: unknown[]; spaceId?: unknown }, spaceId: number): boolean {
  const everyLocal = snapshot.queue.every((song) => isRecord(song) && song.sourceType === "local");
  if (everyLocal) return true;
  const stored = snapshot.spaceId;
  if (stored === undefined || stored === null || stored === 0) return true;
  return stored === spaceId;
}

export function restorePlayback(): RestoredPlayback | null {
  if (settingIsOff(RESUME_PLAYBACK_KEY)) return null;
  const stored = readJson(SNAPSHOT_KEY);
  if (!isRecord(stored)) return null;
  const rawQueue = stored.queue;
  if (!Array.isArray(rawQueue) || rawQueue.length === 0) return null;
  if (!isSongRecord(stored.currentSong)) return null;
  if (!snapshotBelongsToSpace({ queue: rawQueue, spaceId: stored.spaceId }, storedSpaceId())) return null;

  const storedCurrent = stripRuntimeFields(stored.currentSong);
  let queue = rawQueue.filter(isSongRecord).map((song) => stripRuntimeFields(song));
  let currentIndex: number;
  if (queue.length === 0) {
    queue = [storedCurrent];
    currentIndex = 0;
  } else if (typeof stored.currentIndex === "number" && Number.isFinite(stored.currentIndex)) {
    currentIndex = Math.min(queue.length - 1, Math.max(0, Math.trunc(stored.currentIndex)));
  } else {
    const found = queue.findIndex((song) => isSameSong(song, storedCurrent));
    currentIndex = found >= 0 ? found : 0;
  }
  const currentSong = queue[currentIndex] ?? storedCurrent;

  const songDuration = finiteOr(currentSong.duration, 0);
  const duration =
    typeof stored.duration === "number" && Number.isFinite(stored.duration) && stored.duration > 0 ? stored.duration : songDuration;
  const storedTime = finiteOr(stored.currentTime, 0);
  const currentTime = settingIsOff(RESUME_PROGRESS_KEY) || isNearSongEnd(storedTime, duration) ? 0 : Math.max(0, storedTime);
  return { currentSong, queue, currentIndex, currentTime, duration };
}

export function readRecentPlays(): RecentPlay[] {
  const stored = readJson(RECENT_KEY);
  if (!Array.isArray(stored)) return [];
  const plays: RecentPlay[] = [];
  for (const entry of stored) {
    if (!isRecord(entry) || !isSongRecord(entry.song)) continue;
    plays.push({
      song: entry.song,
      playedAt: finiteOr(entry.playedAt, 0),
      spaceId: finiteOr(entry.spaceId, 0),
    });
    if (plays.length === MAX_RECENT_PLAYS) break;
  }
  return plays;
}

/** Puts the song first; an older play of it in the same space goes. */
export function addRecentPlay(recent: RecentPlay[], song: PlayableSong, now = Date.now(), spaceId = storedSpaceId()): RecentPlay[] {
  const stripped = stripRuntimeFields(song);
  const entry: RecentPlay = { song: stripped, playedAt: now, spaceId };
  const older = recent.filter(
    (play) => !(play.song.id === stripped.id && play.spaceId === spaceId && play.song.sourceType === stripped.sourceType),
  );
  const next = [entry, ...older].slice(0, MAX_RECENT_PLAYS);
  writeItem(RECENT_KEY, JSON.stringify(next));
  return next;
}
