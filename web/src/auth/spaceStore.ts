// The current space and the spaces the user can reach; switching asks for a new token.
import type { QueryClient } from "@tanstack/react-query";
import { create } from "zustand";
import { setAccessToken } from "../api/client";
import { SpaceApi } from "../api/endpoints";
import type { AuthResult, Space, SpaceRole } from "../api/records";
import { clearSpaceScopedQueries, resetSpaceSelections } from "./spaceReset";
import { clearStoredSpace, readStoredSpace, writeStoredSpace, writeStoredSpaceName, writeStoredSpaceRole } from "./spaceStorage";

/** A switch reply without a token would leave every later request unauthorised. */
export const MISSING_SPACE_TOKEN_TEXT = "切换空间失败：服务器未返回访问令牌";

export interface SpaceState {
  currentSpaceId: number;
  currentSpaceName: string;
  role: SpaceRole;
  spaces: Space[];
}

export interface SpaceActions {
  restore(): void;
  applyAuthSpace(result: AuthResult): void;
  loadSpaces(): Promise<Space[]>;
  switchSpace(spaceId: number, queryClient: QueryClient): Promise<void>;
  clearCurrentSpace(queryClient: QueryClient): void;
  updateCurrentSpaceRole(role: SpaceRole | null | undefined): void;
  updateCurrentSpaceName(name: string | null | undefined): void;
  updateDefaultSpace(spaceId: number): void;
}

export type SpaceStore = SpaceState & SpaceActions;

export const initialSpaceState: SpaceState = {
  currentSpaceId: 0,
  currentSpaceName: "",
  role: "OWNER",
  spaces: [],
};

export const useSpaceStore = create<SpaceStore>()((set, get) => ({
  ...initialSpaceState,

  restore() {
    const stored = readStoredSpace();
    set({ currentSpaceId: stored.spaceId, currentSpaceName: stored.spaceName, role: stored.role });
  },

  applyAuthSpace(result) {
    const currentSpaceId = Number(result.spaceId) || 0;
    const currentSpaceName = result.spaceName ?? "";
    const role = result.role || "OWNER";
    writeStoredSpace({ spaceId: currentSpaceId, spaceName: currentSpaceName, role });
    resetSpaceSelections();
    set({ currentSpaceId, currentSpaceName, role });
  },

  async loadSpaces() {
    const reply = await SpaceApi.list();
    const spaces = Array.isArray(reply) ? reply : [];
    set({ spaces });
    return spaces;
  },

  async switchSpace(spaceId, queryClient) {
    const reply = await SpaceApi.switch(spaceId);
    if (!reply || typeof reply.accessToken !== "string" || reply.accessToken === "") {
      throw new Error(MISSING_SPACE_TOKEN_TEXT);
    }
    setAccessToken(reply.accessToken);
    const currentSpaceId = Number(reply.spaceId) || 0;
    const currentSpaceName = reply.spaceName ?? "";
    const role = reply.role ?? "";
    writeStoredSpace({ spaceId: currentSpaceId, spaceName: currentSpaceName, role });
    set({ currentSpaceId, currentSpaceName, role });
    resetSpaceSelections();
    clearSpaceScopedQueries(queryClient);
  },

  clearCurrentSpace(queryClient) {
    clearStoredSpace();
    set({ currentSpaceId: 0, currentSpaceName: "", role: "", spaces: [] });
    resetSpaceSelections();
    clearSpaceScopedQueries(queryClient);
  },

  updateCurrentSpaceRole(role) {
    const value = role ?? "";
    writeStoredSpaceRole(value);
    set({ role: value });
  },

  updateCurrentSpaceName(name) {
    const value = name ?? "";
    writeStoredSpaceName(value);
    const { currentSpaceId, spaces } = get();
    set({
      currentSpaceName: value,
      spaces: value
        ? spaces.map((space) => (space.spaceId === currentSpaceId ? { ...space, name: value } : space))
        : spaces,
    });
  },

  updateDefaultSpace(spaceId) {
    set({
      spaces: get().spaces.map((space) => ({ ...space, isDefault: space.spaceId === spaceId ? 1 : 0 })),
    });
  },
}));

export const useCurrentSpaceId = () => useSpaceStore((state) => state.currentSpaceId);
export const useCurrentSpaceName = () => useSpaceStore((state) => state.currentSpaceName);
export const useSpaceRole = () => useSpaceStore((state) => state.role);
