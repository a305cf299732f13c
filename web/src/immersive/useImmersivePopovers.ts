import { useRef, useState } from "react";
import { useOutsidePress } from "../shared/useOutsidePress";

export type Popover = "mode" | "volume" | "effect" | "playlist" | null;

/** Which pop-over of the bottom bar is open; a press outside the open one closes it. */
export function useImmersivePopovers() {
  const [popover, setPopover] = useState<Popover>(null);
  const groupRefs = {
    mode: useRef<HTMLDivElement | null>(null),
    volume: useRef<HTMLDivElement | null>(null),
    effect: useRef<HTMLDivElement | null>(null),
    playlist: useRef<HTMLDivElement | null>(null),
  };
  const noRef = useRef<HTMLDivElement | null>(null);
  useOutsidePress(popover !== null, [popover ? groupRefs[popover] : noRef], () => setPopover(null));
  const togglePopover = (name: Exclude<Popover, null>) => setPopover((open) => (open === name ? null : name));
  return { popover, setPopover, togglePopover, groupRefs };
}
