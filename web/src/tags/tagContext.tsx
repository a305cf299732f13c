// The page life's tag state as the components reach it.
import { createContext, useContext, type ReactNode } from "react";
import type { TagState } from "./tagState";

const TagStateContext = createContext<TagState | null>(null);

export function TagStateProvider({ value, children }: { value: TagState; children: ReactNode }) {
  return <TagStateContext.Provider value={value}>{children}</TagStateContext.Provider>;
}

export function useTagState(): TagState {
  const tags = useContext(TagStateContext);
  if (!tags) throw new Error("local tags are read outside the page's tag state");
  return tags;
}
