export type CloseBehavior = "quit" | "minimize" | "ask";

export const CLOSE_BEHAVIOR_KEY = "music.closeBehavior";

export function readCloseBehavior(): CloseBehavior {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(CLOSE_BEHAVIOR_KEY);
  } catch {
    stored = null;
  }
  return stored === "quit" || stored === "minimize" ? stored : "ask";
}

/** Keeps the dialog's answer; only called when the user ticked "remember my choice". */
export function rememberCloseBehavior(choice: "quit" | "minimize"): void {
  try {
    localStorage.setItem(CLOSE_BEHAVIOR_KEY, choice);
  } catch {
    // Not remembered: the dialog simply asks again next time.
  }
}
