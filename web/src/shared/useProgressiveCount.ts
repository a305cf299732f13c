import { useEffect, useState } from "react";

/**
 * How many items of a long list to put on screen: a first batch at once, then one more batch
 * per task, so a reply of hundreds of rows never holds the window in one long task.
 */
export function useProgressiveCount(total: number, batch = 60): number {
  const [state, setState] = useState({ total, count: Math.min(total, batch) });
  if (state.total !== total) setState({ total, count: Math.min(total, batch) });
  const count = state.total === total ? state.count : Math.min(total, batch);
  useEffect(() => {
    if (count >= total) return;
    const timer = setTimeout(() => setState((s) => (s.total === total ? { total, count: Math.min(total, s.count + batch) } : s)), 0);
    return () => clearTimeout(timer);
  }, [count, total, batch]);
  return count;
}
