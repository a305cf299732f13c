import { readItem, writeItem } from "../native/storage";

export type CloseBehavior = "quit" | "minimize" | "ask";

export const CLOSE_BEHAVIOR_KEY = "music.closeBehavior";

export function readCloseBehavior(): CloseBehavior {
  const stored = readItem(CLOSE_BEHAVIOR_KEY);
  return stored === "quit" || stored === "minimize" ? stored : "ask";
}

/** Keeps the dialog's answer; only called when the user ticked "remember my choice". */
export function rememberCloseBehavior(choice: "quit" | "minimize"): void {
  // When refused, the dialog simply asks again next time.
  writeItem(CLOSE_BEHAVIOR_KEY, choice);
}
