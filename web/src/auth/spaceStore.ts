// The current space and the user's role in it; switching asks for a new token. The list of the
// spaces the user can reach is a cached reply (spaces/spaceQueries.ts), never held here.
import type { QueryClient } from "@tanstack/react-query";
import { create } from "zustand";
import { setAccessToken } from "../api/client";
import { SpaceApi } from "../api/endpoints";
import type { AuthResult, Space, SpaceRole } from "../api/records";
import { latestRequest } from "../shared/latestRequest";
import { clearSpaceScopedQueries, resetSpaceSelections } from "./spaceReset";
import { clearStoredSpace, readStoredSpace, writeStoredSpace, writeStoredSpaceName, writeStoredSpaceRole } from "./spaceStorage";

/** A switch reply without a token would leave every later request unauthorised. */
export const MISSING_SPACE_TOKEN_TEXT = "切换空间失败：服务器未返回访问令牌";

export interface SpaceState {
  currentSpaceId: number;
  currentSpaceName: string;
  role: SpaceRole;
}

export interface SpaceActions {
  restore(): void;
  applyAuthSpace(result: AuthResult): void;
  /** Reads the list of spaces and takes up the current role it names; the caller keeps the list. */
  loadSpaces(): Promise<Space[]>;
  /** True once the space is current; false when a later switch (or leaving the space) overtook it. */
  switchSpace(spaceId: number, queryClient: QueryClient): Promise<boolean>;
  clearCurrentSpace(queryClient: QueryClient): void;
  updateCurrentSpaceRole(role: SpaceRole | null | undefined): void;
  updateCurrentSpaceName(name: string | null | undefined): void;
  /** Ends every switch on its way: its reply, when it comes, changes nothing (a sign-out). */
  dropSwitches(): void;
}

export type SpaceStore = SpaceState & SpaceActions;

export const initialSpaceState: SpaceState = {
  currentSpaceId: 0,
  currentSpaceName: "",
  role: "OWNER",
};

/**
 * Switches answer in any order: only the one started last may apply its reply. Leaving the space
 * or a sign-in's space ends every switch on its way.
 */
const switches = latestRequest();

/**
 * Where the role held came from, in the order things happened: a role set by a switch or a local
 * update is marked when set, a list of spaces when it was asked for. A list asked for before the
 * role held was set may name an older role, so it leaves that role alone.
 */
let clock = 0;
let roleMark = 0;
const markRoleSet = () => {
  roleMark = ++clock;
};

/** The current space's role as a list of spaces names it; undefined when it names none. */
function roleInList(spaces: Space[], currentSpaceId: number): SpaceRole | undefined {
  if (currentSpaceId === 0) return undefined;
  const role = spaces.find((space) => space.spaceId === currentSpaceId)?.role;
  return role ? role : undefined;
}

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
    switches.drop();
    markRoleSet();
    writeStoredSpace({ spaceId: currentSpaceId, spaceName: currentSpaceName, role });
    resetSpaceSelections();
    set({ currentSpaceId, currentSpaceName, role });
  },

  async loadSpaces() {
    const asked = ++clock;
    const reply = await SpaceApi.list();
    const spaces = Array.isArray(reply) ? reply : [];
    // The service's word on the user's role: a promotion or demotion made by someone else shows
    // without a switch.
    const role = roleInList(spaces, get().currentSpaceId);
    if (role !== undefined && asked > roleMark) {
      roleMark = asked;
      if (role !== get().role) {
        writeStoredSpaceRole(role);
        set({ role });
      }
    }
    return spaces;
  },

  async switchSpace(spaceId, queryClient) {
    const isLatest = switches.begin();
    // A later pick made meanwhile (or the space left) decides instead, failure or not.
    let reply: Awaited<ReturnType<typeof SpaceApi.switch>>;
    try {
      reply = await SpaceApi.switch(spaceId);
    } catch (failure) {
      if (!isLatest()) return false;
      throw failure;
    }
    if (!isLatest()) return false;
    if (!reply || typeof reply.accessToken !== "string" || reply.accessToken === "") {
      throw new Error(MISSING_SPACE_TOKEN_TEXT);
    }
    setAccessToken(reply.accessToken);
    const currentSpaceId = Number(reply.spaceId) || 0;
    const currentSpaceName = reply.spaceName ?? "";
    const role = reply.role ?? "";
    markRoleSet();
    writeStoredSpace({ spaceId: currentSpaceId, spaceName: currentSpaceName, role });
    set({ currentSpaceId, currentSpaceName, role });
    resetSpaceSelections();
    clearSpaceScopedQueries(queryClient);
    return true;
  },

  clearCurrentSpace(queryClient) {
    switches.drop();
    markRoleSet();
    clearStoredSpace();
    set({ currentSpaceId: 0, currentSpaceName: "", role: "" });
    resetSpaceSelections();
    clearSpaceScopedQueries(queryClient);
  },

  updateCurrentSpaceRole(role) {
    const value = role ?? "";
    markRoleSet();
    writeStoredSpaceRole(value);
    set({ role: value });
  },

  updateCurrentSpaceName(name) {
    const value = name ?? "";
    writeStoredSpaceName(value);
    set({ currentSpaceName: value });
  },

  dropSwitches() {
    switches.drop();
  },
}));

export const useCurrentSpaceId = () => useSpaceStore((state) => state.currentSpaceId);
export const useCurrentSpaceName = () => useSpaceStore((state) => state.currentSpaceName);
export const useSpaceRole = () => useSpaceStore((state) => state.role);
