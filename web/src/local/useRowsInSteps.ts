// The rows of a table shown anew put on screen a few per frame.
import { useEffect, useState } from "react";
import { afterNextPaint } from "../shared/yieldToFrame";
import { FIRST_ROWS, nextRowLimit, ROWS_PER_FRAME } from "./localRules";

/**
 * How many of the wanted rows (`inView`: the rows in view and either side) the table holds on screen
 * now. While `shown` is false (no row to show), the next show starts again from the first step;
 * each later step comes once the frame of the last one has been painted, and once every wanted row
 * is on the limit is gone. A table that is `scrolled` has no limit: rows scrolled into view are
 * never held back.
 */
export function useRowsInSteps(shown: boolean, inView: number, scrolled: boolean, first = FIRST_ROWS, step = ROWS_PER_FRAME): number {
  const [limit, setLimit] = useState(first);
  const [lastShown, setLastShown] = useState(shown);
  // A table that stops showing rows starts over with its next ones (a state change during render:
  // React renders again at once, before anything is committed).
  if (lastShown !== shown) {
    setLastShown(shown);
    if (!shown) setLimit(first);
  }
  if (shown && scrolled && limit < Infinity) setLimit(Infinity);
  const pending = shown && limit < Infinity;
  useEffect(() => {
    if (!pending) return;
    // One step per painted frame: each step's rows are styled, laid out and painted in frames of
    // their own.
    return afterNextPaint(() => setLimit((now) => nextRowLimit(now, inView, step)));
  }, [pending, limit, inView, step]);
  return limit;
}
