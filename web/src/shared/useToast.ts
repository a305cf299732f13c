import { useCallback } from "react";
import { useTimedText } from "./useTimedText";

/** A toast hides this long after its text was last set. */
export const TOAST_MS = 2400;

/** One toast text at a time; it hides TOAST_MS after it was last set. */
export function useToast(): { text: string; show: (text: string) => void; hide: () => void } {
  const [text, show] = useTimedText(TOAST_MS);
  const hide = useCallback(() => show(""), [show]);
  return { text, show, hide };
}
