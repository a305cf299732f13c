// The page life's local scan state as the local page's hooks reach it.
import { createContext, useContext, type ReactNode } from "react";
import type { LocalScanState } from "./localScan";

const LocalScanStateContext = createContext<LocalScanState | null>(null);

export function LocalScanStateProvider({ value, children }: { value: LocalScanState; children: ReactNode }) {
  return <LocalScanStateContext.Provider value={value}>{children}</LocalScanStateContext.Provider>;
}

export function useLocalScanState(): LocalScanState {
  const scan = useContext(LocalScanStateContext);
  if (!scan) throw new Error("the local page is shown outside the page's local scan state");
  return scan;
}
