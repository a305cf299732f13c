// Sign-in by password or code, codes, registration, phone check, refresh, sign-out.
import { ApiError, jsonObject, text, type Ctx, type Router } from "../http.ts";
import { VERIFICATION_CODE, GIB } from "../seed.ts";
import { TOKEN_LIFETIME_SECONDS, issueAccessToken, issueRefreshToken, landingSpace } from "../session.ts";
import type { State, User } from "../state.ts";
import { activePlanOf, dateTime, nextId } from "../state.ts";
import { recordActivity } from "./activity.ts";

const PHONE = /^1\d{10}$/;
const CODE_LIFETIME_MS = 5 * 60_000;

function requirePhone(value: unknown): string {
  const phone = text(value);
  if (!phone) throw new ApiError(400, "请输入手机号");
  if (!PHONE.test(phone)) throw new ApiError(400, "手机号格式不正确");
  return phone;
}

/** A code is good once, for the phone and scene it was sent to, within its lifetime. */
function consumeCode(state: State, phone: string, scene: string, code: string): void {
  const codes = state.codes;
  const key = `${scene}:${phone}`;
  const until = codes.get(key);
  if (!code) throw new ApiError(400, "请输入验证码");
  if (until === undefined || until < Date.now() || code !== VERIFICATION_CODE) throw new ApiError(400, "验证码错误或已过期");
  codes.delete(key);
}

export function authResult(state: State, user: User): Record<string, unknown> {
  const landing = landingSpace(state, user.id);
  const space = landing && state.spaces.find((s) => s.id === landing.spaceId);
  return {
    accessToken: issueAccessToken(state, user.id, space?.id ?? 0),
    refreshToken: issueRefreshToken(state, user.id),
    tokenType: "Bearer",
    userId: user.id,
    phone: user.phone,
    nickname: user.nickname,
    planLevel: activePlanOf(state, user.id).level,
    expiresIn: TOKEN_LIFETIME_SECONDS,
    spaceId: space?.id ?? 0,
    spaceName: space?.name ?? "",
    role: landing?.role ?? "",
  };
}

export function registerAuth(router: Router): void {
  router.get("/api/auth/phone/registered", (ctx: Ctx) => {
    const phone = requirePhone(ctx.query.get("phone"));
    return { registered: ctx.state.users.some((u) => u.phone === phone) };
  });

  router.post("/api/auth/captcha/send", (ctx: Ctx) => {
    const body = jsonObject(ctx);
    const phone = requirePhone(body.account);
    const scene = text(body.scene) || "login";
    if (scene !== "login" && scene !== "register") throw new ApiError(400, "验证码场景无效");
    const registered = ctx.state.users.some((u) => u.phone === phone);
    if (scene === "register" && registered) throw new ApiError(409, "该手机号已注册，请直接登录");
    if (scene === "login" && !registered) throw new ApiError(404, "该手机号尚未注册");
    ctx.state.codes.set(`${scene}:${phone}`, Date.now() + CODE_LIFETIME_MS);
    return { cooldownSeconds: 60, message: "验证码已发送，请注意查收" };
  });

  router.post("/api/auth/login", (ctx: Ctx) => {
    const body = jsonObject(ctx);
    const phone = requirePhone(body.phone);
    const loginType = text(body.loginType) || "password";
    const user = ctx.state.users.find((u) => u.phone === phone);
    if (loginType === "captcha") {
      if (!user) throw new ApiError(404, "该手机号尚未注册");
      consumeCode(ctx.state, phone, "login", text(body.captchaCode));
    } else if (loginType === "password") {
      const password = typeof body.password === "string" ? body.password : "";
      if (!password) throw new ApiError(400, "请输入密码");
      // One message for an unknown phone and a wrong password.
      if (!user || user.password !== password) throw new ApiError(400, "手机号或密码错误");
    } else {
      throw new ApiError(400, "不支持的登录方式");
    }
    return authResult(ctx.state, user);
  });

  router.post("/api/auth/register", (ctx: Ctx) => {
    const state = ctx.state;
    const body = jsonObject(ctx);
    const phone = requirePhone(body.phone);
    const password = typeof body.password === "string" ? body.password : "";
    const confirm = typeof body.confirmPassword === "string" ? body.confirmPassword : "";
    if (state.users.some((u) => u.phone === phone)) throw new ApiError(409, "该手机号已注册，请直接登录");
    if (password.length < 6 || password.length > 64) throw new ApiError(400, "密码长度需为 6 到 64 位");
    if (password !== confirm) throw new ApiError(400, "两次输入的密码不一致");
    consumeCode(state, phone, "register", text(body.captchaCode));
    const nickname = text(body.nickname).slice(0, 30) || `用户${phone.slice(-4)}`;
    const user: User = {
      id: nextId(state),
      phone,
      password,
      nickname,
      systemRole: "USER",
      avatar: null,
      avatarUrl: "",
      createTime: dateTime(),
    };
    state.users.push(user);
    const free = state.plans.find((p) => p.level === "FREE") ?? state.plans[0]!;
    state.subscriptions.push({
      userId: user.id,
      planId: free.id,
      status: "ACTIVE",
      startTime: dateTime(),
      endTime: null,
      autoRenew: false,
      permanent: true,
    });
    const spaceId = nextId(state);
    state.spaces.push({
      id: spaceId,
      name: `${nickname}的音乐空间`,
      ownerId: user.id,
      storageLimit: Math.min(2 * GIB, free.storageLimit),
      coverKey: "",
      covers: new Map(),
      createTime: dateTime(),
    });
    state.memberships.push({ spaceId, userId: user.id, role: "OWNER", joinTime: dateTime() });
    state.defaults.set(user.id, spaceId);
    recordActivity(state, spaceId, user.id, "创建了空间", `${nickname}的音乐空间`, "SPACE", spaceId);
    return authResult(state, user);
  });

  router.post("/api/auth/refresh", (ctx: Ctx) => {
    const body = jsonObject(ctx);
    const token = text(body.refreshToken);
    const userId = token ? ctx.state.refreshTokens.get(token) : undefined;
    const user = userId !== undefined ? ctx.state.users.find((u) => u.id === userId) : undefined;
    if (!user) throw new ApiError(401, "登录已过期，请重新登录");
    ctx.state.refreshTokens.delete(token);
    return authResult(ctx.state, user);
  });

  router.post("/api/auth/logout", (ctx: Ctx) => {
    const header = String(ctx.req.headers.authorization ?? "");
    const match = /^Bearer\s+(\S+)\s*$/i.exec(header);
    if (match) ctx.state.tokens.delete(match[1]!);
    const body = ctx.body.json as Record<string, unknown> | undefined;
    if (body && typeof body === "object" && typeof body.refreshToken === "string") ctx.state.refreshTokens.delete(body.refreshToken);
    return null;
  });
}
