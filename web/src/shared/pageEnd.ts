// The moments the page may go away: it is hidden, left, or its desktop window is asked to close.
import { CLOSE_REQUESTED_EVENT, SHELL_EVENT_DOM_NAME } from "../native";

/** Calls `settle` at every moment the page may go away from now on; returns the way to stop. */
export function onPageEnd(settle: () => void): () => void {
  const onVisibility = () => {
    if (document.visibilityState === "hidden") settle();
  };
  // The desktop window's close button: the page that takes the request destroys the window soon.
  const onShellEvent = (event: Event) => {
    if ((event as CustomEvent<{ event?: string } | null>).detail?.event === CLOSE_REQUESTED_EVENT) settle();
  };
  window.addEventListener("pagehide", settle);
  document.addEventListener("visibilitychange", onVisibility);
  window.addEventListener(SHELL_EVENT_DOM_NAME, onShellEvent);
  return () => {
    window.removeEventListener("pagehide", settle);
    document.removeEventListener("visibilitychange", onVisibility);
    window.removeEventListener(SHELL_EVENT_DOM_NAME, onShellEvent);
  };
}
