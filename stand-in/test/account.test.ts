import { after, before, beforeEach, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";
import { SECOND_ACCOUNT, SEED_ACCOUNT } from "../src/seed.ts";

let c: Client;
let admin: string; // the demonstration account is an administrator
let user: string;
before(async () => {
  c = await startClient();
});
beforeEach(async () => {
  await c.reset();
  admin = (await c.login()).accessToken;
  user = (await c.login(SECOND_ACCOUNT.phone, SECOND_ACCOUNT.password)).accessToken;
});
after(() => c.close());

describe("user and profile", () => {
  test("me names the system role, plan and current space usage", async () => {
    const me = (await c.api("GET", "/api/user/me", { token: admin })).body.data;
    assert.equal(me.systemRole, "ADMIN");
    assert.equal(me.planLevel, "FREE");
    assert.equal(me.spaceName, "我的音乐空间");
    assert.equal(me.overQuota, false);
    assert.equal((await c.api("GET", "/api/user/me", { token: user })).body.data.systemRole, "USER");
  });

  test("nickname and avatar", async () => {
    assert.equal((await c.api("PUT", "/api/user/profile", { token: admin, json: { nickname: "新昵称" } })).status, 200);
    assert.equal((await c.api("PUT", "/api/user/profile", { token: admin, json: { nickname: "  " } })).status, 400);
    const before = (await c.api("GET", "/api/user/profile", { token: admin })).body.data;
    assert.deepEqual([before.nickname, before.avatarUrl], ["新昵称", ""]);
    assert.equal((await c.request("GET", "/api/user/avatar/image?v=", { token: admin })).status, 404);
    const png = await (await c.request("GET", "/api/albums/151/cover", { token: admin })).arrayBuffer();
    const form = new FormData();
    form.append("file", new Blob([png], { type: "image/png" }), "me.png");
    assert.equal((await c.api("POST", "/api/user/avatar", { token: admin, form })).status, 200);
    const after = (await c.api("GET", "/api/user/profile", { token: admin })).body.data;
    assert.ok(after.avatarUrl);
    const picture = await c.request("GET", `/api/user/avatar/image?v=${encodeURIComponent(after.avatarUrl)}`, { token: admin });
    assert.equal(picture.headers.get("content-type"), "image/png");
  });

  const passwordCases: { name: string; body: Record<string, string>; status: number }[] = [
    { name: "wrong old password", body: { oldPassword: "nope", newPassword: "abcdef", confirmPassword: "abcdef" }, status: 400 },
    {
      name: "new password of 5 characters",
      body: { oldPassword: SEED_ACCOUNT.password, newPassword: "abcde", confirmPassword: "abcde" },
      status: 400,
    },
    {
      name: "confirmation differs",
      body: { oldPassword: SEED_ACCOUNT.password, newPassword: "abcdef", confirmPassword: "abcdeg" },
      status: 400,
    },
    {
      name: "new password of 6 characters",
      body: { oldPassword: SEED_ACCOUNT.password, newPassword: "abcdef", confirmPassword: "abcdef" },
      status: 200,
    },
  ];
  for (const p of passwordCases) {
    test(`password change: ${p.name}`, async () => {
      assert.equal((await c.api("PUT", "/api/user/password", { token: admin, json: p.body })).status, p.status);
      const works = p.status === 200 ? "abcdef" : SEED_ACCOUNT.password;
      assert.equal((await c.login(SEED_ACCOUNT.phone, works)).userId, 1);
    });
  }

  test("account deletion needs phone, password and the confirmation text, then removes the account", async () => {
    const del = (body: Record<string, string>) => c.api("POST", "/api/user/account/delete", { token: user, json: body });
    const good = { phone: SECOND_ACCOUNT.phone, password: SECOND_ACCOUNT.password, confirmText: "注销账号" };
    assert.equal((await del({ ...good, phone: SEED_ACCOUNT.phone })).status, 400);
    assert.equal((await del({ ...good, password: "x" })).status, 400);
    assert.equal((await del({ ...good, confirmText: "注销" })).status, 400);
    assert.equal((await del({ ...good, confirmText: " 注销账号 " })).status, 200);
    assert.equal((await c.api("GET", "/api/user/me", { token: user })).status, 401);
    const login = await c.api("POST", "/api/auth/login", {
      json: { phone: SECOND_ACCOUNT.phone, password: SECOND_ACCOUNT.password, loginType: "password" },
    });
    assert.equal(login.status, 400);
    // The spaces it owned are gone for their members too.
    const spaces = (await c.api("GET", "/api/spaces", { token: admin })).body.data.map((s: any) => s.spaceId);
    assert.deepEqual(spaces, [1]);
  });
});

describe("subscription", () => {
  test("plans in order, the current plan and the payment configuration", async () => {
    const plans = (await c.api("GET", "/api/subscription/plans", { token: admin })).body.data;
    assert.deepEqual(
      plans.map((p: any) => p.level),
      ["FREE", "VIP", "FAMILY"],
    );
    assert.ok(plans.every((p: any) => typeof p.storageLimitFormatted === "string" && typeof p.features === "string"));
    const current = (await c.api("GET", "/api/subscription/current", { token: admin })).body.data;
    assert.deepEqual([current.planLevel, current.status, current.permanent], ["FREE", "ACTIVE", true]);
    assert.ok(current.storageLimit > 0);
    const config = (await c.api("GET", "/api/subscription/payment-config", { token: admin })).body.data;
    assert.ok(config.availablePayMethods.includes(config.defaultPayMethod));
  });

  test("a quick-confirm order takes effect when paid", async () => {
    const order = (await c.api("POST", "/api/subscription/orders", { token: admin, json: { planId: 2, payMethod: "MOCK" } })).body.data;
    assert.deepEqual([order.payStatus, order.paymentAction, order.planLevel, order.amount], ["PENDING", "MOCK_CONFIRM", "VIP", 18]);
    const paid = (await c.api("POST", "/api/subscription/orders/mock-pay", { token: admin, json: { orderNo: order.orderNo } })).body.data;
    assert.equal(paid.payStatus, "PAID");
    assert.ok(paid.payTime);
    assert.equal((await c.api("GET", "/api/subscription/current", { token: admin })).body.data.planLevel, "VIP");
    assert.equal((await c.api("GET", "/api/user/me", { token: admin })).body.data.planLevel, "VIP");
    assert.equal(
      (await c.api("POST", "/api/subscription/orders/mock-pay", { token: admin, json: { orderNo: order.orderNo } })).status,
      409,
    );
    const mine = (await c.api("GET", "/api/subscription/orders", { token: admin })).body.data;
    assert.deepEqual(
      mine.map((o: any) => o.orderNo),
      [order.orderNo],
    );
  });

  test("order steps follow the order state", async () => {
    const order = (await c.api("POST", "/api/subscription/orders", { token: admin, json: { planId: 3, payMethod: "MOCK" } })).body.data;
    const post = (path: string, json: unknown) => c.api("POST", path, { token: admin, json });
    assert.equal((await post("/api/subscription/orders/refund", { orderNo: order.orderNo, reason: "误购" })).status, 409);
    assert.equal((await post("/api/subscription/orders/invoice", { orderNo: order.orderNo, invoiceTitle: "个人" })).status, 409);
    assert.equal((await post("/api/subscription/orders/cancel", { orderNo: order.orderNo })).body.data.payStatus, "CLOSED");
    assert.equal((await post("/api/subscription/orders/mock-pay", { orderNo: order.orderNo })).status, 409);
    assert.equal((await post("/api/subscription/orders", { planId: 1, payMethod: "MOCK" })).status, 400);
    assert.equal((await post("/api/subscription/orders", { planId: 2, payMethod: "WECHAT" })).status, 461);
    assert.equal((await post("/api/subscription/orders", { planId: 99, payMethod: "MOCK" })).status, 404);
  });

  test("refund and invoice reviews by an administrator", async () => {
    const order = (await c.api("POST", "/api/subscription/orders", { token: user, json: { planId: 2, payMethod: "MOCK" } })).body.data;
    await c.api("POST", "/api/subscription/orders/mock-pay", { token: user, json: { orderNo: order.orderNo } });
    const refund = await c.api("POST", "/api/subscription/orders/refund", {
      token: user,
      json: { orderNo: order.orderNo, reason: "重复购买" },
    });
    assert.equal(refund.body.data.refundStatus, "REQUESTED");
    assert.equal(
      (await c.api("POST", "/api/subscription/orders/refund", { token: user, json: { orderNo: order.orderNo, reason: "再来" } })).status,
      409,
    );
    const pending = (await c.api("GET", "/api/subscription/admin/refund-orders/pending", { token: admin })).body.data;
    const listed = pending.find((o: any) => o.orderNo === order.orderNo);
    assert.deepEqual([listed.phone, listed.nickname], [SECOND_ACCOUNT.phone, SECOND_ACCOUNT.nickname]);
    const reviewed = await c.api("POST", "/api/subscription/admin/refund-orders/review", {
      token: admin,
      json: { orderNo: order.orderNo, approved: true },
    });
    assert.deepEqual([reviewed.body.data.refundStatus, reviewed.body.data.payStatus], ["APPROVED", "REFUNDED"]);
    const invoice = await c.api("POST", "/api/subscription/orders/invoice", {
      token: user,
      json: { orderNo: order.orderNo, invoiceTitle: "某公司" },
    });
    assert.equal(invoice.body.data.invoiceStatus, "REQUESTED");
    const issued = await c.api("POST", "/api/subscription/admin/invoice-orders/review", {
      token: admin,
      json: { orderNo: order.orderNo, approved: true },
    });
    assert.equal(issued.body.data.invoiceStatus, "ISSUED");
  });

  test("a manual order is confirmed by an administrator with the operator recorded", async () => {
    const order = (await c.api("POST", "/api/subscription/orders", { token: user, json: { planId: 3, payMethod: "MANUAL" } })).body.data;
    assert.equal(order.paymentAction, "MANUAL_TRANSFER");
    const pending = (await c.api("GET", "/api/subscription/admin/manual-orders/pending", { token: admin })).body.data;
    assert.ok(pending.some((o: any) => o.orderNo === order.orderNo));
    const confirmed = (
      await c.api("POST", "/api/subscription/admin/manual-orders/confirm", { token: admin, json: { orderNo: order.orderNo } })
    ).body.data;
    assert.deepEqual([confirmed.payStatus, confirmed.confirmOperatorName, confirmed.confirmOperatorUserId], ["PAID", "演示用户", 1]);
    assert.equal((await c.api("GET", "/api/subscription/current", { token: user })).body.data.planLevel, "FAMILY");
  });

  test("administrators only for the console endpoints", async () => {
    const endpoints: [string, string, unknown?][] = [
      ["GET", "/api/subscription/admin/manual-orders/pending"],
      ["GET", "/api/subscription/admin/refund-orders/pending"],
      ["GET", "/api/subscription/admin/invoice-orders/pending"],
      ["GET", "/api/subscription/admin/reconciliation"],
      ["POST", "/api/subscription/admin/orders/close-expired", {}],
      ["GET", "/api/payment/callback/admin/logs?limit=50"],
      ["POST", "/api/payment/callback/admin/logs/1101/ignore", {}],
      ["GET", "/api/subscription/admin/orders/ORV202611010001"],
    ];
    for (const [method, path, json] of endpoints) {
      assert.equal((await c.api(method, path, { token: user, json })).status, 403, path);
      assert.equal((await c.api(method, path, { token: admin, json })).status, 200, path);
    }
  });

  test("order numbers are read from an encoded path segment; others are not found", async () => {
    assert.equal((await c.api("GET", "/api/subscription/orders/ORV202611010001", { token: user })).body.data.orderNo, "ORV202611010001");
    assert.equal((await c.api("GET", "/api/subscription/orders/ORV202611010001", { token: admin })).status, 404);
    const slashed = await c.api("GET", `/api/subscription/orders/${encodeURIComponent("A/B")}`, { token: user });
    assert.equal(slashed.status, 404);
    assert.equal(slashed.body.message, "订单不存在");
  });

  test("reconciliation and callback logs", async () => {
    const rec = (await c.api("GET", "/api/subscription/admin/reconciliation", { token: admin })).body.data;
    assert.equal(rec.pendingManualOrderCount, 1);
    assert.equal(rec.pendingRefundOrderCount, 1);
    assert.equal(rec.duplicateCallbackCount, 1);
    assert.ok(Array.isArray(rec.recentIssues));
    const logs = (await c.api("GET", "/api/payment/callback/admin/logs?limit=50&processStatus=DUPLICATE", { token: admin })).body.data;
    assert.deepEqual(
      logs.map((l: any) => l.id),
      [1101],
    );
    await c.api("POST", "/api/payment/callback/admin/logs/1101/ignore", { token: admin, json: {} });
    const after = (await c.api("GET", "/api/payment/callback/admin/logs?channel=WECHAT", { token: admin })).body.data;
    assert.equal(after[0].processStatus, "IGNORED");
  });
});

describe("statistics, reports, feedback", () => {
  test("statistics of the current space", async () => {
    const stats = (await c.api("GET", "/api/stats", { token: admin })).body.data;
    assert.deepEqual(
      [stats.songCount, stats.singerCount, stats.albumCount, stats.playlistCount, stats.favoriteCount, stats.spaceName, stats.overQuota],
      [6, 3, 3, 1, 2, "我的音乐空间", false],
    );
    assert.ok(stats.usagePercent > 0 && stats.usagePercent < 1);
  });

  const reports: { name: string; body: Record<string, unknown>; status: number }[] = [
    {
      name: "a song report",
      body: { targetType: "SONG", targetId: 501, targetName: "港口灯火", reason: "COPYRIGHT", description: "" },
      status: 200,
    },
    {
      name: "an unknown target type",
      body: { targetType: "SPACE", targetId: 1, targetName: "x", reason: "SPAM", description: "" },
      status: 400,
    },
    {
      name: "an unknown reason",
      body: { targetType: "SONG", targetId: 501, targetName: "x", reason: "BORING", description: "" },
      status: 400,
    },
  ];
  for (const r of reports) {
    test(`report: ${r.name}`, async () => {
      assert.equal((await c.api("POST", "/api/reports", { token: admin, json: r.body })).status, r.status);
    });
  }

  test("feedback needs a known type, a title and content", async () => {
    const send = (body: Record<string, unknown>) => c.api("POST", "/api/feedback", { token: admin, json: body });
    assert.equal((await send({ type: "EXPERIENCE", title: "好用", content: "很好", contact: "" })).status, 200);
    assert.equal((await send({ type: "RANT", title: "好用", content: "很好" })).status, 400);
    assert.equal((await send({ type: "BUG", title: "", content: "很好" })).status, 400);
    assert.equal((await send({ type: "BUG", title: "t", content: "x".repeat(2001) })).status, 400);
  });
});
