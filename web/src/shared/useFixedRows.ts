import { observeElementRect, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import type { RefObject } from "react";

/** The width a table is taken to have before its first layout, and where nothing is laid out at all. */
const UNLAID_WIDTH = 1200;
/** The height taken in the same cases, for a table that does not know the height of its box. */
const UNLAID_HEIGHT = 720;

/**
 * The rows of a long table that are in view (plus a few either side), for rows of one fixed height
 * inside their own scrolling box. `unlaidHeight` is the height the box will have once laid out, for
 * a table that knows it: the first rows put on screen are then the ones that stay, instead of a
 * guess corrected by a second render as soon as the box is measured, in the same task.
 */
export function useFixedRows(
  count: number,
  rowHeight: number,
  getKey: (index: number) => string | number,
  scroller: RefObject<HTMLDivElement | null>,
  unlaidHeight = UNLAID_HEIGHT,
): Virtualizer<HTMLDivElement, Element> {
  const unlaid = { width: UNLAID_WIDTH, height: unlaidHeight };
  return useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    getItemKey: getKey,
    overscan: 8,
    initialRect: unlaid,
    observeElementRect: (instance, report) => observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : unlaid)),
  });
}
