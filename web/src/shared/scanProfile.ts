// The steps of a folder scan, named where they run so that the local-library bench can time them:
// its profile build (`bench/local-library/run-bench --profile`) bundles
// bench/local-library/scanProfile.ts in place of this module (web/vite.config.ts). Here each helper
// runs its work and nothing else.

/** Runs an awaited step of a scan named `phase`. */
export function timeScanStep<T>(_phase: string, work: () => Promise<T>): Promise<T> {
  return work();
}

/** Runs a step of a scan named `phase` that stays on the page's thread from start to end. */
export function timeScanWork<T>(_phase: string, work: () => T): T {
  return work();
}

/** The moment a scan reached `name`. */
export function markScan(_name: string): void {}
