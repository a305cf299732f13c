// The signed-in user: me, profile, avatar, password and account deletion.
import { randomBytes } from "node:crypto";
import { ApiError, RawBody, jsonObject, text, type Ctx, type Router } from "../http.ts";
import { requireUser } from "../session.ts";
import type { State } from "../state.ts";
import { userMeView, userProfileView } from "../views.ts";
import { requirePicture } from "./files.ts";

export const DELETE_CONFIRM_TEXT = "注销账号";

/** Removes a user with everything the account owns. */
function deleteAccount(state: State, userId: number): void {
  const owned = new Set(state.spaces.filter((s) => s.ownerId === userId).map((s) => s.id));
  const songsGone = new Set(state.songs.filter((s) => owned.has(s.spaceId)).map((s) => s.id));
  state.spaces = state.spaces.filter((s) => !owned.has(s.id));
  state.memberships = state.memberships.filter((m) => m.userId !== userId && !owned.has(m.spaceId));
  state.singers = state.singers.filter((s) => !owned.has(s.spaceId));
  state.albums = state.albums.filter((a) => !owned.has(a.spaceId));
  state.songs = state.songs.filter((s) => !owned.has(s.spaceId));
  state.playlists = state.playlists.filter((p) => p.userId !== userId && !owned.has(p.spaceId));
  for (const p of state.playlists) p.songIds = p.songIds.filter((id) => !songsGone.has(id));
  state.favorites = state.favorites.filter((f) => f.userId !== userId && !owned.has(f.spaceId) && !songsGone.has(f.songId));
  state.invitations = state.invitations.filter((i) => !owned.has(i.spaceId));
  state.activities = state.activities.filter((a) => !owned.has(a.spaceId));
  state.subscriptions = state.subscriptions.filter((s) => s.userId !== userId);
  state.orders = state.orders.filter((o) => o.userId !== userId);
  state.users = state.users.filter((u) => u.id !== userId);
  for (const [uid, spaceId] of state.defaults) if (uid === userId || owned.has(spaceId)) state.defaults.delete(uid);
  for (const [token, session] of state.tokens) if (session.userId === userId) state.tokens.delete(token);
  for (const [token, uid] of state.refreshTokens) if (uid === userId) state.refreshTokens.delete(token);
}

export function registerUser(router: Router): void {
  router.get("/api/user/me", (ctx: Ctx) => {
    const caller = requireUser(ctx);
    return userMeView(ctx.state, caller.user, caller.spaceId);
  });

  router.get("/api/user/profile", (ctx: Ctx) => userProfileView(requireUser(ctx).user));

  router.put("/api/user/profile", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const nickname = text(jsonObject(ctx).nickname);
    if (!nickname) throw new ApiError(400, "请输入昵称");
    if ([...nickname].length > 50) throw new ApiError(400, "昵称不能超过 50 个字符");
    user.nickname = nickname;
    return userProfileView(user);
  });

  router.post("/api/user/avatar", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    user.avatar = requirePicture(ctx);
    user.avatarUrl = `avatars/${user.id}/${randomBytes(6).toString("hex")}`;
    return userProfileView(user);
  });

  router.get("/api/user/avatar/image", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    if (!user.avatar) throw new ApiError(404, "尚未设置头像");
    return new RawBody(user.avatar);
  });

  router.put("/api/user/password", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const body = jsonObject(ctx);
    const oldPassword = typeof body.oldPassword === "string" ? body.oldPassword : "";
    const newPassword = typeof body.newPassword === "string" ? body.newPassword : "";
    const confirm = typeof body.confirmPassword === "string" ? body.confirmPassword : "";
    if (!oldPassword) throw new ApiError(400, "请输入原密码");
    if (oldPassword !== user.password) throw new ApiError(400, "原密码不正确");
    if (newPassword.length < 6 || newPassword.length > 64) throw new ApiError(400, "新密码长度需为 6 到 64 位");
    if (newPassword !== confirm) throw new ApiError(400, "两次输入的新密码不一致");
    user.password = newPassword;
    return null;
  });

  router.post("/api/user/account/delete", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const body = jsonObject(ctx);
    if (text(body.phone) !== user.phone) throw new ApiError(400, "手机号与当前账号不一致");
    if (typeof body.password !== "string" || body.password !== user.password) throw new ApiError(400, "密码不正确");
    if (text(body.confirmText) !== DELETE_CONFIRM_TEXT) throw new ApiError(400, `请输入确认文本：${DELETE_CONFIRM_TEXT}`);
    deleteAccount(ctx.state, user.id);
    return null;
  });
}
