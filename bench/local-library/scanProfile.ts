// Where a folder scan's time goes, for the local-library bench's profile build only
// (`bench/local-library/run-bench --profile`, which builds the page with ORVALE_SCAN_PROFILE=1):
// web/vite.config.ts then bundles this module in place of the page's web/src/shared/scanProfile.ts,
// whose helpers only run their work, so the product page carries none of this.
//
// A phase's figures are the sum of its calls' times and their count. Calls of an awaited phase
// overlap when they run side by side (head reads four at a time), so their sum is more than the
// wall-clock time they take; the marks give the scan's wall-clock steps.

interface PhaseTotal {
  ms: number;
  count: number;
}

/** A stretch in which the page's thread ran no other task, with the timed steps that ran inside it. */
interface HeldThread {
  start: number;
  ms: number;
  steps: Record<string, number>;
}

interface ScanProfile {
  phases: Record<string, PhaseTotal>;
  marks: Record<string, number>;
  /** The longest stretches the thread was held, longest first. */
  held: HeldThread[];
}

/** How long a stretch must hold the thread to be kept, and how many are kept. */
const HELD_FROM_MS = 25;
const HELD_KEPT = 12;

const profile: ScanProfile = { phases: {}, marks: {}, held: [] };
/** The steps timed on the thread since the last message of the watch below, with their times. */
let stepsSinceTask: Record<string, number> = {};

/**
 * Messages posted back to back: the gap between two of them is a task (or a frame's work) that held
 * the thread, and the steps timed in between are what of it was the page's own code.
 */
function watchThread(): void {
  const channel = new MessageChannel();
  let last = performance.now();
  channel.port1.onmessage = () => {
    const now = performance.now();
    if (now - last >= HELD_FROM_MS) {
      profile.held.push({ start: last, ms: now - last, steps: stepsSinceTask });
      profile.held.sort((a, b) => b.ms - a.ms);
      profile.held.length = Math.min(profile.held.length, HELD_KEPT);
    }
    stepsSinceTask = {};
    last = now;
    channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
}
watchThread();

(window as unknown as { __orvaleScanProfile: unknown }).__orvaleScanProfile = {
  read: () => JSON.parse(JSON.stringify(profile)) as ScanProfile,
  reset: () => {
    profile.phases = {};
    profile.marks = {};
    profile.held = [];
  },
};

function add(phase: string, ms: number): void {
  const total = (profile.phases[phase] ??= { ms: 0, count: 0 });
  total.ms += ms;
  total.count += 1;
}

function addStep(phase: string, ms: number): void {
  add(phase, ms);
  stepsSinceTask[phase] = (stepsSinceTask[phase] ?? 0) + ms;
}

/** Times an awaited step under `phase`. */
export function timeScanStep<T>(phase: string, work: () => Promise<T>): Promise<T> {
  const start = performance.now();
  return work().finally(() => add(phase, performance.now() - start));
}

/** Times a step that runs on the page's thread from start to end under `phase`. */
export function timeScanWork<T>(phase: string, work: () => T): T {
  const start = performance.now();
  try {
    return work();
  } finally {
    addStep(phase, performance.now() - start);
  }
}

/** Notes the moment a scan reached `name` (the last time it did). */
export function markScan(name: string): void {
  profile.marks[name] = performance.now();
}
