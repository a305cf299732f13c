import { useCallback, useEffect, useRef, useState } from "react";
import { TOAST_MS } from "./settingsRules";

/** One toast text at a time; it hides TOAST_MS after it was last set. */
export function useToast(): { text: string; show: (text: string) => void; hide: () => void } {
  const [text, setText] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const hide = useCallback(() => {
    clearTimeout(timer.current);
    setText("");
  }, []);
  const show = useCallback((next: string) => {
    clearTimeout(timer.current);
    setText(next);
    if (next) timer.current = setTimeout(() => setText(""), TOAST_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return { text, show, hide };
}
