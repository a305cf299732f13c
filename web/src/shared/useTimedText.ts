import { useCallback, useEffect, useState } from "react";

/** A text that clears itself `ms` after it was last set (notices and toasts). */
export function useTimedText(ms: number): [string, (text: string) => void] {
  const [state, setState] = useState<{ text: string; serial: number }>({ text: "", serial: 0 });
  useEffect(() => {
    if (!state.text) return;
    const timer = window.setTimeout(
      () => setState((current) => (current.serial === state.serial ? { ...current, text: "" } : current)),
      ms,
    );
    return () => window.clearTimeout(timer);
  }, [state, ms]);
  const set = useCallback((text: string) => setState((current) => ({ text, serial: current.serial + 1 })), []);
  return [state.text, set];
}
