import { useEffect, useState, type CSSProperties } from "react";
import { isDesktopShell } from "../native";
import { formatLyricOffset, readLyricsLocked, shownLyric, writeLyricsLocked } from "./desktopLyricsRules";
import { LyricFill } from "./components/LyricFill";
import { LyricsToolbar } from "./components/LyricsToolbar";
import { DRAG_REGION, keepDoublePressToRegions } from "../native/dragRegion";
import { closeSelf, dockLyricsWindow } from "./lyricsWindowShell";
import { useLyricsClickThrough } from "./useLyricsClickThrough";
import { useLyricsToolbarActions } from "./useLyricsToolbarActions";
import { useSharedLyricsState } from "./useSharedLyricsState";
import "./desktopLyrics.css";

const DRAG = DRAG_REGION;

/** The floating lyric line over other programs. */
export function DesktopLyricsWindow() {
  const { snapshot, prefs, fontSize, position, lines, offset, setOffset } = useSharedLyricsState();
  const [locked, setLocked] = useState(readLyricsLocked);
  const inShell = isDesktopShell();

  useEffect(() => {
    writeLyricsLocked(locked);
  }, [locked]);

  useEffect(() => {
    if (!snapshot.open && inShell) void closeSelf();
  }, [snapshot.open, inShell]);

  useEffect(() => {
    if (inShell) dockLyricsWindow(position).catch(() => undefined);
  }, [position, inShell]);

  const { interactive, lineRef, toolbarRef, settingsButtonRef } = useLyricsClickThrough(inShell);
  const onTool = useLyricsToolbarActions({ songKey: snapshot.songKey, offset, setOffset, setLocked, inShell });

  const { text, fill } = shownLyric(lines, snapshot, offset);
  const drag = locked ? {} : DRAG;
  const windowStyle = {
    "--lyric-done-color": prefs.doneColor,
    "--lyric-pending-color": prefs.pendingColor,
    "--desktop-lyrics-panel-bg": prefs.panelColor,
    "--desktop-lyrics-font-size": `${fontSize}px`,
  } as CSSProperties;

  return (
    <div
      className={`desktop-lyrics-window${snapshot.playing ? " playing" : ""}${locked ? " locked" : ""}`}
      data-view="desktop-lyrics"
      data-interactive={interactive ? "true" : "false"}
      style={windowStyle}
      onMouseDown={keepDoublePressToRegions}
      {...drag}
    >
      <div className="desktop-lyrics-card" {...drag}>
        <LyricsToolbar
          toolbarRef={toolbarRef}
          settingsButtonRef={settingsButtonRef}
          playing={snapshot.playing}
          locked={locked}
          offsetText={formatLyricOffset(offset)}
          onTool={onTool}
        />
        <div className={`desktop-lyrics-lines align-${prefs.align}`} {...drag}>
          <div ref={lineRef} className="desktop-lyrics-line active" style={{ ["--lyric-progress" as string]: `${fill}%` }} {...drag}>
            {text}
            <LyricFill text={text} />
          </div>
        </div>
      </div>
    </div>
  );
}
