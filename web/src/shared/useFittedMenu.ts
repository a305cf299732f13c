import { useLayoutEffect, useState, type CSSProperties, type RefObject } from "react";
import { fitMenu } from "./menuRules";

/**
 * The position style of a context menu opened at (`x`, `y`): measured once it is laid out, and
 * placed by `fitMenu` inside the window before it is painted. Until then it is laid out at the
 * pointer, unseen.
 */
export function useFittedMenu(ref: RefObject<HTMLElement | null>, x: number, y: number): CSSProperties {
  const [placed, setPlaced] = useState<{ at: string; left: number; top: number } | null>(null);
  const at = `${x},${y}`;
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    const root = document.documentElement;
    const fitted = fitMenu(
      { x, y },
      { width: menu.offsetWidth, height: menu.offsetHeight },
      { width: root.clientWidth, height: root.clientHeight },
    );
    setPlaced({ at: `${x},${y}`, left: fitted.x, top: fitted.y });
  }, [ref, x, y]);
  if (placed?.at === at) return { left: placed.left, top: placed.top };
  return { left: x, top: y, visibility: "hidden" };
}
