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
  // What the poll compares against: the lines and offset of the last render.
  const shownRef = useRef({ lines, offset });
  shownRef.current = { lines, offset };

  // The shared keys, every 120 ms. A key whose text is the same as at the last poll is not
  // parsed again and changes nothing; only a change on screen renders. The shown snapshot may be
  // an older one that showed the same, so a new offset compares the latest one again.
  useEffect(() => {
    const readSnapshot = storedTextReader(SNAPSHOT_KEY, parseDesktopLyricsSnapshot);
    const readPrefs = storedTextReader(PREFS_KEY, parseDesktopLyricsPrefs);
    const readFontSize = storedTextReader(FONT_SIZE_KEY, parseLyricFontSize);
    const readPosition = storedTextReader(POSITION_KEY, parseLyricPosition);
    let seen: { snapshot?: DesktopLyricsSnapshot; offset?: number; prefs?: DesktopLyricsPrefs } = {};
    const timer = setInterval(() => {
      const next = readSnapshot();
      if (next !== seen.snapshot || shownRef.current.offset !== seen.offset) {
        setSnapshot((current) => {
          if (current.lyricText !== next.lyricText) return next;
          return sameShownLyric(current, next, shownRef.current.lines, shownRef.current.offset) ? current : next;
        });
      }
      const nextPrefs = readPrefs();
      if (nextPrefs !== seen.prefs) setPrefs((current) => (sameLyricsPrefs(current, nextPrefs) ? current : nextPrefs));
      seen = { snapshot: next, offset: shownRef.current.offset, prefs: nextPrefs };
      setFontSize(readFontSize());
      setPosition(readPosition());
    }, CHANNEL_POLL_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    setOffset(readLyricOffset(snapshot.songKey));
  }, [snapshot.songKey]);

  return { snapshot, prefs, fontSize, position, lines, offset, setOffset };
}
