// Long work on the page's thread (a scan's songs, the passes over a long list) goes in slices that
// each end well inside a frame, so that the page keeps painting, scrolling and answering clicks.
import { nextTask } from "./nextTask";

/** How long one slice of work may hold the page's thread. */
export const SLICE_BUDGET_MS = 12;

interface PageScheduler {
  yield?: () => Promise<void>;
}

/**
 * Gives the page's thread back: to input and a frame first where the engine can say so
 * (`scheduler.yield`), else to whatever is queued, through a task of its own.
 */
export function yieldToFrame(): Promise<void> {
  const scheduler = (globalThis as { scheduler?: PageScheduler }).scheduler;
  if (typeof scheduler?.yield === "function") return scheduler.yield();
  return nextTask();
}

/**
 * A clock for work that goes on item by item: `due()` says whether the slice has used its budget,
 * `pause()` yields when it has and starts the next slice.
 */
export function sliceClock(budgetMs = SLICE_BUDGET_MS, now: () => number = () => performance.now()) {
  let start = now();
  const due = () => now() - start >= budgetMs;
  return {
    due,
    async pause(): Promise<void> {
      if (!due()) return;
      await yieldToFrame();
      start = now();
    },
  };
}

/**
 * `work` of every item in order, in slices of at most about `budgetMs` each (an item is never
 * split). The results are in the items' order.
 */
export async function mapInSlices<T, R>(
  items: readonly T[],
  work: (item: T, index: number) => R,
  budgetMs = SLICE_BUDGET_MS,
): Promise<R[]> {
  const out = new Array<R>(items.length);
  const clock = sliceClock(budgetMs);
  for (let i = 0; i < items.length; i++) {
    if (clock.due()) await clock.pause();
    out[i] = work(items[i], i);
  }
  return out;
}

/** How long a write held for the next paint waits at most: a hidden window paints no frames. */
export const AFTER_PAINT_LATEST_MS = 500;

/**
 * Runs `work` once, in a task of its own after the next frame is painted (or after
 * `AFTER_PAINT_LATEST_MS` when no frame comes first); returns the way to call it off.
 */
export function afterNextPaint(work: () => void): () => void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    work();
  };
  // A task posted from a frame's callback runs once that frame has been painted.
  const frame = typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => void nextTask().then(run)) : 0;
  const timer = setTimeout(run, AFTER_PAINT_LATEST_MS);
  return () => {
    done = true;
    if (typeof cancelAnimationFrame === "function") cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
