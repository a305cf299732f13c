// Where a folder scan's time goes, for the local-library bench's profile build only
// (`bench/local-library/run-bench --profile`, which builds the page with ORVALE_SCAN_PROFILE=1).
// In every other build the flag is the constant false (or not defined at all, in builds of these
// sources by other configurations, such as the benches'): each helper below runs its work and
// nothing else, and the bundler drops the rest.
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

const PROFILED = typeof __ORVALE_SCAN_PROFILE__ !== "undefined" && __ORVALE_SCAN_PROFILE__;

const profile: ScanProfile = { phases: {}, marks: {} };

if (PROFILED) {
  (window as unknown as { __orvaleScanProfile: unknown }).__orvaleScanProfile = {
    read: () => JSON.parse(JSON.stringify(profile)) as ScanProfile,
    reset: () => {
      profile.phases = {};
      profile.marks = {};
    },
  };
}

function add(phase: string, ms: number): void {
  const total = (profile.phases[phase] ??= { ms: 0, count: 0 });
  total.ms += ms;
  total.count += 1;
}

/** Times an awaited step under `phase`. */
export function timeScanStep<T>(phase: string, work: () => Promise<T>): Promise<T> {
  if (!PROFILED) return work();
  const start = performance.now();
  return work().finally(() => add(phase, performance.now() - start));
}

/** Times a step that runs on the page's thread from start to end under `phase`. */
export function timeScanWork<T>(phase: string, work: () => T): T {
  if (!PROFILED) return work();
  const start = performance.now();
  try {
    return work();
  } finally {
    add(phase, performance.now() - start);
  }
}

/** Notes the moment a scan reached `name` (the last time it did). */
export function markScan(name: string): void {
  if (PROFILED) profile.marks[name] = performance.now();
}
