import { useEffect, useRef, useState } from "react";
import { currentShellWindow, currentWindowLabel, isDesktopShell, listenShellEvent, onCloseRequested, shellWindow, type Unlisten } from "../native";
import { usePlayerStore, type PlayerStore } from "../player/store";
import {
  CHANNEL_POLL_MS,
  LYRICS_CLOSE_EVENT,
  MAIN_WINDOW_LABEL,
  buildDesktopLyricsSnapshot,
  describeShellError,
  initialHandledCommandId,
  readDesktopLyricsCommand,
  takeDesktopLyricsCommand,
  writeDesktopLyricsSnapshot,
  type DesktopLyricsCommandName,
} from "./desktopLyricsChannel";
import { closeLyricWindows, openLyricsWindow } from "./desktopLyricsWindows";
import "./desktopLyrics.css";

export const ERROR_TOAST_MS = 6000;

function publish(state: PlayerStore): void {
  writeDesktopLyricsSnapshot(
    buildDesktopLyricsSnapshot({
      open: state.desktopLyricsOpen,
      playing: state.playing,
      currentTime: state.currentTime,
      song: state.currentSong,
    }),
  );
}

async function bringMainForward(): Promise<void> {
  const main = shellWindow(MAIN_WINDOW_LABEL);
  await main.show().catch(() => undefined);
  await main.unminimize().catch(() => undefined);
  await main.setFocus().catch(() => undefined);
}

function carryOut(command: DesktopLyricsCommandName): void {
  const player = usePlayerStore.getState();
  switch (command) {
    case "main":
      if (isDesktopShell()) void bringMainForward();
      break;
    case "prev":
      player.playPrev();
      break;
    case "toggle-play":
      player.togglePlaying();
      break;
    case "next":
      player.playNext();
      break;
    case "close":
      player.toggleDesktopLyrics(false);
      break;
  }
}

/** Only the main window runs the bridge: a copy of the application in another window stays out of it. */
function isMainWindow(): boolean {
  return currentWindowLabel() === MAIN_WINDOW_LABEL;
}

/** The main window's side of the desktop lyrics: publishes the player, obeys the lyrics window. */
export function DesktopLyricsBridge() {
  const [error, setError] = useState("");
  const desktopLyricsOpen = usePlayerStore((s) => s.desktopLyricsOpen);
  const generation = useRef(0);
  // Runs of the switch go one after another: a run starts once the one before it has ended, so
  // a close still on its way cannot land after a later open found the window.
  const lastRun = useRef<Promise<void>>(Promise.resolve());
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Publish on every change that the lyrics window shows.
  useEffect(() => {
    if (!isMainWindow()) return;
    publish(usePlayerStore.getState());
    return usePlayerStore.subscribe((state, previous) => {
      if (
        state.currentSong !== previous.currentSong ||
        state.currentTime !== previous.currentTime ||
        state.desktopLyricsOpen !== previous.desktopLyricsOpen ||
        state.playing !== previous.playing
      ) {
        publish(state);
      }
    });
  }, []);

  // The lyrics window's commands. One left over from an earlier run is not carried out.
  useEffect(() => {
    if (!isMainWindow()) return;
    let handled = initialHandledCommandId();
    const timer = setInterval(() => {
      const next = takeDesktopLyricsCommand(handled, readDesktopLyricsCommand());
      handled = next.handledId;
      if (next.command) carryOut(next.command);
    }, CHANNEL_POLL_MS);
    return () => clearInterval(timer);
  }, []);

  // Follow the switch: open or close the lyric windows, only the latest run acting.
  useEffect(() => {
    if (!isDesktopShell() || !isMainWindow()) return;
    const run = ++generation.current;
    const current = () => mounted.current && run === generation.current;
    const switchOff = (text: string) => {
      setError(text);
      usePlayerStore.getState().toggleDesktopLyrics(false);
    };
    const previous = lastRun.current;
    lastRun.current = (async () => {
      await previous;
      if (!current()) return;
      if (!desktopLyricsOpen) {
        await closeLyricWindows(current);
        return;
      }
      // The window reads the snapshot at once; it must already say open.
      publish(usePlayerStore.getState());
      const outcome = await openLyricsWindow(current);
      if (!current()) return;
      if (outcome.ok) setError("");
      else switchOff(`桌面歌词打开失败：${describeShellError(outcome.failure)}`);
    })().catch((failure: unknown) => {
      if (current() && desktopLyricsOpen) switchOff(`桌面歌词同步失败：${describeShellError(failure)}`);
    });
  }, [desktopLyricsOpen]);

  // The lyrics window's close button, and the main window's system close.
  useEffect(() => {
    if (!isDesktopShell() || !isMainWindow()) return;
    const stops: Array<Promise<Unlisten>> = [
      listenShellEvent(LYRICS_CLOSE_EVENT, () => usePlayerStore.getState().toggleDesktopLyrics(false)),
      onCloseRequested(() => {
        void closeLyricWindows().finally(() => {
          currentShellWindow()
            .destroy()
            .catch(() => undefined);
        });
      }),
    ];
    return () => {
      for (const stop of stops) void stop.then((unlisten) => unlisten()).catch(() => undefined);
    };
  }, []);

  useEffect(() => {
    if (!error) return;
    const timer = setTimeout(() => setError(""), ERROR_TOAST_MS);
    return () => clearTimeout(timer);
  }, [error]);

  if (!error) return null;
  return (
    <div className="desktop-lyrics-error-toast" role="alert">
      {error}
    </div>
  );
}
