import { after, before, beforeEach, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";
import { SEED_ACCOUNT, VERIFICATION_CODE } from "../src/seed.ts";

let c: Client;
before(async () => {
  c = await startClient();
});
beforeEach(() => c.reset());
after(() => c.close());

const login = (json: unknown) => c.api("POST", "/api/auth/login", { json });
const sendCode = (account: string, scene: string) => c.api("POST", "/api/auth/captcha/send", { json: { account, scene } });

describe("sign-in by password", () => {
  test("the seeded account gets the sign-in record of its default space", async () => {
    const reply = await login({ phone: SEED_ACCOUNT.phone, password: SEED_ACCOUNT.password, loginType: "password" });
    assert.equal(reply.status, 200);
    const data = reply.body.data;
    assert.ok(data.accessToken && data.refreshToken);
    assert.notEqual(data.accessToken, data.refreshToken);
    assert.equal(data.userId, 1);
    assert.equal(data.phone, SEED_ACCOUNT.phone);
    assert.equal(data.planLevel, "FREE");
    assert.ok(data.expiresIn > 0);
    assert.equal(data.spaceId, 1);
    assert.equal(data.spaceName, "我的音乐空间");
    assert.equal(data.role, "OWNER");
  });

  const refused: { name: string; body: Record<string, unknown>; status: number; message: RegExp }[] = [
    {
      name: "wrong password",
      body: { phone: SEED_ACCOUNT.phone, password: "nope-nope", loginType: "password" },
      status: 400,
      message: /^手机号或密码错误$/,
    },
    {
      name: "unknown phone (same text, no account probing)",
      body: { phone: "13900000000", password: "whatever1", loginType: "password" },
      status: 400,
      message: /^手机号或密码错误$/,
    },
    { name: "empty password", body: { phone: SEED_ACCOUNT.phone, password: "", loginType: "password" }, status: 400, message: /密码/ },
    {
      name: "malformed phone",
      body: { phone: "12345", password: SEED_ACCOUNT.password, loginType: "password" },
      status: 400,
      message: /手机号/,
    },
    {
      name: "unknown login type",
      body: { phone: SEED_ACCOUNT.phone, password: SEED_ACCOUNT.password, loginType: "magic" },
      status: 400,
      message: /登录方式/,
    },
  ];
  for (const r of refused) {
    test(`refused: ${r.name}`, async () => {
      const reply = await login(r.body);
      assert.equal(reply.status, r.status);
      assert.match(reply.body.message, r.message);
    });
  }

  test("loginType defaults to password when absent", async () => {
    const reply = await login({ phone: SEED_ACCOUNT.phone, password: SEED_ACCOUNT.password });
    assert.equal(reply.status, 200);
  });
});

describe("sign-in by code", () => {
  const byCode = (captchaCode: string) => login({ phone: SEED_ACCOUNT.phone, password: "", captchaCode, loginType: "captcha" });

  test("a sent code signs in once", async () => {
    const sent = await sendCode(SEED_ACCOUNT.phone, "login");
    assert.equal(sent.status, 200);
    assert.equal(sent.body.data.cooldownSeconds, 60);
    assert.ok(sent.body.data.message);
    assert.equal((await byCode(VERIFICATION_CODE)).status, 200);
    const again = await byCode(VERIFICATION_CODE);
    assert.equal(again.status, 400);
    assert.match(again.body.message, /验证码/);
  });

  test("a code that was never sent is refused", async () => {
    const reply = await byCode(VERIFICATION_CODE);
    assert.equal(reply.status, 400);
  });

  test("a wrong code is refused and the sent one stays good", async () => {
    await sendCode(SEED_ACCOUNT.phone, "login");
    assert.equal((await byCode("654321")).status, 400);
    assert.equal((await byCode(VERIFICATION_CODE)).status, 200);
  });

  test("a code sent for registration does not sign in", async () => {
    await sendCode("13912345678", "register");
    const reply = await login({ phone: "13912345678", password: "", captchaCode: VERIFICATION_CODE, loginType: "captcha" });
    assert.equal(reply.status, 404);
  });

  const sends: { name: string; account: string; scene: string; status: number }[] = [
    { name: "register code for a registered phone", account: SEED_ACCOUNT.phone, scene: "register", status: 409 },
    { name: "login code for an unknown phone", account: "13912345678", scene: "login", status: 404 },
    { name: "malformed phone", account: "1380013800", scene: "login", status: 400 },
    { name: "unknown scene", account: SEED_ACCOUNT.phone, scene: "reset", status: 400 },
  ];
  for (const s of sends) {
    test(`sending refused: ${s.name}`, async () => {
      assert.equal((await sendCode(s.account, s.scene)).status, s.status);
    });
  }
});

describe("registration and phone check", () => {
  const phone = "13911112222";
  const register = (extra: Record<string, unknown> = {}) =>
    c.api("POST", "/api/auth/register", {
      json: { phone, nickname: "新朋友", password: "secret-1", confirmPassword: "secret-1", captchaCode: VERIFICATION_CODE, ...extra },
    });

  test("registers with a sent code, owns a new default space and can sign in", async () => {
    assert.equal((await c.api("GET", `/api/auth/phone/registered?phone=${phone}`)).body.data.registered, false);
    await sendCode(phone, "register");
    const reply = await register();
    assert.equal(reply.status, 200);
    assert.equal(reply.body.data.role, "OWNER");
    assert.equal(reply.body.data.planLevel, "FREE");
    const spaces = await c.api("GET", "/api/spaces", { token: reply.body.data.accessToken });
    assert.equal(spaces.body.data.length, 1);
    assert.equal(spaces.body.data[0].isDefault, 1);
    assert.equal((await c.api("GET", `/api/auth/phone/registered?phone=${phone}`)).body.data.registered, true);
    assert.equal((await c.login(phone, "secret-1")).spaceId, reply.body.data.spaceId);
  });

  const refused: { name: string; extra: Record<string, unknown>; status: number }[] = [
    { name: "passwords differ", extra: { confirmPassword: "secret-2" }, status: 400 },
    { name: "password too short", extra: { password: "abc", confirmPassword: "abc" }, status: 400 },
    { name: "wrong code", extra: { captchaCode: "000000" }, status: 400 },
    { name: "registered phone", extra: { phone: SEED_ACCOUNT.phone }, status: 409 },
  ];
  for (const r of refused) {
    test(`refused: ${r.name}`, async () => {
      await sendCode(phone, "register");
      assert.equal((await register(r.extra)).status, r.status);
    });
  }

  test("the phone check refuses a malformed phone", async () => {
    assert.equal((await c.api("GET", "/api/auth/phone/registered?phone=abc")).status, 400);
  });
});

describe("tokens", () => {
  const rejected: { name: string; header?: string }[] = [
    { name: "no Authorization header" },
    { name: "an empty bearer", header: "Bearer " },
    { name: "an unknown token", header: "Bearer at-1-1-forged" },
    { name: "another scheme", header: "Basic MTM4MDAxMzgwMDA6b3J2YWxl" },
  ];
  for (const r of rejected) {
    test(`401 for ${r.name}`, async () => {
      const reply = await c.api("GET", "/api/user/me", { headers: r.header ? { Authorization: r.header } : {} });
      assert.equal(reply.status, 401);
      assert.equal(reply.body.code, 401);
    });
  }

  test("a refresh token gives a new working token once", async () => {
    const auth = await c.login();
    const refreshed = await c.api("POST", "/api/auth/refresh", { json: { refreshToken: auth.refreshToken } });
    assert.equal(refreshed.status, 200);
    assert.notEqual(refreshed.body.data.accessToken, auth.accessToken);
    assert.equal((await c.api("GET", "/api/user/me", { token: refreshed.body.data.accessToken })).status, 200);
    assert.equal((await c.api("POST", "/api/auth/refresh", { json: { refreshToken: auth.refreshToken } })).status, 401);
  });

  test("an access token is not a refresh token", async () => {
    const auth = await c.login();
    assert.equal((await c.api("POST", "/api/auth/refresh", { json: { refreshToken: auth.accessToken } })).status, 401);
  });

  test("a token stops working once its lifetime has passed", async () => {
    const auth = await c.login();
    assert.equal(auth.expiresIn, 86_400);
    c.standIn.state().tokens.get(auth.accessToken)!.expiresAt = Date.now() - 1;
    assert.equal((await c.api("GET", "/api/user/me", { token: auth.accessToken })).status, 401);
  });

  test("sign-out ends the token", async () => {
    const auth = await c.login();
    assert.equal((await c.api("POST", "/api/auth/logout", { token: auth.accessToken, json: {} })).status, 200);
    assert.equal((await c.api("GET", "/api/user/me", { token: auth.accessToken })).status, 401);
  });
});
