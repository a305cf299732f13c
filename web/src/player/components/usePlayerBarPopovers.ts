import { useRef, useState } from "react";
import { useOutsidePress } from "../../shared/useOutsidePress";
import { usePlayerStore } from "../store/playerStore";

/** The bar's mode and volume pop-overs and the queue drawer: a press outside closes each. */
export function usePlayerBarPopovers(queueOpen: boolean, immersiveOpen: boolean) {
  const [modeOpen, setModeOpen] = useState(false);
  const [volumeOpen, setVolumeOpen] = useState(false);
  const modeGroup = useRef<HTMLDivElement | null>(null);
  const volumeGroup = useRef<HTMLDivElement | null>(null);
  const drawerRef = useRef<HTMLElement | null>(null);
  const queueButtonRef = useRef<HTMLButtonElement | null>(null);

  useOutsidePress(volumeOpen, [volumeGroup], () => setVolumeOpen(false));
  useOutsidePress(modeOpen, [modeGroup], () => setModeOpen(false));
  useOutsidePress(queueOpen && !immersiveOpen, [drawerRef, queueButtonRef], () => usePlayerStore.getState().toggleQueue(false));

  return { modeOpen, setModeOpen, volumeOpen, setVolumeOpen, modeGroup, volumeGroup, drawerRef, queueButtonRef };
}
