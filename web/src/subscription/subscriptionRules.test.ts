import { describe, expect, it } from "vitest";
import type { SubscriptionOrder } from "../api/records";
import {
  afterSalesSummary,
  canRequestInvoice,
  canRequestRefund,
  daysUntil,
  featureEntryLabel,
  formatEndTime,
  formatPlanDuration,
  formatPlanPrice,
  formatRemainingTime,
  invoiceActionLabel,
  invoiceStatusLabel,
  isDeferredDowngrade,
  isOrderExpired,
  knownPayMethod,
  orderConfirmationText,
  parsePlanFeatures,
  payMethodHint,
  payMethodLabel,
  payStatusLabel,
  paymentActionLabel,
  pendingOrderNote,
  planActionLabel,
  planBadge,
  planRank,
  refundActionLabel,
  refundStatusLabel,
  remainingTimeText,
  selectablePayMethod,
  subscriptionStatusLabel,
  sumMoney,
} from "./subscriptionRules";
import { adminOrderText, callbackSummary, rawBodyPreview, reconciliationCards } from "./operationsRules";

const NOW = Date.parse("2026-12-16T12:00:00");
const at = (ms: number) => {
  const d = new Date(NOW + ms);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}.${String(d.getMilliseconds()).padStart(3, "0")}`;
};
const pending = (ms: number | undefined, extra: Partial<SubscriptionOrder> = {}): SubscriptionOrder => ({
  orderNo: "ORV1",
  payStatus: "PENDING",
  ...(ms === undefined ? {} : { expireTime: at(ms) }),
  ...extra,
});

describe("labels", () => {
  it.each([
    [subscriptionStatusLabel, "ACTIVE", "生效中"],
    [subscriptionStatusLabel, "CANCELLED", "已取消"],
    [payStatusLabel, "REFUNDING", "退款中"],
    [payStatusLabel, "CLOSED", "已关闭"],
    [payStatusLabel, "ODD", "ODD"],
    [payStatusLabel, undefined, "-"],
    [refundStatusLabel, undefined, "未申请"],
    [refundStatusLabel, "REQUESTED", "退款审核中"],
    [refundStatusLabel, "REJECTED", "退款驳回"],
    [invoiceStatusLabel, "NONE", "未申请"],
    [invoiceStatusLabel, "ISSUED", "已开票"],
    [payMethodLabel, undefined, "快捷确认"],
    [payMethodLabel, "", "快捷确认"],
    [payMethodLabel, "APPLE", "Apple IAP"],
    [payMethodLabel, "PAYPAL", "PAYPAL"],
    [paymentActionLabel, "WAIT_PROVIDER", "渠道接入中"],
    [paymentActionLabel, "NONE", "无需支付动作"],
    [payMethodHint, "MANUAL", "管理员核对到账后，套餐会自动生效。"],
    [payMethodHint, "OTHER", "请选择支付方式后创建订单。"],
  ])("%o(%s) = %s", (label, value, expected) => {
    expect((label as (v: unknown) => string)(value)).toBe(expected);
  });

  it.each([
    ["MANUAL", "MANUAL", "MANUAL"],
    ["APPLE", "APPLE", "APPLE"],
    ["MOCK", "MOCK", "MOCK"],
    ["UNKNOWN", undefined, "MOCK"],
    [undefined, undefined, "MOCK"],
  ])("pay method %s: known %s, selectable %s", (value, known, selectable) => {
    expect(knownPayMethod(value)).toBe(known);
    expect(selectablePayMethod(value)).toBe(selectable);
  });
});

describe("parsePlanFeatures", () => {
  it.each([
    ["names split by a comma and a full-width semicolon", "私有空间,歌词搜索；批量上传", ["私有空间", "歌词搜索", "批量上传"]],
    ["line feeds and empty pieces", "A\n\n B ;", ["A", "B"]],
    ["a JSON array", '["无损", "家庭", 3, ""]', ["无损", "家庭", "3"]],
    ["an object of flags and values", '{"flac":true,"batch_upload":"0","max_members":"5"}', ["无损格式上传", "max members：5"]],
    ["an object with numeric flags", '{"ai_upload":1,"lyric_search":0,"family_space":"true"}', ["AI 快捷上传", "家庭空间"]],
    ["an object value that is empty keeps the label", '{"note":""}', ["note"]],
    ["a lone bracket", "[", []],
    ["broken JSON falls back to splitting", '{"a":1, ["b"', ['{"a":1', '["b"']],
    ["pieces of brackets and quotes only are dropped", '{"a":1,"}', ['{"a":1']],
    ["empty", "", []],
    ["absent", undefined, []],
  ])("%s", (_name, features, expected) => {
    expect(parsePlanFeatures(features)).toEqual(expected);
  });

  it.each([
    ["flac", true, "无损格式上传"],
    ["aiUpload", "1", "AI 快捷上传"],
    ["batch_upload", false, ""],
    ["storage_gb", 50, "storage gb：50"],
    ["custom", null, "custom"],
  ])("featureEntryLabel(%s, %o) = %s", (key, value, expected) => {
    expect(featureEntryLabel(key, value)).toBe(expected);
  });
});

describe("after-sales rules", () => {
  it.each<[string, Partial<SubscriptionOrder>, boolean, string, boolean, string]>([
    ["paid, nothing requested", { payStatus: "PAID" }, true, "申请退款", true, "申请发票"],
    ["paid, refund rejected", { payStatus: "PAID", refundStatus: "REJECTED" }, true, "重新申请退款", true, "申请发票"],
    ["paid, refund requested", { payStatus: "PAID", refundStatus: "REQUESTED" }, false, "退款处理中", true, "申请发票"],
    ["refunded", { payStatus: "REFUNDED", refundStatus: "APPROVED" }, false, "已退款", true, "申请发票"],
    ["refunded, invoice rejected", { payStatus: "REFUNDED", invoiceStatus: "REJECTED" }, false, "已退款", true, "重新申请发票"],
    ["paid, invoice issued", { payStatus: "PAID", invoiceStatus: "ISSUED" }, true, "申请退款", false, "已开票"],
    ["pending", { payStatus: "PENDING" }, false, "申请退款", false, "申请发票"],
    ["closed", { payStatus: "CLOSED", invoiceStatus: "REQUESTED" }, false, "申请退款", false, "开票处理中"],
  ])("%s", (_name, order, refund, refundLabel, invoice, invoiceLabel) => {
    expect(canRequestRefund(order)).toBe(refund);
    expect(refundActionLabel(order)).toBe(refundLabel);
    expect(canRequestInvoice(order)).toBe(invoice);
    expect(invoiceActionLabel(order)).toBe(invoiceLabel);
  });

  it.each<[Partial<SubscriptionOrder>, string]>([
    [{ payStatus: "PENDING", refundStatus: "REQUESTED" }, "订单尚未支付，支付完成后才可以申请退款或发票。"],
    [{ payStatus: "CLOSED" }, "订单已关闭，不支持退款或发票申请。"],
    [{ payStatus: "REFUNDED", invoiceStatus: "ISSUED" }, "订单已退款；发票状态：已开票。"],
    [{ payStatus: "REFUNDED" }, "订单已退款；如需发票或冲红说明，请按人工流程处理。"],
    [{ payStatus: "PAID", refundStatus: "REQUESTED", invoiceStatus: "REQUESTED" }, "退款和发票都已提交，正在等待运营处理。"],
    [{ payStatus: "PAID", refundStatus: "REQUESTED" }, "退款申请已提交，正在等待运营审核。"],
    [{ payStatus: "PAID", invoiceStatus: "REQUESTED" }, "发票申请已提交，正在等待运营处理。"],
    [{ payStatus: "PAID", refundStatus: "APPROVED" }, "退款已通过；发票状态：未申请。"],
    [{ payStatus: "PAID", refundStatus: "REJECTED", invoiceStatus: "REJECTED" }, "退款和发票申请均已驳回，可以按需重新提交。"],
    [{ payStatus: "PAID", refundStatus: "REJECTED", invoiceStatus: "ISSUED" }, "退款申请已驳回；发票状态：已开票。"],
    [{ payStatus: "PAID", invoiceStatus: "ISSUED" }, "发票已开具；退款状态：未申请。"],
    [{ payStatus: "PAID", invoiceStatus: "REJECTED" }, "发票申请已驳回；退款状态：未申请。"],
    [{ payStatus: "PAID" }, "订单已支付，可以申请退款或发票；申请后由运营人工处理。"],
    [{ payStatus: "REFUNDING" }, "退款状态：未申请；发票状态：未申请。"],
  ])("afterSalesSummary(%o)", (order, expected) => {
    expect(afterSalesSummary(order)).toBe(expected);
  });
});

describe("pending-order countdown", () => {
  it.each<[string, SubscriptionOrder, string, string]>([
    ["59.5 s rounds the seconds up first", pending(59_500), "剩余 1 分 00 秒", "1 分 00 秒"],
    ["9 s left gets a leading zero", pending(9_000), "剩余 0 分 09 秒", "0 分 09 秒"],
    ["just under an hour reads as an hour", pending(3_599_001), "剩余 1 小时 0 分钟", "1 小时 0 分钟"],
    ["61 minutes", pending(61 * 60_000), "剩余 1 小时 1 分钟", "1 小时 1 分钟"],
    ["exactly now is expired", pending(0), "已过期", "已过期"],
    ["passed", pending(-5_000), "已过期", "已过期"],
    ["no expiry time", pending(undefined), "", ""],
    ["not pending", pending(60_000, { payStatus: "PAID" }), "", ""],
    ["unparseable expiry", pending(undefined, { expireTime: "soon" }), "", ""],
  ])("%s", (_name, order, full, short) => {
    expect(formatRemainingTime(order, NOW)).toBe(full);
    expect(remainingTimeText(order, NOW)).toBe(short);
  });

  it.each<[string, SubscriptionOrder, string]>([
    ["expired", pending(-1, { paymentHint: "请转账" }), "该订单已过期，请关闭后重新创建订单。"],
    ["a hint comes first", pending(120_000, { paymentHint: " 请转账 " }), "请转账 剩余 2 分 00 秒。"],
    ["quick confirmation", pending(120_000, { paymentAction: "MOCK_CONFIRM" }), "确认支付后套餐会立即生效。剩余 2 分 00 秒。"],
    [
      "waiting for the provider",
      pending(120_000, { paymentAction: "WAIT_PROVIDER" }),
      "该支付渠道还在接入中，请换用其他支付方式或稍后再试。剩余 2 分 00 秒。",
    ],
    [
      "manual by method",
      pending(120_000, { paymentAction: "NONE", payMethod: "MANUAL" }),
      "请联系管理员核对到账。确认后会激活套餐。剩余 2 分 00 秒。",
    ],
    ["no expiry time never expires", pending(undefined), "请完成支付。剩余 。"],
  ])("pendingOrderNote: %s", (_name, order, expected) => {
    expect(pendingOrderNote(order, NOW)).toBe(expected);
  });

  it("an order without expiry time never expires", () => {
    expect(isOrderExpired(pending(undefined), NOW)).toBe(false);
    expect(isOrderExpired(pending(-1), NOW)).toBe(true);
  });

  it.each([
    ["10 hours ago", at(-10 * 3_600_000), 0],
    ["25 hours ago", at(-25 * 3_600_000), -1],
    ["a minute ahead", at(60_000), 1],
    ["3 days ahead", at(3 * 86_400_000), 3],
    ["unparseable", "later", undefined],
    ["absent", undefined, undefined],
  ])("daysUntil %s", (_name, time, expected) => {
    expect(daysUntil(time, NOW)).toBe(expected);
  });
});

describe("money and dates", () => {
  it.each([
    [0, "免费"],
    [undefined, "免费"],
    ["0", "免费"],
    [19.9, "¥19.90"],
    [30, "¥30"],
    ["25.5", "¥25.50"],
    [0.1 + 0.2, "¥0.30"],
    [19.999, "¥20"],
    [Number.NaN, "免费"],
    [Number.POSITIVE_INFINITY, "免费"],
    ["abc", "免费"],
  ])("formatPlanPrice(%o) = %s", (price, expected) => {
    expect(formatPlanPrice({ price })).toBe(expected);
  });

  it("sums amounts to the cent, counting non-numbers as 0", () => {
    expect(sumMoney([0.1, 0.2, "19.9", undefined, "x"])).toBe(20.2);
    expect(formatPlanPrice({ price: sumMoney([0, "0"]) })).toBe("免费");
  });

  it.each([
    [30, "30 天"],
    [0, "长期有效"],
    [undefined, "长期有效"],
    [-1, "长期有效"],
  ])("formatPlanDuration(%o) = %s", (days, expected) => {
    expect(formatPlanDuration(days)).toBe(expected);
  });

  it.each([
    [undefined, "长期有效"],
    ["not a date", "not a date"],
    ["2025-01-05 14:03:59", "2025/01/05 14:03"],
    ["2025-11-30T09:07:00", "2025/11/30 09:07"],
  ])("formatEndTime(%o) = %s", (time, expected) => {
    expect(formatEndTime(time)).toBe(expected);
  });
});

describe("plans", () => {
  it.each([
    ["FAMILY", 3],
    ["VIP", 2],
    ["FREE", 1],
    ["GOLD", 0],
    [undefined, 0],
  ])("planRank(%s) = %d", (level, rank) => {
    expect(planRank(level)).toBe(rank);
  });

  const free = { id: 1, name: "免费版", level: "FREE", price: 0, durationDays: 0 };
  const vip = { id: 2, name: "VIP", level: "VIP", price: 19.9, durationDays: 30 };
  const family = { id: 3, name: "家庭版", level: "FAMILY", price: 39, durationDays: 30 };
  const odd = { id: 4, name: "试用", level: "TRIAL", price: 5, durationDays: 7 };
  it.each([
    ["free card of a free user", free, true, false, "FREE", "当前套餐", "当前使用中", false],
    ["free card of a VIP user", free, false, false, "VIP", "入门", "到期后可降级", true],
    ["VIP card of a FAMILY user", vip, false, false, "FAMILY", "推荐", "选择并支付", false],
    ["VIP card of a VIP user renews", vip, true, true, "VIP", "当前套餐", "续费当前套餐", false],
    ["FAMILY card of a VIP user", family, false, false, "VIP", "多人协作", "升级到该套餐", false],
    ["an unknown level above nothing", odd, false, false, "FREE", "", "选择并支付", false],
    ["an unranked free plan", { ...odd, price: 0 }, false, false, "VIP", "入门", "切换到该套餐", false],
  ])("%s", (_name, plan, current, renewal, level, badge, action, deferred) => {
    expect(planBadge(plan, current)).toBe(badge);
    expect(planActionLabel(plan, current, renewal, level)).toBe(action);
    expect(isDeferredDowngrade(plan, level)).toBe(deferred);
  });
});

describe("clipboard and log texts", () => {
  const order: SubscriptionOrder = {
    orderNo: "ORV20261216000042",
    planName: "VIP 会员",
    amount: 19.9,
    payMethod: "MANUAL",
    payStatus: "PENDING",
    expireTime: "2026-12-16 12:30:00",
    createTime: "2026-12-16 12:00:00",
    userId: 7,
    spaceId: 3,
  };

  it.each<[string, SubscriptionOrder, string]>([
    [
      "with an expiry time",
      order,
      "订阅订单确认\n订单号：ORV20261216000042\n套餐：VIP 会员\n金额：¥19.90\n支付方式：人工确认\n订单状态：待支付\n过期时间：2026/12/16 12:30",
    ],
    [
      "without one",
      { orderNo: "X", planLevel: "VIP", payStatus: "PAID" },
      "订阅订单确认\n订单号：X\n套餐：VIP\n金额：免费\n支付方式：快捷确认\n订单状态：已支付",
    ],
  ])("orderConfirmationText %s", (_name, o, expected) => {
    expect(orderConfirmationText(o)).toBe(expected);
  });

  it.each([
    ["manual", "人工支付确认", "支付说明：等待管理员核对到账"],
    ["refund", "退款审核", "退款原因：用户未填写原因"],
    ["invoice", "发票处理", "发票抬头/备注：用户未填写备注"],
  ] as const)("adminOrderText %s", (kind, first, kindLine) => {
    expect(adminOrderText(order, kind).split("\n")).toEqual([
      first,
      "订单号：ORV20261216000042",
      "套餐：VIP 会员",
      "金额：¥19.90",
      "用户：用户 7",
      "空间：空间 3",
      "支付方式：人工确认",
      "订单状态：待支付",
      kindLine,
      "创建时间：2026/12/16 12:00",
    ]);
  });

  it.each([
    [{ message: " 签名失败 " }, "签名失败"],
    [{ signatureStatus: "VERIFIED", processStatus: "DUPLICATE" }, "VERIFIED · DUPLICATE"],
    [{}, "UNVERIFIED · UNKNOWN"],
  ])("callbackSummary(%o) = %s", (log, expected) => {
    expect(callbackSummary(log)).toBe(expected);
  });

  it.each([
    ["a".repeat(121), `${"a".repeat(120)}...`],
    ["a".repeat(120), "a".repeat(120)],
    ["", "无原始内容"],
    [undefined, "无原始内容"],
  ])("rawBodyPreview of %#", (body, expected) => {
    expect(rawBodyPreview(body)).toBe(expected);
  });
});

describe("reconciliationCards", () => {
  it("gives seven cards with zeros when nothing loaded", () => {
    const cards = reconciliationCards(undefined);
    expect(cards.map((c) => [c.label, c.value, c.targetTab ?? null, c.callbackStatus ?? null, c.action ?? null])).toEqual([
      ["过期待支付", 0, null, null, null],
      ["人工支付", 0, "manual", null, "去确认"],
      ["退款审核", 0, "refund", null, "去审核"],
      ["发票处理", 0, "invoice", null, "去处理"],
      ["未接入回调", 0, "callback", "UNSUPPORTED", "看回调"],
      ["重复回调", 0, "callback", "DUPLICATE", "排查"],
      ["回调缺订单", 0, "callback", null, "排查"],
    ]);
  });

  it("reads each counter from its own field", () => {
    const cards = reconciliationCards({
      expiredPendingOrderCount: 1,
      pendingManualOrderCount: 2,
      pendingRefundOrderCount: 3,
      pendingInvoiceOrderCount: 4,
      unsupportedCallbackCount: 5,
      duplicateCallbackCount: 6,
      callbackMissingOrderCount: 7,
    });
    expect(cards.map((c) => c.value)).toEqual([1, 2, 3, 4, 5, 6, 7]);
  });
});
