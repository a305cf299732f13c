// The pop-over list of play modes, shared by the player bar and the immersive view.
import type { PlayMode } from "../store/queueRules";
import { PLAY_MODE_ORDER, playModeInfo } from "../../shared/playerHelpers";

export function PlayModeMenu({
  className,
  optionClassName,
  current,
  onChoose,
}: {
  className: string;
  /** A class every option carries beside "active". */
  optionClassName?: string;
  current: string;
  onChoose: (mode: PlayMode) => void;
}) {
  return (
    <div className={className} role="menu">
      {PLAY_MODE_ORDER.map((mode) => {
        const info = playModeInfo(mode);
        const Icon = info.icon;
        const classes = [optionClassName, mode === current ? "active" : ""].filter(Boolean).join(" ");
        return (
          <button
            key={mode}
            type="button"
            role="menuitemradio"
            aria-checked={mode === current}
            className={classes || undefined}
            onClick={() => onChoose(mode as PlayMode)}
          >
            <Icon size={15} />
            <span>{info.label}</span>
          </button>
        );
      })}
    </div>
  );
}
