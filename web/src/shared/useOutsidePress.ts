import { useEffect, useRef, type RefObject } from "react";

/**
 * While `open`, a press (mouse down) anywhere outside every element of `refs` calls `onOutside`.
 * An element not on screen (an empty ref) counts as outside. The refs are stable objects; the
 * latest `onOutside` is the one called.
 */
export function useOutsidePress(open: boolean, refs: ReadonlyArray<RefObject<Element | null>>, onOutside: () => void): void {
  const latest = useRef({ refs, onOutside });
  latest.current = { refs, onOutside };
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (!target) return;
      if (latest.current.refs.every((ref) => !ref.current || !ref.current.contains(target))) latest.current.onOutside();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);
}
