// The single state of playback in the main window, changed only through its actions.
// The audio engine subscribes to it; the store itself holds no timers and calls no service.
import { create } from "zustand";
import {
  AUTO_OPEN_QUEUE_KEY,
  RECENT_KEY,
  SNAPSHOT_KEY,
  addRecentPlay,
  clampVolume,
  forgetLastSnapshotWrite,
  readPreferences,
  readRecentPlays,
  restorePlayback,
  savePlayerSnapshot,
  savePlayerSnapshotThrottled,
  savePreferences,
  settingIsOn,
  type RecentPlay,
} from "./persistence";
import { removeItem } from "../../native/storage";
import { onCloudSongsDropped } from "../../auth/sessionEvents";
import { nextPlayMode, nextQueueIndex, placePlayNext, previousQueueIndex, type PlayMode } from "./queueRules";
import { isCloudSong, isLocalSong, isSameSong, stripRuntimeFields, type PlayableSong } from "../../shared/songs";

export const PLAYER_STOP_AUDIO_EVENT = "music-player-stop-audio";

export interface PlayerState {
  currentSong: PlayableSong | null;
  queue: PlayableSong[];
  nextUpQueue: PlayableSong[];
  currentIndex: number;
  playing: boolean;
  volume: number;
  currentTime: number;
  duration: number;
  playVersion: number;
  playMode: PlayMode;
  desktopLyricsOpen: boolean;
  immersiveOpen: boolean;
  queueOpen: boolean;
  recentSongs: RecentPlay[];
}

export interface PlayerActions {
  setCurrentSong(song: PlayableSong, list?: PlayableSong[]): void;
  setQueueAndPlay(list: PlayableSong[], index?: number): void;
  playNextAfterCurrent(song: PlayableSong): void;
  setPlaying(playing: boolean): void;
  togglePlaying(): void;
  setVolume(volume: number): void;
  setCurrentTime(seconds: number): void;
  setDuration(seconds: number): void;
  setCurrentSongLyricText(id: PlayableSong["id"], text: string): void;
  mergeCurrentSongMetadata(id: PlayableSong["id"], fields: Partial<PlayableSong>): void;
  setPlayMode(mode: PlayMode): void;
  togglePlayMode(): void;
  toggleDesktopLyrics(open?: boolean): void;
  toggleImmersive(open?: boolean): void;
  toggleQueue(open?: boolean): void;
  playNext(): void;
  playPrev(): void;
  playAt(index: number): void;
  removeFromQueue(index: number): void;
  clearPlaybackCache(): void;
  clearCloudQueue(): void;
}

export type PlayerStore = PlayerState & PlayerActions;

/** The state a fresh page load starts from, read from local storage. */
export function restorePlayerState(): PlayerState {
  const preferences = readPreferences();
  const playback = restorePlayback();
  return {
    currentSong: playback?.currentSong ?? null,
    queue: playback?.queue ?? [],
    nextUpQueue: [],
    currentIndex: playback?.currentIndex ?? -1,
    playing: false,
    volume: preferences.volume,
    currentTime: playback?.currentTime ?? 0,
    duration: playback?.duration ?? 0,
    playVersion: 0,
    playMode: preferences.playMode,
    desktopLyricsOpen: preferences.desktopLyricsOpen,
    immersiveOpen: false,
    queueOpen: false,
    recentSongs: readRecentPlays(),
  };
}

