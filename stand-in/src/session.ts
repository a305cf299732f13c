// Tokens and the access rules every resource shares.
import { randomBytes } from "node:crypto";
import { ApiError, type Ctx } from "./http.ts";
import type { Membership, Space, State, User } from "./state.ts";
import { membershipOf } from "./state.ts";

export const TOKEN_LIFETIME_SECONDS = 86_400;

export const MESSAGES = {
  notSignedIn: "请先登录",
  tokenExpired: "登录已过期，请重新登录",
  spaceDenied: "无权访问该空间",
  editDenied: "当前空间角色没有编辑权限",
  ownerOnly: (what: string) => `只有空间所有者可以${what}`,
} as const;

/** A fresh opaque access token naming one user in one space. */
export function issueAccessToken(state: State, userId: number, spaceId: number): string {
  const token = `at-${userId}-${spaceId}-${randomBytes(18).toString("base64url")}`;
  state.tokens.set(token, { userId, spaceId, expiresAt: Date.now() + TOKEN_LIFETIME_SECONDS * 1000 });
  return token;
}

export function issueRefreshToken(state: State, userId: number): string {
  const token = `rt-${userId}-${randomBytes(18).toString("base64url")}`;
  state.refreshTokens.set(token, userId);
  return token;
}

export interface Caller {
  user: User;
  /** The space the token was issued for. */
  spaceId: number;
  token: string;
}

/** The signed-in caller; 401 for a missing or unknown token. */
export function requireUser(ctx: Ctx): Caller {
  const header = String(ctx.req.headers.authorization ?? "");
  const match = /^Bearer\s+(\S+)\s*$/i.exec(header);
  if (!match) throw new ApiError(401, MESSAGES.notSignedIn);
  const token = match[1]!;
  const session = ctx.state.tokens.get(token);
  const user = session && ctx.state.users.find((u) => u.id === session.userId);
  if (!session || !user) throw new ApiError(401, MESSAGES.tokenExpired);
  if (session.expiresAt <= Date.now()) {
    ctx.state.tokens.delete(token);
    throw new ApiError(401, MESSAGES.tokenExpired);
  }
  return { user, spaceId: session.spaceId, token };
}

export interface SpaceCaller extends Caller {
  space: Space;
  membership: Membership;
}

/** The caller inside the token's space; 403 when the user no longer belongs to it. */
export function requireSpace(ctx: Ctx): SpaceCaller {
  const caller = requireUser(ctx);
  return { ...caller, ...spaceAccess(ctx.state, caller.spaceId, caller.user.id) };
}

/** The caller's membership of a space named in the path. */
export function spaceAccess(state: State, spaceId: number, userId: number): { space: Space; membership: Membership } {
  const space = state.spaces.find((s) => s.id === spaceId);
  const membership = space && membershipOf(state, spaceId, userId);
  if (!space || !membership) throw new ApiError(403, MESSAGES.spaceDenied);
  return { space, membership };
}

/** Changing the catalogue needs any role but VIEWER. */
export function requireEditor(ctx: Ctx): SpaceCaller {
  const caller = requireSpace(ctx);
  if (caller.membership.role === "VIEWER") throw new ApiError(403, MESSAGES.editDenied);
  return caller;
}

export function requireOwner(membership: Membership, what: string): void {
  if (membership.role !== "OWNER") throw new ApiError(403, MESSAGES.ownerOnly(what));
}

export function requireAdmin(ctx: Ctx): Caller {
  const caller = requireUser(ctx);
  if (caller.user.systemRole !== "ADMIN" && caller.user.systemRole !== "SUPER_ADMIN") throw new ApiError(403, "需要管理员权限");
  return caller;
}

/** The space a user lands in: the chosen default, else the first owned, else the first joined. */
export function landingSpace(state: State, userId: number): Membership | undefined {
  const mine = state.memberships.filter((m) => m.userId === userId && state.spaces.some((s) => s.id === m.spaceId));
  const chosen = state.defaults.get(userId);
  return mine.find((m) => m.spaceId === chosen) ?? mine.find((m) => m.role === "OWNER") ?? mine[0];
}
