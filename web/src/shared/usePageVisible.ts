import { useRef, useSyncExternalStore } from "react";

function subscribe(onChange: () => void): () => void {
  document.addEventListener("visibilitychange", onChange);
  return () => document.removeEventListener("visibilitychange", onChange);
}

const isVisible = () => document.visibilityState !== "hidden";

/** Whether the page is shown; false while its window is minimised or hidden. */
export function usePageVisible(): boolean {
  return useSyncExternalStore(subscribe, isVisible, () => true);
}

/**
 * A store selection that holds still while the page is hidden: nothing on a hidden page is
 * seen, so a value that changes several times a second (the position) renders nothing then;
 * the page renders the latest value as soon as it is shown again.
 */
export function useWhileVisible<S, T>(useStore: <U>(selector: (state: S) => U) => U, selector: (state: S) => T): T {
  const visible = usePageVisible();
  const held = useRef<{ value: T } | null>(null);
  return useStore((state) => {
    if (visible || held.current === null) held.current = { value: selector(state) };
    return held.current.value;
  });
}