function songDuration(song: PlayableSong | null | undefined): number {
  const value = song?.duration;
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function autoOpenQueue(): boolean {
  return settingIsOn(AUTO_OPEN_QUEUE_KEY);
}

function savePreferencesOf(state: PlayerState): void {
  savePreferences({
    volume: state.volume,
    playMode: state.playMode,
    desktopLyricsOpen: state.desktopLyricsOpen,
  });
}

export const usePlayerStore = create<PlayerStore>()((set, get) => {
  /** Loads `song` from its start, records the play and saves at once. */
  function start(song: PlayableSong, changes: Partial<PlayerState>): void {
    const state = get();
    const next: Partial<PlayerState> = {
      ...changes,
      currentSong: song,
      playing: true,
      currentTime: 0,
      duration: songDuration(song),
      playVersion: state.playVersion + 1,
      recentSongs: addRecentPlay(state.recentSongs, song),
    };
    set(next);
    savePlayerSnapshot(get());
  }

  /** Ends playback where it is: paused at 0, same song and index. */
  function stop(): void {
    set({ playing: false, currentTime: 0 });
    savePlayerSnapshot(get());
  }

  return {
    ...restorePlayerState(),

    setCurrentSong(song, list) {
      if (!song) return;
      let queue = list && list.length > 0 ? list : [song];
      let index = queue.findIndex((entry) => entry?.id === song.id);
      if (index < 0) {
        // The list lacks the song: it goes first so that index and song agree.
        queue = [song, ...queue];
        index = 0;
      }
      start(song, { queue, currentIndex: index, nextUpQueue: [], queueOpen: autoOpenQueue() });
    },

    setQueueAndPlay(list, index = 0) {
      if (!Array.isArray(list) || !Number.isInteger(index) || index < 0 || !list[index]) return;
      start(list[index], { queue: list, currentIndex: index, nextUpQueue: [], queueOpen: autoOpenQueue() });
    },

    playNextAfterCurrent(song) {
      const s = stripRuntimeFields(song);
      const state = get();
      if (!s || isSameSong(s, state.currentSong)) return;
      if (!state.currentSong || state.queue.length === 0 || state.currentIndex < 0) {
        start(s, { queue: [s], currentIndex: 0, nextUpQueue: [], queueOpen: autoOpenQueue() });
        return;
      }
      set(placePlayNext(state.queue, state.currentIndex, state.currentSong, state.nextUpQueue, s));
      savePlayerSnapshot(get());
    },

    setPlaying(playing) {
      set({ playing: Boolean(playing) });
    },

    togglePlaying() {
      set({ playing: !get().playing });
    },

    setVolume(volume) {
      set({ volume: clampVolume(volume) });
      savePreferencesOf(get());
    },

    setCurrentTime(seconds) {
      set({ currentTime: seconds });
      savePlayerSnapshotThrottled(get());
    },

    setDuration(seconds) {
      set({ duration: seconds });
      savePlayerSnapshot(get());
    },

    setCurrentSongLyricText(id, text) {
      const state = get();
      if (!state.currentSong || state.currentSong.id !== id) return;
      set({
        currentSong: { ...state.currentSong, lyricText: text },
        queue: state.queue.map((entry) => (entry.id === id ? { ...entry, lyricText: text } : entry)),
      });
    },

    mergeCurrentSongMetadata(id, fields) {
      const state = get();
      if (!state.currentSong || state.currentSong.id !== id) return;
      set({
        currentSong: { ...state.currentSong, ...fields },
        queue: state.queue.map((entry) => (entry.id === id ? { ...entry, ...fields } : entry)),
      });
      savePlayerSnapshot(get());
    },

    setPlayMode(mode) {
      set({ playMode: mode });
      savePreferencesOf(get());
    },

    togglePlayMode() {
      set({ playMode: nextPlayMode(get().playMode) });
      savePreferencesOf(get());
    },

    toggleDesktopLyrics(open) {
      set({ desktopLyricsOpen: typeof open === "boolean" ? open : !get().desktopLyricsOpen });
      savePreferencesOf(get());
    },

    toggleImmersive(open) {
      set({ immersiveOpen: typeof open === "boolean" ? open : !get().immersiveOpen });
    },

    toggleQueue(open) {
      set({ queueOpen: typeof open === "boolean" ? open : !get().queueOpen });
    },

    playNext() {
      const state = get();
      let queue = state.queue;
      let nextUpQueue = state.nextUpQueue;
      let target: number;
      if (nextUpQueue.length > 0) {
        const first = nextUpQueue[0];
        nextUpQueue = nextUpQueue.slice(1);
        target = queue.findIndex((entry) => isSameSong(entry, first));
        if (target < 0) {
          target = Math.max(0, state.currentIndex + 1);
          queue = [...queue.slice(0, target), first, ...queue.slice(target)];
        }
      } else {
        target = nextQueueIndex(state.playMode, queue.length, state.currentIndex);
      }
      if (target < 0) {
        stop();
        return;
      }
      start(queue[target], { queue, nextUpQueue, currentIndex: target });
    },

    playPrev() {
      const state = get();
      const target = previousQueueIndex(state.playMode, state.queue.length, state.currentIndex);
      if (target < 0) {
        stop();
        return;
      }
      start(state.queue[target], { currentIndex: target });
    },

    playAt(index) {
      const state = get();
      const entry = Number.isInteger(index) && index >= 0 ? state.queue[index] : undefined;
      if (!entry) return;
      start(entry, {
        currentIndex: index,
        nextUpQueue: state.nextUpQueue.filter((song) => !isSameSong(song, entry)),
        queueOpen: autoOpenQueue(),
      });
    },

    removeFromQueue(index) {
      const state = get();
      if (!Number.isInteger(index) || index < 0 || index >= state.queue.length) return;
      const removed = state.queue[index];
      const rest = state.queue.filter((_, position) => position !== index);
      if (rest.length === 0) {
        set({
          queue: [],
          nextUpQueue: [],
          currentSong: null,
          currentIndex: -1,
          playing: false,
          currentTime: 0,
          duration: 0,
          playVersion: state.playVersion + 1,
        });
        removeItem(SNAPSHOT_KEY);
        return;
      }
      let newIndex: number;
      if (index < state.currentIndex) newIndex = state.currentIndex - 1;
      else if (index === state.currentIndex) newIndex = Math.min(state.currentIndex, rest.length - 1);
      else newIndex = state.currentIndex;
      const newCurrent = newIndex >= 0 ? rest[newIndex] : null;
      const changes: Partial<PlayerState> = {
        queue: rest,
        currentIndex: newIndex,
        currentSong: newCurrent ?? null,
        nextUpQueue: state.nextUpQueue.filter((song) => !isSameSong(song, removed)),
      };
      if (index === state.currentIndex) {
        changes.currentTime = 0;
        changes.duration = songDuration(newCurrent);
        changes.playVersion = state.playVersion + 1;
      }
      set(changes);
      savePlayerSnapshot(get());
    },

    clearPlaybackCache() {
      removeItem(SNAPSHOT_KEY);
      removeItem(RECENT_KEY);
      forgetLastSnapshotWrite();
      set({ recentSongs: [], nextUpQueue: [] });
    },

    clearCloudQueue() {
      const state = get();
      const holdsCloud = state.queue.some(isCloudSong) || isCloudSong(state.currentSong);
      if (!holdsCloud) return;
      window.dispatchEvent(new CustomEvent(PLAYER_STOP_AUDIO_EVENT));

      const queue = state.queue.filter(isLocalSong);
      const nextUpQueue = state.nextUpQueue.filter(isLocalSong);
      const keep = !isCloudSong(state.currentSong);
      const k = keep && state.currentSong ? queue.findIndex((entry) => entry.id === state.currentSong!.id) : -1;
      // The song carries on only when it is still in the queue; anything else starts over.
      const carriesOn = k >= 0;
      const newCurrent = carriesOn ? state.currentSong : (queue[0] ?? null);
      set({
        queue,
        nextUpQueue,
        currentSong: newCurrent,
        currentIndex: newCurrent ? Math.max(k, 0) : -1,
        playing: carriesOn && state.playing,
        currentTime: carriesOn ? state.currentTime : 0,
        duration: carriesOn ? state.duration : songDuration(newCurrent),
        playVersion: state.playVersion + 1,
        desktopLyricsOpen: newCurrent ? state.desktopLyricsOpen : false,
        immersiveOpen: false,
        queueOpen: false,
      });
      savePlayerSnapshot(get());
      savePreferencesOf(get());
    },
  };
});

// A sign-out or a change of space takes the cloud songs out of the queues.
onCloudSongsDropped(() => usePlayerStore.getState().clearCloudQueue());
