import { Suspense, useMemo, type ComponentType } from "react";
import { findCurrentLyricIndex, parseLrc } from "../../lyrics/lrc";
import { isDesktopShell } from "../../native";
import type { Theme } from "../../shared/theme";
import { NowPlaying, PlayerCenter, PlayerExtra } from "./PlayerBarSections";
import { QueueDrawer } from "./QueueDrawer";
import { seekTo } from "./usePageAudioEngine";
import { usePlayerBar } from "./usePlayerBar";
import { usePlayerStore } from "../store/playerStore";
import { useWhileVisible } from "../../shared/usePageVisible";
import "./playerBar.css";

/** The in-page lyric line: parsed once per lyric, rendered again only when the current line changes. */
function PreviewLine() {
  const lyricText = usePlayerStore((s) => s.currentSong?.lyricText);
  const lines = useMemo(() => parseLrc(lyricText), [lyricText]);
  const index = useWhileVisible(usePlayerStore, (s) => findCurrentLyricIndex(lines, s.currentTime));
  return <div className="desktop-lyrics-preview-line">{(index >= 0 ? lines[index]?.text : "") || "暂无歌词"}</div>;
}

/** What the bar hands the immersive view it opens over the page. */
export interface ImmersiveViewProps {
  theme: Theme;
  audioElement: HTMLAudioElement | null;
  onSeek: (seconds: number) => void;
}

export interface PlayerBarProps {
  theme?: Theme;
  onPageChange?: (page: "library-singer-detail") => void;
  /** The immersive view, put in by the app (it may load lazily: the bar waits for it in a Suspense). */
  immersiveView: ComponentType<ImmersiveViewProps>;
}

export function PlayerBar({ theme = "dark", onPageChange, immersiveView: ImmersiveView }: PlayerBarProps) {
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
          <ImmersiveView theme={theme} audioElement={audioRef.current} onSeek={seekTo} />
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
