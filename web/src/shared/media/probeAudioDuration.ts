// A media file's length as the engine's own player reads it, for what the file's head does not tell.
import { FAILED_START_SETTLE_MS } from "./loadGate";

const PROBE_TIMEOUT_MS = 5000;

/** The length of a playable address in seconds, read by a detached audio element; nothing after 5 s. */
export function probeAudioDuration(address: string | undefined): Promise<number | undefined> {
  if (!address) return Promise.resolve(undefined);
  return new Promise((resolve) => {
    const audio = document.createElement("audio");
    let settled = false;
    const letGo = () => {
      audio.removeAttribute("src");
      try {
        audio.load();
      } catch {
        // jsdom and some engines refuse load() on an empty element
      }
    };
    // A failed start is let go of a moment later: torn down while the engine still works on it, it
    // can hang the page (see loadGate).
    const finish = (value: number | undefined, failed = false) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      audio.onloadedmetadata = null;
      audio.onerror = null;
      if (failed) setTimeout(letGo, FAILED_START_SETTLE_MS);
      else letGo();
      resolve(value);
    };
    const timer = setTimeout(() => finish(undefined), PROBE_TIMEOUT_MS);
    audio.preload = "metadata";
    audio.onloadedmetadata = () => finish(Number.isFinite(audio.duration) ? audio.duration : undefined);
    audio.onerror = () => finish(undefined, true);
    audio.src = address;
  });
}
