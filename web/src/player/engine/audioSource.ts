import { SongApi } from "../../api";
import { playableSource } from "../../shared/localFile";
import type { PlayableSong } from "../../shared/songs";
import { isText, parseFrameHeader } from "../../tags/audioHeader";
import type { PlayerStore } from "../store/playerStore";

/** A cloud song's audio is fetched with the token: only a numeric id names one on the service. */
export function isFetchableCloudSong(song: PlayableSong | null | undefined): song is PlayableSong & { id: number } {
  return !!song && song.sourceType === "cloud" && typeof song.id === "number" && Number.isFinite(song.id);
}

/** The address of a local or untagged song; cloud songs play from their fetched audio instead. */
export function songAudioSource(song: PlayableSong | null | undefined): string {
  if (!song) return "";
  if (song.sourceType === "local") return playableSource(song);
  if (song.sourceType !== "cloud") {
    if (typeof song.id === "number" && Number.isFinite(song.id)) return SongApi.streamUrl(song.id);
    return song.browserObjectUrl || "";
  }
  return "";
}

/** The element's source for the current song, given the cloud audio address held for it. */
export function elementSource(song: PlayableSong | null | undefined, cloudAudioUrl: string): string {
  if (!song) return "";
  if (song.sourceType === "cloud") return cloudAudioUrl;
  return songAudioSource(song);
}

/** The player fields the engine feeds the element from. */
export type EngineInputs = Pick<PlayerStore, "currentSong" | "playVersion" | "playing" | "volume">;

/**
 * Whether a change of the player touches what the engine feeds the element from. The position
 * changes with every time update of the element (several a second) and feeds nothing back.
 */
export function engineInputsChanged(state: EngineInputs, previous: EngineInputs): boolean {
  return (
    state.currentSong !== previous.currentSong ||
    state.playVersion !== previous.playVersion ||
    state.playing !== previous.playing ||
    state.volume !== previous.volume
  );
}

/** Identity of a song for the engine's per-song work: same id and same source. */
export function songIdentity(song: PlayableSong | null | undefined): string {
  if (!song) return "";
  return `${song.sourceType ?? "cloud"}\u0000${typeof song.id}\u0000${String(song.id)}`;
}

/**
 * The CORS mode the element needs for `source`. Sound that an audio graph reads must be
 * CORS-clean or the graph outputs silence, so an address of another web origin is fetched
 * anonymously (its server answers with the CORS headers); object, file and same-origin
 * addresses need no mode.
 */
export function crossOriginFor(source: string, pageOrigin: string): "anonymous" | null {
  let url: URL;
  try {
    url = new URL(source, pageOrigin);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  return url.origin === pageOrigin ? null : "anonymous";
}

const AUDIO_TYPES: ReadonlyArray<[RegExp, string]> = [
  [/^audio\/(mpeg|mp3|mpeg3|x-mpeg|x-mp3)$/, "mp3"],
  [/^audio\/(flac|x-flac)$/, "flac"],
  [/^audio\/(wav|wave|x-wav|vnd\.wave)$/, "wav"],
  [/^(audio|application)\/ogg$/, "ogg"],
  [/^audio\/(mp4|x-m4a|m4a|aac|x-aac)$/, "m4a"],
];

/**
 * The extension a cloud song's fetched audio is kept under, so that the web engine's player,
 * which picks what it plays a file address with by its extension, knows it: from the first
 * bytes when they tell, else from the reply's content type; "" when neither does.
 */
export function fetchedAudioExtension(head: Uint8Array, contentType: string): string {
  if (isText(head, 0, "ID3") || parseFrameHeader(head, 0)) return "mp3";
  if (isText(head, 0, "fLaC")) return "flac";
  if (isText(head, 0, "RIFF") && isText(head, 8, "WAVE")) return "wav";
  if (isText(head, 0, "OggS")) return "ogg";
  if (isText(head, 4, "ftyp")) return "m4a";
  const type = contentType.split(";")[0].trim().toLowerCase();
  return AUDIO_TYPES.find(([pattern]) => pattern.test(type))?.[1] ?? "";
}

/** How many times one load of fetched audio is tried again after a failure before it counts. */
export const FETCHED_AUDIO_RETRIES = 8;

export interface FailedLoad {
  /** What the engine gave the element. */
  source: string;
  /** The element's source attribute when it failed. */
  elementSource: string;
  /** The element's ready state when it failed (0: it had read nothing of the media). */
  readyState: number;
  /** Retries already made for this load. */
  retries: number;
}

/**
 * Whether an element's failure is worth loading the same source again. The web engine's reader of
 * object addresses now and then fails a load of whole, playable audio before it has read the
 * metadata (a read it asks for at the very end of the data fails instead of ending), and a second
 * load of the same data plays. So a failure before any metadata of the object address the engine
 * gave the element is retried, a bounded number of times; any other failure counts at once.
 */
export function retriesFailedLoad(failure: FailedLoad): boolean {
  return (
    failure.source.startsWith("blob:") &&
    failure.elementSource === failure.source &&
    failure.readyState === 0 &&
    failure.retries < FETCHED_AUDIO_RETRIES
  );
}
