// The page life's upload state as the components reach it.
import { createContext, useContext, type ReactNode } from "react";
import { useStore } from "zustand";
import type { UploadState } from "./uploadStore";
import type { UploadPageState } from "./uploadState";

const UploadStateContext = createContext<UploadPageState | null>(null);

export function UploadStateProvider({ value, children }: { value: UploadPageState; children: ReactNode }) {
  return <UploadStateContext.Provider value={value}>{children}</UploadStateContext.Provider>;
}

export function useUploadState(): UploadPageState {
  const upload = useContext(UploadStateContext);
  if (!upload) throw new Error("the upload page is shown outside the page's upload state");
  return upload;
}

/** One field (or a value made of fields) of the upload store; renders when it changes. */
export function useUploadStore<T>(selector: (state: UploadState) => T): T {
  return useStore(useUploadState().store, selector);
}
