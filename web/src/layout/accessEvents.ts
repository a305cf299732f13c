// What the main window does when the service takes access away. Each handler gives the
// notice to show and the page to go to (null: stay), and never fails outward.
import type { QueryClient } from "@tanstack/react-query";
import type { Space } from "../api";
import { queryKeys } from "../api/queryKeys";
import { roleLabel } from "../shared/format";
import type { PageId } from "../shared/navigation";

export interface AccessOutcome {
  notice: string;
  page: PageId | null;
  /** True when the back and forward history is dropped. */
  reset: boolean;
}

export interface AccessDeps {
  queryClient: Pick<QueryClient, "clear" | "invalidateQueries">;
  logout: () => void;
  currentSpaceId: () => number;
  loadSpaces: () => Promise<Space[]>;
  switchSpace: (spaceId: number) => Promise<unknown>;
  updateCurrentSpaceRole: (role: string) => void;
  /** Ends what the page holds of a space other than the current one that the user cannot reach. */
  forgetSpace: (spaceId: number) => void;
}

export function handleAuthExpired(deps: Pick<AccessDeps, "queryClient" | "logout">): AccessOutcome {
  deps.logout();
  deps.queryClient.clear();
  return { notice: "", page: "library", reset: true };
}

/** The space to fall back to: another default space, else another space, else the first. */
export function pickFallbackSpace(spaces: Space[], currentId: number): Space | undefined {
  return (
    spaces.find((space) => Boolean(space.isDefault) && space.spaceId !== currentId) ??
    spaces.find((space) => space.spaceId !== currentId) ??
    spaces[0]
  );
}

/**
 * The space a refused request was about: the one its path names ("/api/spaces/{id}" and below),
 * else the space of the token it carried, which is the current one (the service client raises no
 * event for a reply to a token that has been replaced since).
 */
export function refusedSpaceId(path: string | undefined, currentId: number): number {
  const match = /^\/api\/spaces\/(\d+)(?:\/|$)/.exec(path ?? "");
  return match ? Number(match[1]) : currentId;
}

/**
 * A refusal of a request about a space other than the current one ends only what the page holds
 * of that space; the current space stays. True when it was such a refusal (and has been handled).
 */
export function handleOtherSpaceRefused(deps: Pick<AccessDeps, "currentSpaceId" | "forgetSpace">, path: string | undefined): boolean {
  const currentId = deps.currentSpaceId();
  const refused = refusedSpaceId(path, currentId);
  if (refused === currentId) return false;
  deps.forgetSpace(refused);
  return true;
}

export async function handleSpaceAccessLost(deps: AccessDeps): Promise<AccessOutcome> {
  const currentId = deps.currentSpaceId();
  const signOut = (notice: string): AccessOutcome => {
    deps.logout();
    deps.queryClient.clear();
    return { notice, page: "library", reset: true };
  };
  try {
    const spaces = await deps.loadSpaces();
    const target = pickFallbackSpace(Array.isArray(spaces) ? spaces : [], currentId);
    if (!target) return signOut("当前空间权限已变化，暂时没有可访问空间，请重新登录或联系空间所有者。");
    if (target.spaceId !== currentId) await deps.switchSpace(target.spaceId);
    else deps.queryClient.clear();
    return { notice: `当前空间权限已变化，已切换到「${target.name ?? ""}」。`, page: "spaces", reset: true };
  } catch {
    return signOut("当前空间权限已变化，刷新空间列表失败，请重新登录。");
  }
}

export async function handleSpaceRoleStale(deps: AccessDeps): Promise<AccessOutcome | null> {
  try {
    const spaces = await deps.loadSpaces();
    const currentId = deps.currentSpaceId();
    const entry = (Array.isArray(spaces) ? spaces : []).find((space) => space.spaceId === currentId);
    if (!entry) return null;
    const role = entry.role ?? "";
    deps.updateCurrentSpaceRole(role);
    await deps.queryClient.invalidateQueries({ queryKey: queryKeys.userMe.all });
    return { notice: `当前空间角色已更新为「${roleLabel(role)}」。`, page: null, reset: false };
  } catch {
    return null;
  }
}

/** Runs an async handler at most once at a time; a call while one runs is dropped. */
export function dropWhileBusy<T>(run: () => Promise<T>): () => Promise<T | undefined> {
  let busy = false;
  return async () => {
    if (busy) return undefined;
    busy = true;
    try {
      return await run();
    } finally {
      busy = false;
    }
  };
}
