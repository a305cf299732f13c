/** How long media that failed while starting is left alone before the element is loaded again. */
export const FAILED_START_SETTLE_MS = 1000;
/** The longest a load waits for the element's current start to settle. */
export const START_SETTLE_BOUND_MS = 2000;

export interface LoadGateTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/**
 * Keeps the audio element from being loaded again while its media is still starting. The web
 * engine's media pipeline, while it starts, has its streaming threads wait on the page's thread,
 * and tearing that pipeline down from the page's thread at that moment (a new source, `load()`)
 * hangs the page for good. So work that replaces the element's media waits until the start has
 * settled: the media has its metadata, or it failed and the engine's own work on it has had a
 * moment to end, or the bound has passed. Only the latest waiting work runs.
 */
export interface LoadGate {
  /** The element was given media to open: a start is under way. */
  started(): void;
  /** The element's media has its metadata: the start is over. */
  settled(): void;
  /** The element's media failed: the start is over once the engine has had a moment to finish with it. */
  failed(): void;
  /** Runs `work` now when no start is under way, else once it has settled, unless later work replaces it. */
  run(work: () => void): void;
  /** Whether work is waiting for a start to settle. */
  waiting(): boolean;
  /** Drops the waiting work and the timer (the engine stopped). */
  dispose(): void;
}

export function createLoadGate(timers: LoadGateTimers = globalThis): LoadGate {
  let busy = false;
  let pending: (() => void) | null = null;
  let timer: unknown = null;

  const clearTimer = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };

  const release = () => {
    clearTimer();
    busy = false;
    const work = pending;
    pending = null;
    work?.();
  };

  const holdFor = (ms: number) => {
    clearTimer();
    busy = true;
    timer = timers.setTimeout(release, ms);
  };

  return {
    started: () => holdFor(START_SETTLE_BOUND_MS),
    settled: () => {
      if (busy) release();
    },
    failed: () => holdFor(FAILED_START_SETTLE_MS),
    run(work) {
      if (busy) pending = work;
      else work();
    },
    waiting: () => pending !== null,
    dispose() {
      clearTimer();
      pending = null;
      busy = false;
    },
  };
}
