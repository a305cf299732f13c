import { observeElementRect, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import type { RefObject } from "react";

/** What the table shows before its first layout, and where nothing is laid out at all. */
const UNLAID_RECT = { width: 1200, height: 720 };

/**
 * The rows of a long table that are in view (plus a few either side), for rows of one fixed height
 * inside their own scrolling box.
 */
export function useFixedRows(
  count: number,
  rowHeight: number,
  getKey: (index: number) => string | number,
  scroller: RefObject<HTMLDivElement | null>,
): Virtualizer<HTMLDivElement, Element> {
  return useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    getItemKey: getKey,
    overscan: 8,
    initialRect: UNLAID_RECT,
    observeElementRect: (instance, report) =>
      observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : UNLAID_RECT)),
  });
}
