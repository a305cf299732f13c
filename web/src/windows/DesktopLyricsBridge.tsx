import { useEffect, useRef, useState } from "react";
import {
  currentShellWindow,
  currentWindowLabel,
  isDesktopShell,
  listenShellEvent,
  onCloseRequested,
  shellWindow,
  type Unlisten,
} from "../native";
import { usePlayerStore, type PlayerStore } from "../player/store";
import {
  CHANNEL_POLL_MS,
  LYRICS_CLOSE_EVENT,
  MAIN_WINDOW_LABEL,
  buildDesktopLyricsSnapshot,
  describeShellError,
  initialHandledCommandId,
  COMMAND_KEY,
  parseDesktopLyricsCommand,
  snapshotNeedsWrite,
  takeDesktopLyricsCommand,
  writeDesktopLyricsSnapshot,
  type DesktopLyricsCommandName,
  type DesktopLyricsSnapshot,
} from "./desktopLyricsChannel";
import { storedTextReader } from "./desktopLyricsRules";
import { parseLrc } from "../lyrics/lrc";
import { closeLyricWindows, openLyricsWindow } from "./desktopLyricsWindows";
import "./desktopLyrics.css";

export const ERROR_TOAST_MS = 6000;

function snapshotOf(state: PlayerStore) {
  return buildDesktopLyricsSnapshot({
    open: state.desktopLyricsOpen,
    playing: state.playing,
    currentTime: state.currentTime,
    song: state.currentSong,
  });
}

/**
 * Writes the player's snapshot; unless `always`, only when the lyrics window would show
 * something new. It remembers the last snapshot written and whether the lyric it carries has
 * lines, parsed once per text.
 */
function snapshotPublisher(): (state: PlayerStore, always?: boolean) => void {
  let written: DesktopLyricsSnapshot | null = null;
  let lyric = { text: "", hasLines: false };
  return (state, always = false) => {
    const next = snapshotOf(state);
    if (lyric.text !== next.lyricText) lyric = { text: next.lyricText, hasLines: parseLrc(next.lyricText).length > 0 };
    if (!always && !snapshotNeedsWrite(written, next, lyric.hasLines)) return;
    // A refused write is tried again at the next change.
    if (writeDesktopLyricsSnapshot(next)) written = next;
  };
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
  const publishRef = useRef<ReturnType<typeof snapshotPublisher> | null>(null);
  publishRef.current ??= snapshotPublisher();
  const publish = publishRef.current;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Publish every change that the lyrics window shows.
  useEffect(() => {
    if (!isMainWindow()) return;
    publish(usePlayerStore.getState(), true);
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
  }, [publish]);

  // The lyrics window's commands. One left over from an earlier run is not carried out.
  useEffect(() => {
    if (!isMainWindow()) return;
    let handled = initialHandledCommandId();
    // The key's text is parsed again only when it changed since the last poll.
    const readCommand = storedTextReader(COMMAND_KEY, parseDesktopLyricsCommand);
    const timer = setInterval(() => {
      const next = takeDesktopLyricsCommand(handled, readCommand());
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
      publish(usePlayerStore.getState(), true);
      const outcome = await openLyricsWindow(current);
      if (!current()) return;
      if (outcome.ok) setError("");
      else switchOff(`桌面歌词打开失败：${describeShellError(outcome.failure)}`);
    })().catch((failure: unknown) => {
      if (current() && desktopLyricsOpen) switchOff(`桌面歌词同步失败：${describeShellError(failure)}`);
    });
  }, [desktopLyricsOpen, publish]);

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
