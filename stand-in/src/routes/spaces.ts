// Spaces: list, create, rename, quota, default, switch, cover, members, invitations, activity.
import { randomBytes } from "node:crypto";
import { ApiError, RawBody, idParam, jsonObject, limitParam, text, wholeNumber, type Ctx, type Router } from "../http.ts";
import { issueAccessToken, requireOwner, requireSpace, requireUser, spaceAccess } from "../session.ts";
import type { Space, SpaceRole, State } from "../state.ts";
import { activePlanOf, dateTime, localDate, membershipOf, nextId, parseDateTime, storageUsed } from "../state.ts";
import { formatBytes, spaceUsageView, spaceView } from "../views.ts";
import { recordActivity } from "./activity.ts";
import { requirePicture } from "./files.ts";

const MAX_NAME = 50;

const INVITATION_REFUSALS: Record<string, string> = {
  USED: "邀请码已被使用",
  CANCELLED: "邀请码已被撤销",
  EXPIRED: "邀请码已过期",
};

function spaceName(value: unknown): string {
  const name = text(value);
  if (!name) throw new ApiError(400, "请输入空间名称");
  if ([...name].length > MAX_NAME) throw new ApiError(400, `空间名称不能超过 ${MAX_NAME} 个字符`);
  return name;
}

function storageLimitOf(value: unknown): number {
  const n = wholeNumber(value);
  if (n === undefined || n <= 0) throw new ApiError(400, "空间容量必须是正整数字节数");
  return n;
}

/** Storage the owner's plan still has for a space of `limit` bytes (the space itself left out). */
function checkPlanStorage(state: State, ownerId: number, limit: number, exceptSpaceId?: number): void {
  const plan = activePlanOf(state, ownerId);
  const allocated = state.spaces.filter((s) => s.ownerId === ownerId && s.id !== exceptSpaceId).reduce((sum, s) => sum + s.storageLimit, 0);
  if (allocated + limit > plan.storageLimit) {
    const left = Math.max(0, plan.storageLimit - allocated);
    throw new ApiError(400, `套餐剩余可分配容量不足，最多还能分配 ${formatBytes(left)}`);
  }
}

/** Limit of a space that holds no data; a space always keeps at least one byte. */
function slackOf(state: State, space: Space): number {
  return Math.max(0, space.storageLimit - Math.max(storageUsed(state, space.id), 1));
}

/**
 * Makes room for a new space of `limit` bytes: first the plan's unallocated storage, then
 * limit that holds no data is moved out of the owner's spaces, the emptiest first.
 */
function reserveForNewSpace(state: State, ownerId: number, limit: number): void {
  const plan = activePlanOf(state, ownerId);
  const owned = state.spaces.filter((s) => s.ownerId === ownerId);
  const allocated = owned.reduce((sum, s) => sum + s.storageLimit, 0);
  const unallocated = Math.max(0, plan.storageLimit - allocated);
  if (limit <= unallocated) return;
  const donors = owned.map((space) => ({ space, slack: slackOf(state, space) })).sort((a, b) => b.slack - a.slack);
  const slack = donors.reduce((sum, d) => sum + d.slack, 0);
  if (limit > unallocated + slack) {
    throw new ApiError(400, `套餐剩余可分配容量不足，最多还能分配 ${formatBytes(unallocated + slack)}`);
  }
  let need = limit - unallocated;
  for (const { space, slack: free } of donors) {
    if (need <= 0) break;
    const taken = Math.min(free, need);
    if (taken <= 0) continue;
    space.storageLimit -= taken;
    need -= taken;
    recordActivity(state, space.id, ownerId, "调整了空间容量", formatBytes(space.storageLimit), "SPACE", space.id);
  }
}

/** Codes are compared without blanks and hyphens and in upper case, as people type them. */
function normalCode(value: string): string {
  return value.replace(/[\s-]+/g, "").toUpperCase();
}

function memberRole(value: unknown): SpaceRole {
  const role = text(value).toUpperCase();
  if (role !== "EDITOR" && role !== "VIEWER") throw new ApiError(400, "成员角色只能是 EDITOR 或 VIEWER");
  return role;
}

