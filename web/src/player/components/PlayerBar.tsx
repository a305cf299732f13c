import { Suspense, lazy } from "react";
import { currentLyricText } from "../../lyrics/lrc";
import { isDesktopShell } from "../../native";
import type { Theme } from "../../skins/theme";
import { NowPlaying, PlayerCenter, PlayerExtra } from "./PlayerBarSections";
import { QueueDrawer } from "./QueueDrawer";
import { seekTo } from "./usePageAudioEngine";
import { usePlayerBar } from "./usePlayerBar";
import "./playerBar.css";

// The immersive view loads the first time it is opened.
const ImmersivePage = lazy(() => import("../../immersive/ImmersivePage").then((m) => ({ default: m.ImmersivePage })));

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
          <div className="desktop-lyrics-preview-line">{currentLyricText(model.lyricText, model.currentTime) || "暂无歌词"}</div>
        </div>
      )}
    </>
  );
}
