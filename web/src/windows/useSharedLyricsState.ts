import { useEffect, useMemo, useRef, useState } from "react";
import { parseLrc } from "../lyrics/lrc";
import {
  CHANNEL_POLL_MS,
  parseDesktopLyricsSnapshot,
  readDesktopLyricsSnapshot,
  SNAPSHOT_KEY,
  type DesktopLyricsSnapshot,
} from "./desktopLyricsChannel";
import {
  FONT_SIZE_KEY,
  parseDesktopLyricsPrefs,
  parseLyricFontSize,
  parseLyricPosition,
  POSITION_KEY,
  PREFS_KEY,
  readDesktopLyricsPrefs,
  readLyricFontSize,
  readLyricOffset,
  readLyricPosition,
  sameLyricsPrefs,
  sameShownLyric,
  storedTextReader,
  type DesktopLyricsPrefs,
} from "./desktopLyricsRules";

/** What the main window and the settings publish for the lyrics window, and the song's lyric offset. */
export function useSharedLyricsState() {
  const [snapshot, setSnapshot] = useState(readDesktopLyricsSnapshot);
  const [prefs, setPrefs] = useState(readDesktopLyricsPrefs);
  const [fontSize, setFontSize] = useState(readLyricFontSize);
  const [position, setPosition] = useState(readLyricPosition);
  const [offset, setOffset] = useState(() => readLyricOffset(snapshot.songKey));
  const lines = useMemo(() => parseLrc(snapshot.lyricText), [snapshot.lyricText]);
  // What the poll compares against: the snapshot, lines and offset of the last render.
  const shownRef = useRef({ snapshot, lines, offset });
  shownRef.current = { snapshot, lines, offset };

  // The shared keys, every 120 ms. A key whose text is the same as at the last poll is not
  // parsed again and changes nothing; only a change on screen renders. The shown snapshot may be
  // an older one that showed the same, so a new offset compares the latest one again.
  useEffect(() => {
    const readSnapshot = storedTextReader(SNAPSHOT_KEY, parseDesktopLyricsSnapshot);
    const readPrefs = storedTextReader(PREFS_KEY, parseDesktopLyricsPrefs);
    const readFontSize = storedTextReader(FONT_SIZE_KEY, parseLyricFontSize);
    const readPosition = storedTextReader(POSITION_KEY, parseLyricPosition);
    let seen: { snapshot?: DesktopLyricsSnapshot; offset?: number; prefs?: DesktopLyricsPrefs; fontSize?: number; position?: string } = {};
    const timer = setInterval(() => {
      const next = readSnapshot();
      // Decided here rather than in an updater: an update that gives back the same state can
      // still make React run the window once more.
      if (next !== seen.snapshot || shownRef.current.offset !== seen.offset) {
        const { snapshot: current, lines: shownLines, offset: shownOffset } = shownRef.current;
        if (current.lyricText !== next.lyricText || !sameShownLyric(current, next, shownLines, shownOffset)) setSnapshot(next);
      }
      const nextPrefs = readPrefs();
      if (nextPrefs !== seen.prefs) setPrefs((current) => (sameLyricsPrefs(current, nextPrefs) ? current : nextPrefs));
      // The same goes for a value set again as it was: only a change is set.
      const nextFontSize = readFontSize();
      if (nextFontSize !== seen.fontSize) setFontSize(nextFontSize);
      const nextPosition = readPosition();
      if (nextPosition !== seen.position) setPosition(nextPosition);
      seen = { snapshot: next, offset: shownRef.current.offset, prefs: nextPrefs, fontSize: nextFontSize, position: nextPosition };
    }, CHANNEL_POLL_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    setOffset(readLyricOffset(snapshot.songKey));
  }, [snapshot.songKey]);

  return { snapshot, prefs, fontSize, position, lines, offset, setOffset };
}
