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

interface ScanProfile {
  phases: Record<string, PhaseTotal>;
  marks: Record<string, number>;
}

const profile: ScanProfile = { phases: {}, marks: {} };

(window as unknown as { __orvaleScanProfile: unknown }).__orvaleScanProfile = {
  read: () => JSON.parse(JSON.stringify(profile)) as ScanProfile,
  reset: () => {
    profile.phases = {};
    profile.marks = {};
  },
};

function add(phase: string, ms: number): void {
  const total = (profile.phases[phase] ??= { ms: 0, count: 0 });
  total.ms += ms;
  total.count += 1;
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
    add(phase, performance.now() - start);
  }
}

/** Notes the moment a scan reached `name` (the last time it did). */
export function markScan(name: string): void {
  profile.marks[name] = performance.now();
}
