import { ChevronDown } from "lucide-react";
import type { CSSProperties } from "react";
import { startWindowDrag } from "../native/windowControls";
import type { Theme } from "../shared/theme";
import { DRAG_REGION, keepDoublePressToRegions } from "../native/dragRegion";
import { ImmersiveBottomBar } from "./components/ImmersiveBottomBar";
import { ImmersiveQueuePanel } from "./components/ImmersiveQueuePanel";
import { ImmersiveStage } from "./components/ImmersiveStage";
import { ImmersiveWindowButtons } from "./components/ImmersiveWindowButtons";
import { cssUrl } from "./coverAccentRules";
import { useImmersivePage } from "./useImmersivePage";
import "./immersive.css";
import "./immersive-panels.css";

export interface ImmersivePageProps {
  theme: Theme;
  audioElement: HTMLAudioElement | null;
  onSeek: (seconds: number) => void;
}

const DRAG = DRAG_REGION;

export function ImmersivePage({ theme, audioElement, onSeek }: ImmersivePageProps) {
  const model = useImmersivePage(theme);
  const { player, accent, cover } = model;
  const song = player.currentSong;
  if (!song) return null;

  const overlayStyle = {
    "--immersive-cover-accent": accent.accent,
    "--immersive-cover-accent-soft": accent.accentSoft,
    "--immersive-cover-glow": accent.accentGlow,
    "--immersive-cover-url": cssUrl(cover),
  } as CSSProperties;

  return (
    <div
      className={`immersive-overlay immersive-style-${model.styleName}${model.reducedMotion ? " immersive-reduced-motion" : ""}`}
      style={overlayStyle}
      role="dialog"
      aria-label="沉浸播放页"
      onMouseDown={(event) => {
        // A double press maximises only on the marked elements themselves, not on a text, a
        // picture, the bottom bar or the queue inside them.
        keepDoublePressToRegions(event);
        startWindowDrag(event);
      }}
      {...DRAG}
    >
      <div className="immersive-cover-blur" aria-hidden="true" />
      <div className="immersive-backdrop" aria-hidden="true" />
      <button
        type="button"
        className="immersive-collapse"
        title="收起沉浸页"
        aria-label="收起沉浸页"
        onClick={() => player.toggleImmersive(false)}
      >
        <ChevronDown size={22} />
      </button>
      <ImmersiveWindowButtons fullscreen={model.fullscreen} onFullscreen={model.setFullscreen} />
      <ImmersiveStage model={model} song={song} audioElement={audioElement} />
      <ImmersiveBottomBar model={model} onSeek={onSeek} />
      {player.queueOpen && <ImmersiveQueuePanel model={model} />}
    </div>
  );
}
