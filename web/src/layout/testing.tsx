// Test fixture: a page life's state of its own around what a test renders.
import { useState, type ReactNode } from "react";
import { createPageState, PageStateProvider } from "./pageState";

export function FreshPageState({ children }: { children: ReactNode }) {
  const [state] = useState(createPageState);
  return <PageStateProvider value={state}>{children}</PageStateProvider>;
}