function invitationView(state: State, inv: State["invitations"][number]) {
  const expired = inv.status === "ACTIVE" && parseDateTime(inv.expiresAt) < Date.now();
  return {
    invitationId: inv.id,
    spaceId: inv.spaceId,
    code: inv.code,
    role: inv.role,
    status: expired ? "EXPIRED" : inv.status,
    usedCount: inv.usedCount,
    maxUses: inv.maxUses,
    expiresAt: inv.expiresAt,
    createTime: inv.createTime,
    creatorNickname: state.users.find((u) => u.id === inv.creatorId)?.nickname ?? "",
  };
}

function invitationCode(state: State): string {
  const alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (;;) {
    const bytes = randomBytes(8);
    const code = [...bytes].map((b) => alphabet[b % alphabet.length]).join("");
    if (!state.invitations.some((i) => i.code === code)) return code;
  }
}

function nicknameOf(state: State, userId: number): string {
  return state.users.find((u) => u.id === userId)?.nickname ?? "";
}

export function registerSpaces(router: Router): void {
  router.get("/api/space", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    return spaceUsageView(ctx.state, caller.space);
  });

  router.get("/api/spaces", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    return state.memberships
      .filter((m) => m.userId === user.id)
      .map((m) => state.spaces.find((s) => s.id === m.spaceId))
      .filter((s): s is Space => Boolean(s))
      .map((s) => spaceView(state, s, user.id));
  });

  router.post("/api/spaces", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const body = jsonObject(ctx);
    const name = spaceName(body.name);
    const limit = storageLimitOf(body.storageLimit);
    const plan = activePlanOf(state, user.id);
    const owned = state.spaces.filter((s) => s.ownerId === user.id).length;
    if (owned >= plan.maxSpaces) throw new ApiError(461, `当前套餐最多可拥有 ${plan.maxSpaces} 个空间`);
    reserveForNewSpace(state, user.id, limit);
    const space: Space = {
      id: nextId(state),
      name,
      ownerId: user.id,
      storageLimit: limit,
      coverKey: "",
      covers: new Map(),
      createTime: dateTime(),
    };
    state.spaces.push(space);
    state.memberships.push({ spaceId: space.id, userId: user.id, role: "OWNER", joinTime: dateTime() });
    recordActivity(state, space.id, user.id, "创建了空间", name, "SPACE", space.id);
    return spaceView(state, space, user.id);
  });

  router.put("/api/spaces/:id", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const { space, membership } = spaceAccess(ctx.state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "修改空间资料");
    space.name = spaceName(jsonObject(ctx).name);
    recordActivity(ctx.state, space.id, user.id, "修改了空间名称", space.name, "SPACE", space.id);
    return spaceView(ctx.state, space, user.id);
  });

  router.put("/api/spaces/:id/quota", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "调整空间容量");
    const limit = storageLimitOf(jsonObject(ctx).storageLimit);
    const used = storageUsed(state, space.id);
    if (limit < used) throw new ApiError(400, `空间容量不能小于已用容量 ${formatBytes(used)}`);
    // Keeping the space at its used size is always allowed, even where the plan has shrunk below it.
    if (limit > used) checkPlanStorage(state, user.id, limit, space.id);
    space.storageLimit = limit;
    recordActivity(state, space.id, user.id, "调整了空间容量", formatBytes(limit), "SPACE", space.id);
    return spaceView(state, space, user.id);
  });

  router.put("/api/spaces/:id/default", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const { space } = spaceAccess(ctx.state, idParam(ctx, "id"), user.id);
    ctx.state.defaults.set(user.id, space.id);
    return spaceView(ctx.state, space, user.id);
  });

  router.post("/api/spaces/:id/switch", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const { space, membership } = spaceAccess(ctx.state, idParam(ctx, "id"), user.id);
    return { accessToken: issueAccessToken(ctx.state, user.id, space.id), spaceId: space.id, spaceName: space.name, role: membership.role };
  });

  router.get("/api/spaces/:id/cover", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const { space } = spaceAccess(ctx.state, idParam(ctx, "id"), user.id);
    const key = ctx.query.get("key") ?? space.coverKey;
    const cover = key ? space.covers.get(key) : undefined;
    if (!cover) throw new ApiError(404, "空间封面不存在");
    return new RawBody(cover);
  });

  router.post("/api/spaces/:id/cover", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const { space, membership } = spaceAccess(ctx.state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "修改空间封面");
    const picture = requirePicture(ctx);
    const key = `space-covers/${space.id}/${randomBytes(6).toString("hex")}`;
    // Only the newest cover is kept; older keys stop resolving.
    space.covers.clear();
    space.covers.set(key, picture);
    space.coverKey = key;
    recordActivity(ctx.state, space.id, user.id, "更新了空间封面", space.name, "SPACE", space.id);
    return { coverUrl: key };
  });

  router.get("/api/spaces/:id/members", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space } = spaceAccess(state, idParam(ctx, "id"), user.id);
    return state.memberships
      .filter((m) => m.spaceId === space.id)
      .map((m) => {
        const member = state.users.find((u) => u.id === m.userId);
        return {
          userId: m.userId,
          nickname: member?.nickname ?? "",
          phone: member?.phone ?? "",
          role: m.role,
          joinTime: m.joinTime,
          avatarUrl: member?.avatarUrl ?? "",
        };
      });
  });

  router.delete("/api/spaces/:id/members/me", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    if (membership.role === "OWNER") throw new ApiError(400, "空间所有者不能退出空间，请先转让所有权");
    state.memberships.splice(state.memberships.indexOf(membership), 1);
    if (state.defaults.get(user.id) === space.id) state.defaults.delete(user.id);
    recordActivity(state, space.id, user.id, "退出了空间", user.nickname, "MEMBER", user.id);
    return null;
  });

  router.delete("/api/spaces/:id/members/:userId", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "管理成员");
    const targetId = idParam(ctx, "userId");
    const target = membershipOf(state, space.id, targetId);
    if (!target) throw new ApiError(404, "该用户不是空间成员");
    if (target.role === "OWNER") throw new ApiError(400, "不能移除空间所有者");
    state.memberships.splice(state.memberships.indexOf(target), 1);
    if (state.defaults.get(targetId) === space.id) state.defaults.delete(targetId);
    recordActivity(state, space.id, user.id, "移除了成员", nicknameOf(state, targetId), "MEMBER", targetId);
    return null;
  });

  router.put("/api/spaces/:id/members/:userId/role", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "管理成员");
    const role = memberRole(jsonObject(ctx).role);
    const targetId = idParam(ctx, "userId");
    const target = membershipOf(state, space.id, targetId);
    if (!target) throw new ApiError(404, "该用户不是空间成员");
    if (target.role === "OWNER") throw new ApiError(400, "不能修改空间所有者的角色，请使用转让所有权");
    target.role = role;
    recordActivity(state, space.id, user.id, "修改了成员角色", `${nicknameOf(state, targetId)} → ${role}`, "MEMBER", targetId);
    return null;
  });

  router.put("/api/spaces/:id/members/:userId/owner", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "转让空间");
    const targetId = idParam(ctx, "userId");
    const target = membershipOf(state, space.id, targetId);
    if (!target) throw new ApiError(404, "该用户不是空间成员");
    if (targetId === user.id) throw new ApiError(400, "你已经是空间所有者");
    target.role = "OWNER";
    membership.role = "EDITOR";
    space.ownerId = targetId;
    recordActivity(state, space.id, user.id, "转让了空间所有权", nicknameOf(state, targetId), "MEMBER", targetId);
    return null;
  });

  router.get("/api/spaces/:id/invitations", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "管理邀请码");
    return state.invitations
      .filter((i) => i.spaceId === space.id)
      .reverse()
      .map((i) => invitationView(state, i));
  });

  router.post("/api/spaces/:id/invitations", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "管理邀请码");
    const body = jsonObject(ctx);
    const role = memberRole(body.role);
    const maxUses = wholeNumber(body.maxUses) ?? 1;
    const hours = wholeNumber(body.expireHours) ?? 168;
    if (maxUses < 1 || maxUses > 100) throw new ApiError(400, "邀请码可用次数需为 1 到 100");
    if (hours < 1 || hours > 24 * 30) throw new ApiError(400, "邀请码有效期需为 1 到 720 小时");
    const inv = {
      id: nextId(state),
      spaceId: space.id,
      code: invitationCode(state),
      role,
      maxUses,
      usedCount: 0,
      expiresAt: dateTime(Date.now() + hours * 3_600_000),
      status: "ACTIVE" as const,
      creatorId: user.id,
      createTime: dateTime(),
    };
    state.invitations.push(inv);
    recordActivity(state, space.id, user.id, "生成了邀请码", role, "INVITATION", inv.id);
    return invitationView(state, inv);
  });

  router.delete("/api/spaces/:id/invitations/:invitationId", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space, membership } = spaceAccess(state, idParam(ctx, "id"), user.id);
    requireOwner(membership, "管理邀请码");
    const inv = state.invitations.find((i) => i.id === idParam(ctx, "invitationId") && i.spaceId === space.id);
    if (!inv) throw new ApiError(404, "邀请码不存在");
    inv.status = "CANCELLED";
    recordActivity(state, space.id, user.id, "撤销了邀请码", inv.code, "INVITATION", inv.id);
    return null;
  });

  router.post("/api/spaces/invitations/accept", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const code = normalCode(text(jsonObject(ctx).code));
    if (!code) throw new ApiError(400, "请输入邀请码");
    const inv = state.invitations.find((i) => normalCode(i.code) === code);
    const view = inv && invitationView(state, inv);
    const space = inv && state.spaces.find((s) => s.id === inv.spaceId);
    if (!inv || !view || !space) throw new ApiError(404, "邀请码无效或已过期");
    if (view.status !== "ACTIVE") throw new ApiError(404, INVITATION_REFUSALS[view.status] ?? "邀请码无效或已过期");
    // A member who follows a code again is simply taken there; the code keeps its uses.
    if (membershipOf(state, space.id, user.id)) return spaceView(state, space, user.id);
    const ownerPlan = activePlanOf(state, space.ownerId);
    const members = state.memberships.filter((m) => m.spaceId === space.id).length;
    if (members >= ownerPlan.maxMembers) throw new ApiError(461, `该空间成员已达套餐上限 ${ownerPlan.maxMembers} 人`);
    state.memberships.push({ spaceId: space.id, userId: user.id, role: inv.role, joinTime: dateTime() });
    inv.usedCount += 1;
    if (inv.usedCount >= inv.maxUses) inv.status = "USED";
    recordActivity(state, space.id, user.id, "加入了空间", user.nickname, "MEMBER", user.id);
    return spaceView(state, space, user.id);
  });

  router.get("/api/spaces/:id/activities", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const { space } = spaceAccess(state, idParam(ctx, "id"), user.id);
    const limit = limitParam(ctx, "limit", 30);
    const start = ctx.query.get("startDate") ?? "";
    const end = ctx.query.get("endDate") ?? "";
    const type = (ctx.query.get("type") ?? "").toUpperCase();
    for (const [name, value] of [
      ["startDate", start],
      ["endDate", end],
    ] as const) {
      if (value && !/^\d{4}-\d{2}-\d{2}$/.test(value)) throw new ApiError(400, `${name} 需为 YYYY-MM-DD`);
    }
    return state.activities
      .filter((a) => a.spaceId === space.id)
      .filter((a) => !type || type === "ALL" || a.targetType.toUpperCase() === type)
      .filter((a) => !start || localDate(a.createTime) >= start)
      .filter((a) => !end || localDate(a.createTime) <= end)
      .sort((a, b) => (a.createTime === b.createTime ? b.id - a.id : a.createTime < b.createTime ? 1 : -1))
      .slice(0, limit)
      .map((a) => {
        const actor = state.users.find((u) => u.id === a.userId);
        return {
          id: a.id,
          title: a.title,
          content: a.content,
          nickname: actor?.nickname ?? "",
          phone: actor?.phone ?? "",
          createTime: a.createTime,
          targetType: a.targetType,
          targetId: a.targetId,
        };
      });
  });
}
