// Choices of the subscription centre drawn from its replies: the offered pay methods, the
// current level, the order list's counters and filters, and which payment links may open.
import type { CurrentSubscription, PaymentConfig, SpaceUsage, SubscriptionOrder, SubscriptionPlan } from "../api/records";
import {
  isOrderExpired,
  knownPayMethod,
  payMethodFilters,
  payMethodOptions,
  sumMoney,
  type FilterOption,
  type PayMethodOption,
  type SelectablePayMethod,
} from "./subscriptionRules";

export function offeredPayMethods(config: PaymentConfig | undefined): PayMethodOption[] {
  if (!config) return payMethodOptions.filter((option) => option.value === "MOCK");
  const available = config.availablePayMethods ?? [];
  return payMethodOptions.filter((option) => available.includes(option.value));
}

export function defaultPayMethod(config: PaymentConfig | undefined): SelectablePayMethod {
  const offered = offeredPayMethods(config);
  const wanted = offered.find((option) => option.value === config?.defaultPayMethod);
  return wanted?.value ?? offered[0]?.value ?? "MOCK";
}

export function payMethodNote(offered: readonly PayMethodOption[]): string {
  return offered.length ? `当前可用支付方式：${offered.map((option) => option.label).join("、")}。` : "当前暂未开放可用支付方式。";
}

export function currentLevel(current: CurrentSubscription | undefined, signedInLevel: string | null | undefined): string {
  return current?.planLevel || signedInLevel || "FREE";
}

/** Plans by `sortOrder`; equal ones keep the service's order. */
export function sortedPlans(plans: readonly SubscriptionPlan[] | undefined): SubscriptionPlan[] {
  return (plans ?? [])
    .map((plan, index) => ({ plan, index }))
    .sort((a, b) => (a.plan.sortOrder ?? 0) - (b.plan.sortOrder ?? 0) || a.index - b.index)
    .map(({ plan }) => plan);
}

export type SubscriptionAlert = "over-quota" | "expired" | "expiring";

/**
 * The warning over the centre's tabs, the gravest first: the current space over its quota, the
 * subscription ended (by its status or its end time), or ending within seven days. A permanent
 * subscription never warns of its end.
 */
export function subscriptionAlert(
  usage: SpaceUsage | undefined,
  current: CurrentSubscription | undefined,
  daysLeft: number | undefined,
): SubscriptionAlert | null {
  if (usage?.overQuota === true) return "over-quota";
  if (current?.status === "EXPIRED" || (daysLeft !== undefined && daysLeft < 0)) return "expired";
  if (daysLeft !== undefined && daysLeft >= 0 && daysLeft <= 7 && !current?.permanent) return "expiring";
  return null;
}

export function isRenewable(plan: SubscriptionPlan | undefined): boolean {
  return Boolean(plan && Number(plan.price) > 0 && (plan.durationDays ?? 0) > 0);
}

export function isAdministrator(systemRole: unknown): boolean {
  return systemRole === "ADMIN" || systemRole === "SUPER_ADMIN";
}

export interface OrderSummary {
  pendingCount: number;
  pendingSum: number;
  paidCount: number;
  closedCount: number;
  nextPending: SubscriptionOrder | undefined;
}

export function orderSummary(orders: readonly SubscriptionOrder[], now: number): OrderSummary {
  const pending = orders.filter((order) => order.payStatus === "PENDING");
  return {
    pendingCount: pending.length,
    pendingSum: sumMoney(pending.map((order) => order.amount)),
    paidCount: orders.filter((order) => order.payStatus === "PAID").length,
    closedCount: orders.filter((order) => order.payStatus === "CLOSED").length,
    nextPending: pending.find((order) => !isOrderExpired(order, now)) ?? pending[0],
  };
}

export function payMethodFilterOptions(offered: readonly PayMethodOption[], orders: readonly SubscriptionOrder[]): FilterOption[] {
  const used = new Set(orders.map((order) => knownPayMethod(order.payMethod)).filter(Boolean));
  return payMethodFilters.filter(
    (option) => option.value === "ALL" || offered.some((o) => o.value === option.value) || used.has(option.value as SelectablePayMethod),
  );
}

export function shownOrders(orders: readonly SubscriptionOrder[], status: string, method: string): SubscriptionOrder[] {
  return orders.filter((order) => (status === "ALL" || order.payStatus === status) && (method === "ALL" || order.payMethod === method));
}

/** Only web addresses are handed on; anything else (javascript:, file:, …) is refused. */
export function isOpenablePaymentUrl(url: unknown): url is string {
  if (typeof url !== "string" || !url.trim()) return false;
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === "https:" || parsed.protocol === "http:";
  } catch {
    return false;
  }
}
