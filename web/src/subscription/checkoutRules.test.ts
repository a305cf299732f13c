import { describe, expect, it } from "vitest";
import type { CurrentSubscription, PaymentConfig, SpaceUsage, SubscriptionOrder } from "../api/records";
import {
  currentLevel,
  defaultPayMethod,
  isAdministrator,
  isOpenablePaymentUrl,
  offeredPayMethods,
  orderSummary,
  payMethodFilterOptions,
  payMethodNote,
  shownOrders,
  sortedPlans,
  subscriptionAlert,
  type SubscriptionAlert,
} from "./checkoutRules";

describe("offered pay methods", () => {
  it.each<[string, PaymentConfig | undefined, string[], string]>([
    ["before the configuration loads", undefined, ["MOCK"], "MOCK"],
    ["in the list's order", { availablePayMethods: ["MANUAL", "MOCK"], defaultPayMethod: "MANUAL" }, ["MOCK", "MANUAL"], "MANUAL"],
    [
      "a default that is not offered is ignored",
      { availablePayMethods: ["MANUAL", "ALIPAY"], defaultPayMethod: "MOCK" },
      ["MANUAL", "ALIPAY"],
      "MANUAL",
    ],
    ["none offered", {}, [], "MOCK"],
    ["an empty list", { availablePayMethods: [] }, [], "MOCK"],
  ])("%s", (_name, config, offered, chosen) => {
    expect(offeredPayMethods(config).map((o) => o.value)).toEqual(offered);
    expect(defaultPayMethod(config)).toBe(chosen);
  });

  it.each([
    [{ availablePayMethods: ["MOCK", "MANUAL"] }, "当前可用支付方式：快捷确认、人工确认。"],
    [{}, "当前暂未开放可用支付方式。"],
  ])("payMethodNote %#", (config, note) => {
    expect(payMethodNote(offeredPayMethods(config))).toBe(note);
  });
});

describe("levels, plans and roles", () => {
  it.each([
    [{ planLevel: "VIP" }, "FREE", "VIP"],
    [{}, "FAMILY", "FAMILY"],
    [undefined, null, "FREE"],
  ])("currentLevel %#", (current, signedIn, level) => {
    expect(currentLevel(current, signedIn)).toBe(level);
  });

  it("sorts plans by sortOrder, keeping equal ones in the service's order", () => {
    const plans = [
      { id: 1, name: "a", sortOrder: 2 },
      { id: 2, name: "b", sortOrder: 1 },
      { id: 3, name: "c", sortOrder: 2 },
    ];
    expect(sortedPlans(plans).map((p) => p.id)).toEqual([2, 1, 3]);
  });

  it.each([
    ["ADMIN", true],
    ["SUPER_ADMIN", true],
    ["USER", false],
    [undefined, false],
  ])("isAdministrator(%s)", (role, expected) => {
    expect(isAdministrator(role)).toBe(expected);
  });
});

describe("order list", () => {
  const now = Date.parse("2026-12-16T12:00:00");
  const orders: SubscriptionOrder[] = [
    { orderNo: "A", payStatus: "PENDING", amount: 0, payMethod: "MOCK", expireTime: "2026-12-16T11:00:00" },
    { orderNo: "B", payStatus: "PENDING", amount: "0", payMethod: "APPLE", expireTime: "2026-12-16T13:00:00" },
    { orderNo: "C", payStatus: "PAID", amount: 19.9, payMethod: "MANUAL" },
    { orderNo: "D", payStatus: "CLOSED", amount: 19.9, payMethod: "MOCK" },
  ];

  it("counts, sums and picks the next pending order that has not expired", () => {
    const summary = orderSummary(orders, now);
    expect(summary).toMatchObject({ pendingCount: 2, pendingSum: 0, paidCount: 1, closedCount: 1 });
    expect(summary.nextPending?.orderNo).toBe("B");
    expect(orderSummary(orders.slice(0, 1), now).nextPending?.orderNo).toBe("A");
  });

  it("offers the methods the configuration offers plus those orders used", () => {
    const options = payMethodFilterOptions(offeredPayMethods({ availablePayMethods: ["MOCK"] }), orders);
    expect(options.map((o) => o.value)).toEqual(["ALL", "MOCK", "MANUAL", "APPLE"]);
  });

  it.each([
    ["ALL", "ALL", ["A", "B", "C", "D"]],
    ["PENDING", "ALL", ["A", "B"]],
    ["ALL", "MOCK", ["A", "D"]],
    ["PAID", "MOCK", []],
  ])("shownOrders(%s, %s)", (status, method, expected) => {
    expect(shownOrders(orders, status, method).map((o) => o.orderNo)).toEqual(expected);
  });
});

describe("payment links", () => {
  it.each([
    ["https://pay.example.com/x?y=1", true],
    ["http://pay.example.com", true],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["orvale://localhost/x", false],
    ["not a url", false],
    ["", false],
    [undefined, false],
  ])("%s opens: %s", (url, expected) => {
    expect(isOpenablePaymentUrl(url)).toBe(expected);
  });
});

describe("the warning over the tabs", () => {
  it.each<[string, SpaceUsage | undefined, CurrentSubscription | undefined, number | undefined, SubscriptionAlert | null]>([
    ["nothing loaded yet", undefined, undefined, undefined, null],
    ["far from its end", {}, { status: "ACTIVE" }, 30, null],
    ["eight days left", {}, { status: "ACTIVE" }, 8, null],
    ["seven days left", {}, { status: "ACTIVE" }, 7, "expiring"],
    ["its last day", {}, { status: "ACTIVE" }, 0, "expiring"],
    ["a permanent plan never warns of its end", {}, { status: "ACTIVE", permanent: true }, 3, null],
    ["an end time already past", {}, { status: "ACTIVE" }, -1, "expired"],
    ["ended by its status, whatever the end time", {}, { status: "EXPIRED" }, 20, "expired"],
    ["ended by its status without an end time", {}, { status: "EXPIRED" }, undefined, "expired"],
    ["over quota outranks an ended plan", { overQuota: true }, { status: "EXPIRED" }, -3, "over-quota"],
    ["over quota alone", { overQuota: true }, undefined, undefined, "over-quota"],
  ])("%s", (_name, usage, current, daysLeft, expected) => {
    expect(subscriptionAlert(usage, current, daysLeft)).toBe(expected);
  });
});
