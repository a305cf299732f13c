import { Suspense, lazy, useMemo } from "react";
import { findCurrentLyricIndex, parseLrc } from "../../lyrics/lrc";
import { isDesktopShell } from "../../native";
import type { Theme } from "../../skins/theme";
import { NowPlaying, PlayerCenter, PlayerExtra } from "./PlayerBarSections";
import { QueueDrawer } from "./QueueDrawer";
import { seekTo } from "./usePageAudioEngine";
import { usePlayerBar } from "./usePlayerBar";
import { usePlayerStore } from "../store/playerStore";
import { useWhileVisible } from "../../shared/usePageVisible";
import "./playerBar.css";

// The immersive view loads the first time it is opened.
const ImmersivePage = lazy(() => import("../../immersive/ImmersivePage").then((m) => ({ default: m.ImmersivePage })));

/** The in-page lyric line: parsed once per lyric, rendered again only when the current line changes. */
function PreviewLine() {
  const lyricText = usePlayerStore((s) => s.currentSong?.lyricText);
  const lines = useMemo(() => parseLrc(lyricText), [lyricText]);
  const index = useWhileVisible(usePlayerStore, (s) => findCurrentLyricIndex(lines, s.currentTime));
  return <div className="desktop-lyrics-preview-line">{(index >= 0 ? lines[index]?.text : "") || "暂无歌词"}</div>;
}

export interface PlayerBarProps {
  theme?: Theme;
  onPageChange?: (page: "library-singer-detail") => void;
}

export function PlayerBar({ theme = "dark", onPageChange }: PlayerBarProps = {}) {
  const model = usePlayerBar();
  const { audioRef, currentSong, queueOpen, immersiveOpen, desktopLyricsOpen } = model;
  const title = currentSong ? String(currentSong.title ?? "") : "";

  return (
    <>
      <footer className="player-bar">
        <audio ref={audioRef} preload="auto" />
        <NowPlaying model={model} onPageChange={onPageChange} />
        <PlayerCenter model={model} />
        <PlayerExtra model={model} />
      </footer>

      {queueOpen && !immersiveOpen && <QueueDrawer ref={model.drawerRef} />}

      {immersiveOpen && currentSong && (
        <Suspense fallback={null}>
          <ImmersivePage theme={theme} audioElement={audioRef.current} onSeek={seekTo} />
        </Suspense>
      )}

      {!isDesktopShell() && desktopLyricsOpen && (
        <div className="desktop-lyrics-preview" role="status">
          <div className="desktop-lyrics-preview-title">{title || "桌面歌词"}</div>
          <PreviewLine />
        </div>
      )}
    </>
  );
}
