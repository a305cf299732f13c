// The full-screen player's state: the player, the look (style, cover and its accent), the pop-overs,
// the effect, full screen and the song's actions.
import { useEffect, useRef, useState } from "react";
import { readFullscreen } from "../native/windowControls";
import { isDesktopShell } from "../native";
import { useShallow } from "zustand/react/shallow";
import { usePlayerStore, type PlayerStore } from "../player/store";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { songCoverPath, songCoverUrl } from "../shared/playerHelpers";
import { resolveImmersiveStyle, useImmersiveStyleStore } from "../shared/immersiveStyle";
import type { Theme } from "../shared/theme";
import { useOutsidePress } from "../shared/useOutsidePress";
import { useCoverAccent } from "./useCoverAccent";
import { useImmersivePopovers } from "./useImmersivePopovers";
import { useImmersiveSongActions } from "./useImmersiveSongActions";
import type { ImmersiveEffect } from "./immersiveRules";

function withoutPosition(state: PlayerStore): Omit<PlayerStore, "currentTime"> {
  const rest: Partial<PlayerStore> = { ...state };
  delete rest.currentTime;
  return rest as Omit<PlayerStore, "currentTime">;
}

export function useImmersivePage(theme: Theme) {
  // Everything of the player but the position: the parts that show it follow it themselves.
  const player = usePlayerStore(useShallow(withoutPosition));
  const styleSource = useImmersiveStyleStore((s) => s.immersiveStyleSource);
  const globalStyle = useImmersiveStyleStore((s) => s.immersiveGlobalStyle);
  const reducedMotion = useImmersiveStyleStore((s) => s.immersiveReducedMotion);
  // Presses outside the open pop-over close it; presses outside the queue panel and its button
  // close the queue, and so do presses on the stage.
  const popovers = useImmersivePopovers();
  const [effect, setEffect] = useState<ImmersiveEffect>("none");
  const [fullscreen, setFullscreen] = useState(false);
  const queuePanelRef = useRef<HTMLElement | null>(null);
  const queueButtonRef = useRef<HTMLButtonElement | null>(null);
  const actions = useImmersiveSongActions(player.currentSong, popovers.popover === "playlist");

  const coverPath = songCoverPath(player.currentSong);
  const cached = useCachedMediaUrl(coverPath);
  const cover = cached || songCoverUrl(player.currentSong);
  const styleName = resolveImmersiveStyle(styleSource, globalStyle, theme);
  const accent = useCoverAccent(cover, styleSource === "cover");

  useEffect(() => {
    if (isDesktopShell()) readFullscreen().then(setFullscreen, () => undefined);
  }, []);
  useOutsidePress(player.queueOpen, [queuePanelRef, queueButtonRef], () => player.toggleQueue(false));

  return {
    player,
    reducedMotion,
    styleName,
    cover,
    accent,
    ...popovers,
    effect,
    setEffect,
    fullscreen,
    setFullscreen,
    queuePanelRef,
    queueButtonRef,
    ...actions,
  };
}

export type ImmersiveModel = ReturnType<typeof useImmersivePage>;
