import { after, before, beforeEach, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";
import { ADMIN_ACCOUNT, SECOND_ACCOUNT } from "../src/seed.ts";

let c: Client;
let buyer: string; // an ordinary user on the VIP plan
let admin: string; // the operators' account
before(async () => {
  c = await startClient();
});
beforeEach(async () => {
  await c.reset();
  buyer = (await c.login(SECOND_ACCOUNT.phone, SECOND_ACCOUNT.password)).accessToken;
  admin = (await c.login(ADMIN_ACCOUNT.phone, ADMIN_ACCOUNT.password)).accessToken;
});
after(() => c.close());

const configure = (json: unknown) => c.api("POST", "/__stand-in/payment-config", { json });
const order = async (token: string, planId: number, payMethod: string) =>
  c.api("POST", "/api/subscription/orders", { token, json: { planId, payMethod } });
const current = async (token: string) => (await c.api("GET", "/api/subscription/current", { token })).body.data;

describe("orders and payment", () => {
  test("the seeded administrator signs in as an administrator", async () => {
    const me = (await c.api("GET", "/api/user/me", { token: admin })).body.data;
    assert.equal(me.systemRole, "ADMIN");
    assert.equal((await c.api("GET", "/api/subscription/admin/reconciliation", { token: buyer })).body.code, 403);
  });

  test("each pay method gets its own payment step and an expiry time", async () => {
    await configure({ availablePayMethods: ["MOCK", "MANUAL", "WECHAT", "ALIPAY", "APPLE"] });
    const cases: Array<[string, string, string]> = [
      ["MOCK", "MOCK_CONFIRM", ""],
      ["MANUAL", "MANUAL_TRANSFER", ""],
      ["WECHAT", "OPEN_URL", "paymentUrl"],
      ["ALIPAY", "SHOW_QR", "qrCodeUrl"],
      ["APPLE", "WAIT_PROVIDER", ""],
    ];
    for (const [method, action, link] of cases) {
      const reply = await order(buyer, 3, method);
      assert.equal(reply.body.code, 200, method);
      const o = reply.body.data;
      assert.equal(o.paymentAction, action, method);
      assert.equal(o.payStatus, "PENDING");
      assert.ok(Date.parse(o.expireTime) > Date.now(), `${method} expires later`);
      if (link) assert.match(o[link], /^https:\/\//);
    }
  });

  test("times name their zone, so a fresh order has its 30 minutes in every time zone", async () => {
    const sent = Date.now();
    const o = (await order(buyer, 3, "MOCK")).body.data;
    const listed = (await c.api("GET", "/api/subscription/orders", { token: buyer })).body.data;
    const zoned = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$/;
    for (const text of [o.createTime, o.expireTime, ...listed.map((x: any) => x.createTime)]) assert.match(text, zoned);
    const left = Date.parse(o.expireTime) - sent;
    assert.ok(left > 29 * 60_000 && left <= 30 * 60_000 + 1000, `30 minutes to pay, not ${left} ms`);
  });

  test("the configuration decides which methods may order and whether quick confirmation works", async () => {
    assert.equal((await order(buyer, 3, "WECHAT")).body.code, 461);
    assert.equal((await order(buyer, 1, "MOCK")).body.code, 400, "a free plan needs no order");
    const o = (await order(buyer, 3, "MOCK")).body.data;
    await configure({ mockEnabled: false });
    const config = (await c.api("GET", "/api/subscription/payment-config", { token: buyer })).body.data;
    assert.equal(config.mockEnabled, false);
    assert.equal((await c.api("POST", "/api/subscription/orders/mock-pay", { token: buyer, json: { orderNo: o.orderNo } })).body.code, 403);
    await configure({ mockEnabled: true });
    const paid = await c.api("POST", "/api/subscription/orders/mock-pay", { token: buyer, json: { orderNo: o.orderNo } });
    assert.equal(paid.body.data.payStatus, "PAID");
    assert.equal((await current(buyer)).planLevel, "FAMILY");
    assert.equal((await configure({ mockEnabled: "yes" })).status, 400);
  });

  test("a manual order is confirmed by an administrator, not by the buyer unless client confirmation is on", async () => {
    const o = (await order(buyer, 3, "MANUAL")).body.data;
    const confirm = (token: string) =>
      c.api("POST", "/api/subscription/admin/manual-orders/confirm", { token, json: { orderNo: o.orderNo } });
    assert.equal((await confirm(buyer)).body.code, 403);
    const pending = (await c.api("GET", "/api/subscription/admin/manual-orders/pending", { token: admin })).body.data;
    assert.ok(pending.some((p: { orderNo: string }) => p.orderNo === o.orderNo));
    const adminBefore = await current(admin);
    const reply = await confirm(admin);
    assert.equal(reply.body.data.payStatus, "PAID");
    assert.equal(reply.body.data.confirmOperatorName, ADMIN_ACCOUNT.nickname);
    assert.equal((await current(buyer)).planLevel, "FAMILY");
    assert.equal((await current(admin)).planLevel, adminBefore.planLevel, "the administrator's own plan is untouched");
    assert.equal((await confirm(admin)).body.code, 409, "a paid order is not confirmed twice");

    await configure({ devConfirmEnabled: true });
    const own = (await order(buyer, 2, "MANUAL")).body.data;
    const self = await c.api("POST", "/api/subscription/admin/manual-orders/confirm", { token: buyer, json: { orderNo: own.orderNo } });
    assert.equal(self.body.data.payStatus, "PAID");
  });

  test("cancelling and closing expired orders", async () => {
    const o = (await order(buyer, 3, "MOCK")).body.data;
    const cancelled = await c.api("POST", "/api/subscription/orders/cancel", { token: buyer, json: { orderNo: o.orderNo } });
    assert.equal(cancelled.body.data.payStatus, "CLOSED");
    assert.equal((await c.api("POST", "/api/subscription/orders/cancel", { token: buyer, json: { orderNo: o.orderNo } })).body.code, 409);

    await configure({ orderLifetimeMs: -1000 });
    const late = (await order(buyer, 3, "MANUAL")).body.data;
    const counts = (await c.api("GET", "/api/subscription/admin/reconciliation", { token: admin })).body.data;
    assert.equal(counts.expiredPendingOrderCount, 1);
    const pending = (await c.api("GET", "/api/subscription/admin/manual-orders/pending", { token: admin })).body.data;
    assert.ok(!pending.some((p: { orderNo: string }) => p.orderNo === late.orderNo), "an expired order is not waiting for confirmation");
    assert.equal((await c.api("POST", "/api/subscription/admin/orders/close-expired", { token: admin, json: {} })).body.data, 1);
    assert.equal((await c.api("POST", "/api/subscription/admin/orders/close-expired", { token: admin, json: {} })).body.data, 0);
    const closed = (await c.api("GET", `/api/subscription/orders/${late.orderNo}`, { token: buyer })).body.data;
    assert.equal(closed.payStatus, "CLOSED");
  });

  test("refund and invoice requests and their decisions", async () => {
    const o = (await order(buyer, 3, "MOCK")).body.data;
    await c.api("POST", "/api/subscription/orders/mock-pay", { token: buyer, json: { orderNo: o.orderNo } });
    const refund = (reason: string) =>
      c.api("POST", "/api/subscription/orders/refund", { token: buyer, json: { orderNo: o.orderNo, reason } });
    const review = (kind: string, approved: unknown) =>
      c.api("POST", `/api/subscription/admin/${kind}-orders/review`, { token: admin, json: { orderNo: o.orderNo, approved } });
    assert.equal((await refund("")).body.code, 400);
    assert.equal((await refund("误购")).body.data.refundStatus, "REQUESTED");
    assert.equal((await refund("再次")).body.code, 409, "one refund request at a time");
    assert.equal((await review("refund", "yes")).body.code, 400);
    assert.equal((await review("refund", false)).body.data.refundStatus, "REJECTED");
    assert.equal((await refund("再说明一次")).body.data.refundStatus, "REQUESTED", "a rejected refund may be asked again");
    const approved = (await review("refund", true)).body.data;
    assert.deepEqual([approved.refundStatus, approved.payStatus], ["APPROVED", "REFUNDED"]);
    assert.equal((await current(buyer)).planLevel, "FREE", "the plan of the refunded order falls back to the free plan");

    const invoice = await c.api("POST", "/api/subscription/orders/invoice", {
      token: buyer,
      json: { orderNo: o.orderNo, invoiceTitle: "某某工作室" },
    });
    assert.equal(invoice.body.data.invoiceStatus, "REQUESTED", "a refunded order may still ask for an invoice");
    assert.equal((await review("invoice", true)).body.data.invoiceStatus, "ISSUED");
    assert.equal((await review("invoice", true)).body.code, 409);
  });

  test("payment callbacks are logged, repeated trade numbers and unknown orders marked", async () => {
    const o = (await order(buyer, 3, "MOCK")).body.data;
    const notify = (channel: string, json: unknown) => c.api("POST", `/api/payment/callback/${channel}`, { json });
    assert.equal((await notify("wechat", { orderNo: o.orderNo, tradeNo: "WX-9" })).body.data.processStatus, "UNSUPPORTED");
    assert.equal((await notify("wechat", { orderNo: o.orderNo, tradeNo: "WX-9" })).body.data.processStatus, "DUPLICATE");
    await notify("paypal", { orderNo: "NOPE" });
    const logs = (await c.api("GET", "/api/payment/callback/admin/logs?limit=50&keyword=wx-9", { token: admin })).body.data;
    assert.deepEqual(
      logs.map((l: { processStatus: string }) => l.processStatus),
      ["DUPLICATE", "UNSUPPORTED"],
    );
    const unknown = (await c.api("GET", "/api/payment/callback/admin/logs?channel=UNKNOWN", { token: admin })).body.data;
    assert.ok(unknown.some((l: { orderNo: string }) => l.orderNo === "NOPE"));
    const counts = (await c.api("GET", "/api/subscription/admin/reconciliation", { token: admin })).body.data;
    assert.equal(counts.callbackMissingOrderCount, 2, "the seeded log without an order and the unknown one");
    assert.equal(counts.duplicateCallbackCount, 2);
    assert.equal(
      (await c.api("GET", `/api/subscription/orders/${o.orderNo}`, { token: buyer })).body.data.payStatus,
      "PENDING",
      "a callback settles nothing",
    );
  });
});
