import { useEffect, useRef } from "react";
import { startAudioEngine, type AudioEngine } from "../engine/audioEngine";
import { handlePlayerKey } from "../engine/keyboard";
import { usePlayerStore } from "../store/playerStore";
import { useTagState } from "../../tags";

/** The one engine of the page, so that the immersive view can seek through it too. */
let activeEngine: AudioEngine | null = null;

/** Sets the position of the audio element and the store. */
export function seekTo(seconds: number): void {
  if (activeEngine) activeEngine.seekTo(seconds);
  else usePlayerStore.getState().setCurrentTime(seconds);
}

/** Runs the engine on the bar's audio element and takes the player's keys anywhere in the main window. */
export function usePageAudioEngine(showNotice: (text: string) => void) {
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const engineRef = useRef<AudioEngine | null>(null);
  const tags = useTagState();

  useEffect(() => {
    const audio = audioRef.current;
    if (!audio) return;
    const engine = startAudioEngine(audio, tags, { onNotice: showNotice });
    engineRef.current = engine;
    activeEngine = engine;
    return () => {
      engine.stop();
      if (activeEngine === engine) activeEngine = null;
      engineRef.current = null;
    };
  }, [tags, showNotice]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const state = usePlayerStore.getState();
      const suppress = handlePlayerKey(event, {
        hasSong: !!state.currentSong,
        immersiveOpen: state.immersiveOpen,
        queueOpen: state.queueOpen,
        closeImmersive: () => state.toggleImmersive(false),
        closeQueue: () => state.toggleQueue(false),
        togglePlaying: state.togglePlaying,
        seekBy: (delta) => engineRef.current?.seekBy(delta),
        playPrev: state.playPrev,
        playNext: state.playNext,
      });
      if (suppress) event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return audioRef;
}
