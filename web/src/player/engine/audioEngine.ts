import { fetchAuthorizedBlob, getAccessToken, SongApi } from "../../api";
import { onSignedIn } from "../../auth/sessionEvents";
import { buildLocalMetadataKey, songFileRef } from "../../shared/localFile";
import { getCachedLocalMetadata, type TagState } from "../../tags";
import { PLAYER_STOP_AUDIO_EVENT, usePlayerStore, type PlayerStore } from "../store/playerStore";
import type { PlayableSong } from "../../shared/songs";
import { latestRequest } from "../../shared/latestRequest";
import { crossOriginFor, elementSource, engineInputsChanged, isFetchableCloudSong, retriesFailedLoad, songIdentity } from "./audioSource";
import { createLoadGate } from "../../shared/media/loadGate";
import { playableCloudAddress, releaseCloudAddress } from "./cloudAudioAddress";

export const UNPLAYABLE_SOURCE_TEXT = "无法播放当前歌曲";

export interface AudioEngineOptions {
  /** Shows a short notice in the player bar. */
  onNotice?: (text: string) => void;
}

export interface AudioEngine {
  seekTo(seconds: number): void;
  seekBy(deltaSeconds: number): void;
  stop(): void;
}

function isStaleOutcome(error: unknown): boolean {
  const name = (error as { name?: string } | null)?.name;
  return name === "AbortError" || name === "NotSupportedError";
}

/**
 * Feeds the one audio element from the player store and reports position and duration back. It
 * subscribes outside React; the player bar starts it once with its element. A local song's cover
 * and lyric come from the page life's tag cache (`tags`).
 */
export function startAudioEngine(audio: HTMLAudioElement, tags: TagState, options: AudioEngineOptions = {}): AudioEngine {
  const store = usePlayerStore;
  let stopped = false;

  // Play requests: only the latest one's outcome counts.
  let requestCounter = 0;

  // The fetched audio of the current cloud song.
  let cloudSongKey = "";
  let cloudAudioUrl = "";
  let cloudFetchInFlight = false;
  const cloudFetch = latestRequest();

  // What the element was last given.
  let loadedSource = "";
  let loadedPlayVersion = -1;
  let lastPlaying = store.getState().playing;
  // Loads of the same source made again after a failure the engine may not mean (see onError).
  let loadRetries = 0;
  // Nothing replaces the element's media while it is still starting (see loadGate).
  const gate = createLoadGate();

  // Per-song look-ups already done, for the start of the song they were made for: the same song
  // started again without its lyric or cover (chosen again from a list) looks again.
  let lyricRequestedFor: { key: string; playVersion: number } | null = null;
  let tagsLookedUpFor: { key: string; playVersion: number } | null = null;

  // Set while the stop event empties the element: the store's own update follows it.
  let stopping = false;

  // A cloud song restored with a position resumes there once its audio is in.
  const initial = store.getState();
  let resumeAt: { key: string; playVersion: number; time: number } | null =
    isFetchableCloudSong(initial.currentSong) && initial.currentTime > 0
      ? { key: songIdentity(initial.currentSong), playVersion: initial.playVersion, time: initial.currentTime }
      : null;

  const hasToken = () => getAccessToken() !== "";
  const actions = () => store.getState();

  function requestPlay(source: string): void {
    const number = ++requestCounter;
    // An element that failed on its source holds nothing to play: load it again, so that a
    // source still unplayable reports its error (and the notice) once more.
    if (audio.error && source && audio.getAttribute("src") === source) {
      loadRetries = 0;
      reloadWhenSettled(
        source,
        () => requestCounter === number,
        () => playElement(source, number),
      );
      return;
    }
    playElement(source, number);
  }

  /**
   * Loads the element's source again once its current start has settled, if it still holds
   * `source` and `wanted()` still says so; `then` follows the load.
   */
  function reloadWhenSettled(source: string, wanted: () => boolean, then: () => void): void {
    gate.run(() => {
      if (stopped || !wanted() || (audio.getAttribute("src") ?? "") !== source) return;
      gate.started();
      try {
        audio.load();
      } catch {
        // the next error event tells
      }
      then();
    });
  }

  function playElement(source: string, number: number): void {
    if (stopped || requestCounter !== number) return;
    let pending: Promise<void> | undefined;
    try {
      pending = audio.play();
    } catch (error) {
      pending = Promise.reject(error);
    }
    Promise.resolve(pending).then(
      () => {
        if (!stopped && requestCounter === number) actions().setPlaying(true);
      },
      (error: unknown) => {
        if (stopped || requestCounter !== number || isStaleOutcome(error)) return;
        const current = audio.getAttribute("src") ?? "";
        if (current === source || current === "" || source === "") actions().setPlaying(false);
      },
    );
  }

  function pause(): void {
    requestCounter += 1;
    audio.pause();
  }

  function emptyElement(): void {
    pause();
    gate.run(() => {
      audio.removeAttribute("src");
      try {
        audio.load();
      } catch {
        // some engines refuse load() without a source
      }
    });
  }

  function releaseCloudAudio(): void {
    cloudFetch.drop();
    cloudFetchInFlight = false;
    if (cloudAudioUrl) releaseCloudAddress(cloudAudioUrl);
    cloudAudioUrl = "";
    cloudSongKey = "";
  }

  function fetchCloudAudio(song: PlayableSong & { id: number }): void {
    // No token yet (the sign-in is still being restored): wait for it instead of failing.
    if (!hasToken()) return;
    const latest = cloudFetch.begin();
    const key = songIdentity(song);
    cloudFetchInFlight = true;
    const stillWanted = () => !stopped && latest() && songIdentity(actions().currentSong) === key;
    fetchAuthorizedBlob(SongApi.streamPath(song.id))
      .then((blob) => (stillWanted() ? playableCloudAddress(blob, song.id) : ""))
      .then(
        (address) => {
          if (stopped || !latest()) {
            releaseCloudAddress(address);
            return;
          }
          cloudFetchInFlight = false;
          if (!address || songIdentity(actions().currentSong) !== key) {
            releaseCloudAddress(address);
            return;
          }
          cloudAudioUrl = address;
          sync();
        },
        () => {
          if (stopped || !latest()) return;
          cloudFetchInFlight = false;
          cloudAudioUrl = "";
          actions().setPlaying(false);
        },
      );
  }

  /** Follows a change of the current song's identity: drops the old audio, fetches the new. */
  function followSong(song: PlayableSong | null): void {
    const key = songIdentity(song);
    if (key === cloudSongKey) return;
    releaseCloudAudio();
    cloudSongKey = key;
    if (isFetchableCloudSong(song)) fetchCloudAudio(song);
  }

  function load(state: PlayerStore, source: string): void {
    loadedSource = source;
    loadedPlayVersion = state.playVersion;
    lastPlaying = state.playing;
    loadRetries = 0;
    if (!source) {
      emptyElement();
      actions().setCurrentTime(0);
      actions().setDuration(0);
      return;
    }
    // The old media stops at once; the new follows when the element's current start has settled
    // (at once, mostly), and plays if the store still wants it to then.
    pause();
    gate.run(() => {
      if (stopped || loadedSource !== source) return;
      const mode = crossOriginFor(source, window.location.origin);
      if (mode) audio.crossOrigin = mode;
      else audio.removeAttribute("crossorigin");
      gate.started();
      audio.src = source;
      audio.load();
      lastPlaying = actions().playing;
      if (lastPlaying) requestPlay(source);
      else pause();
    });
  }

  function fetchLyric(state: PlayerStore): void {
    const song = state.currentSong;
    if (!song) return;
    const lyricId = song.sourceType === "cloud" ? song.id : (song.cloudSongId as number | string | undefined);
    if (lyricId === undefined || lyricId === null || lyricId === "" || song.lyricText) return;
    const key = `${songIdentity(song)}\u0000${String(lyricId)}`;
    if ((lyricRequestedFor?.key === key && lyricRequestedFor.playVersion === state.playVersion) || !hasToken()) return;
    lyricRequestedFor = { key, playVersion: state.playVersion };
    const songKey = songIdentity(song);
    fetchAuthorizedBlob(SongApi.lyricPath(lyricId))
      .then((blob) => blob.text())
      .then((text) => {
        if (stopped || songIdentity(actions().currentSong) !== songKey || !text.trim()) return;
        actions().setCurrentSongLyricText(song.id, text);
      })
      .catch(() => undefined);
  }

  function lookUpLocalTags(state: PlayerStore): void {
    const song = state.currentSong;
    if (!song || song.sourceType !== "local" || !song.localPath) return;
    if (song.coverUrl && song.lyricText) return;
    const file = songFileRef(song);
    const key = buildLocalMetadataKey(file);
    const lookUp = `${songIdentity(song)}\u0000${key}`;
    if (tagsLookedUpFor?.key === lookUp && tagsLookedUpFor.playVersion === state.playVersion) return;
    tagsLookedUpFor = { key: lookUp, playVersion: state.playVersion };
    const songKey = songIdentity(song);
    getCachedLocalMetadata(tags, file)
      .then((meta) => {
        const current = actions().currentSong;
        if (stopped || !meta || !current || songIdentity(current) !== songKey) return;
        const fields: Partial<PlayableSong> = {};
        if (!current.coverUrl && meta.coverUrl) fields.coverUrl = meta.coverUrl;
        const lyrics = meta.lyrics?.trim();
        if (!current.lyricText && lyrics) fields.lyricText = lyrics;
        if (!fields.coverUrl && !fields.lyricText && current.localMetadataKey === key) return;
        actions().mergeCurrentSongMetadata(current.id, { ...fields, localMetadataKey: key });
      })
      .catch(() => undefined);
  }

  function sync(): void {
    if (stopped || stopping) return;
    const state = actions();
    followSong(state.currentSong);
    const source = elementSource(state.currentSong, cloudAudioUrl);
    if (source !== loadedSource || state.playVersion !== loadedPlayVersion) {
      load(state, source);
    } else if (state.playing !== lastPlaying && !gate.waiting()) {
      lastPlaying = state.playing;
      if (source) {
        if (state.playing) requestPlay(source);
        else pause();
      }
    }
    // A wish to play with nothing to play (an earlier fetch failed): fetch again.
    if (!source && state.playing && isFetchableCloudSong(state.currentSong) && !cloudFetchInFlight && !cloudAudioUrl) {
      fetchCloudAudio(state.currentSong);
    }
    if (audio.volume !== state.volume) audio.volume = Math.min(1, Math.max(0, state.volume));
    fetchLyric(state);
    lookUpLocalTags(state);
  }

  const onLoadedMetadata = () => {
    gate.settled();
    // Metadata of media no longer wanted (a newer load waits for this start to settle).
    if ((audio.getAttribute("src") ?? "") !== loadedSource) return;
    const state = actions();
    const elementDuration = Number.isFinite(audio.duration) && audio.duration > 0 ? audio.duration : 0;
    const songDuration = typeof state.currentSong?.duration === "number" ? state.currentSong.duration : 0;
    const duration = elementDuration || songDuration || 0;
    actions().setDuration(duration);
    let stored = actions().currentTime;
    if (resumeAt && resumeAt.key === songIdentity(state.currentSong) && resumeAt.playVersion === state.playVersion) {
      stored = resumeAt.time;
    }
    resumeAt = null;
    if (stored > 0 && Math.abs(stored - audio.currentTime) > 1) {
      const target = duration > 0 ? Math.min(stored, duration) : stored;
      audio.currentTime = target;
      actions().setCurrentTime(target);
    }
  };

  const onTimeUpdate = () => {
    if (audio.ended) return;
    // Only the media the engine means: not a stopped element's, nor media a newer load replaces.
    if (!loadedSource || (audio.getAttribute("src") ?? "") !== loadedSource) return;
    actions().setCurrentTime(audio.currentTime);
  };

  const onEnded = () => {
    actions().setCurrentTime(0);
    actions().playNext();
  };

  const onError = () => {
    gate.failed();
    const current = audio.getAttribute("src") ?? "";
    // No source, or media no longer wanted failing while a newer load waits: nothing to tell.
    if (!current || !loadedSource || current !== loadedSource) return;
    // Fetched audio the engine failed to open: load it again while the bound allows, once the
    // failed media has settled.
    if (retriesFailedLoad({ source: loadedSource, elementSource: current, readyState: audio.readyState, retries: loadRetries })) {
      loadRetries += 1;
      const source = loadedSource;
      reloadWhenSettled(
        source,
        () => loadedSource === source,
        () => {
          if (actions().playing) requestPlay(source);
        },
      );
      return;
    }
    // An unplayable source: show it instead of a pause button with no sound.
    requestCounter += 1;
    actions().setPlaying(false);
    options.onNotice?.(UNPLAYABLE_SOURCE_TEXT);
  };

  const onStopAudio = () => {
    // The songs about to leave the queue are still current here: following them now would fetch
    // a cloud song's whole audio only to drop it.
    stopping = true;
    try {
      emptyElement();
      loadedSource = "";
      loadedPlayVersion = -1;
      releaseCloudAudio();
      actions().setCurrentTime(0);
      actions().setDuration(0);
    } finally {
      stopping = false;
    }
  };

  audio.addEventListener("loadedmetadata", onLoadedMetadata);
  audio.addEventListener("timeupdate", onTimeUpdate);
  audio.addEventListener("ended", onEnded);
  audio.addEventListener("error", onError);
  window.addEventListener(PLAYER_STOP_AUDIO_EVENT, onStopAudio);
  const unsubscribeStore = store.subscribe((state, previous) => {
    if (engineInputsChanged(state, previous)) sync();
  });
  // When the token arrives (the restored sign-in), a waiting cloud song fetches its audio.
  const unsubscribeAuth = onSignedIn(() => {
    const song = actions().currentSong;
    if (isFetchableCloudSong(song) && !cloudAudioUrl && !cloudFetchInFlight) fetchCloudAudio(song);
    fetchLyric(actions());
  });
  sync();

  function clampTo(seconds: number): number {
    const duration = Number.isFinite(audio.duration) && audio.duration > 0 ? audio.duration : actions().duration || 0;
    return Math.min(Math.max(0, seconds), Math.max(0, duration));
  }

  return {
    seekTo(seconds: number) {
      if (!Number.isFinite(seconds)) return;
      try {
        audio.currentTime = seconds;
      } catch {
        // no media yet
      }
      actions().setCurrentTime(seconds);
    },
    seekBy(delta: number) {
      const target = clampTo(audio.currentTime + delta);
      try {
        audio.currentTime = target;
      } catch {
        // no media yet
      }
      actions().setCurrentTime(target);
    },
    stop() {
      stopped = true;
      unsubscribeStore();
      unsubscribeAuth();
      audio.removeEventListener("loadedmetadata", onLoadedMetadata);
      audio.removeEventListener("timeupdate", onTimeUpdate);
      audio.removeEventListener("ended", onEnded);
      audio.removeEventListener("error", onError);
      window.removeEventListener(PLAYER_STOP_AUDIO_EVENT, onStopAudio);
      releaseCloudAudio();
      gate.dispose();
      emptyElement();
    },
  };
}
