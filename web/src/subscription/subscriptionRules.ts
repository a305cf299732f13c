// The subscription centre's texts and rules: labels, features, after-sales, plans,
// pending-order countdown, money and dates, clipboard texts, reconciliation cards.
// Pure functions; where time matters "now" is an argument.
import type { CurrentSubscription, SubscriptionOrder, SubscriptionPlan } from "../api/records";
import { twoDigits } from "../shared/format";
import { repairServerText } from "./serverText";

export { repairServerText };

export type OperationsTab = "reconcile" | "manual" | "refund" | "invoice" | "callback";
export type AdminCopyKind = "manual" | "refund" | "invoice";
export type SelectablePayMethod = "MOCK" | "MANUAL" | "WECHAT" | "ALIPAY" | "APPLE";

export interface FilterOption {
  value: string;
  label: string;
}

export interface PayMethodOption {
  value: SelectablePayMethod;
  label: string;
  description: string;
}

export interface ReconciliationCard {
  label: string;
  value: number;
  hint: string;
  targetTab?: OperationsTab;
  callbackStatus?: string;
  action?: string;
}

function labelOf(table: Record<string, string>, value: unknown): string {
  const key = typeof value === "string" ? value : "";
  if (Object.prototype.hasOwnProperty.call(table, key)) return table[key]!;
  return repairServerText(value) || "-";
}

const SUBSCRIPTION_STATUS: Record<string, string> = { ACTIVE: "生效中", EXPIRED: "已到期", CANCELLED: "已取消" };
const PAY_STATUS: Record<string, string> = {
  PENDING: "待支付",
  PAID: "已支付",
  REFUNDING: "退款中",
  REFUNDED: "已退款",
  CLOSED: "已关闭",
};
const REFUND_STATUS: Record<string, string> = { NONE: "未申请", REQUESTED: "退款审核中", APPROVED: "退款通过", REJECTED: "退款驳回" };
const INVOICE_STATUS: Record<string, string> = { NONE: "未申请", REQUESTED: "开票处理中", ISSUED: "已开票", REJECTED: "开票驳回" };
const PAY_METHOD: Record<string, string> = {
  MOCK: "快捷确认",
  MANUAL: "人工确认",
  WECHAT: "微信支付",
  ALIPAY: "支付宝",
  APPLE: "Apple IAP",
};
const PAY_METHOD_HINT: Record<string, string> = {
  MOCK: "确认后套餐会立即生效。",
  MANUAL: "管理员核对到账后，套餐会自动生效。",
  WECHAT: "请按页面提示完成微信支付。",
  ALIPAY: "请按页面提示完成支付宝支付。",
  APPLE: "请按页面提示完成 Apple IAP 支付。",
};
const PAYMENT_ACTION: Record<string, string> = {
  MOCK_CONFIRM: "确认支付",
  MANUAL_TRANSFER: "人工核对到账",
  OPEN_URL: "打开外部支付链接",
  SHOW_QR: "扫码支付",
  WAIT_PROVIDER: "渠道接入中",
  WAIT_CONFIRM: "等待支付确认",
  NONE: "无需支付动作",
};

export const subscriptionStatusLabel = (value: unknown) => labelOf(SUBSCRIPTION_STATUS, value);
export const payStatusLabel = (value: unknown) => labelOf(PAY_STATUS, value);
export const refundStatusLabel = (value: unknown) => labelOf(REFUND_STATUS, value == null || value === "" ? "NONE" : value);
export const invoiceStatusLabel = (value: unknown) => labelOf(INVOICE_STATUS, value == null || value === "" ? "NONE" : value);
export const paymentActionLabel = (value: unknown) => labelOf(PAYMENT_ACTION, value);

export function payMethodLabel(value: unknown): string {
  const key = typeof value === "string" ? value : "";
  if (PAY_METHOD[key]) return PAY_METHOD[key]!;
  return repairServerText(value) || PAY_METHOD.MOCK!;
}

export function payMethodHint(value: unknown): string {
  const key = typeof value === "string" ? value : "";
  return PAY_METHOD_HINT[key] ?? "请选择支付方式后创建订单。";
}

export const payMethodOptions: readonly PayMethodOption[] = [
  { value: "MOCK", label: "快捷确认", description: "确认后套餐立即生效，适合本地验证和小范围试用。" },
  { value: "MANUAL", label: "人工确认", description: "提交订单后复制确认信息，管理员核对到账后生效。" },
  { value: "WECHAT", label: "微信支付", description: "使用微信完成支付，支付结果会自动同步。" },
  { value: "ALIPAY", label: "支付宝", description: "使用支付宝完成支付，支付结果会自动同步。" },
  { value: "APPLE", label: "Apple IAP", description: "使用 Apple 账号完成订阅购买。" },
];

export const orderStatusFilters: readonly FilterOption[] = [
  { value: "ALL", label: "全部" },
  { value: "PENDING", label: "待支付" },
  { value: "PAID", label: "已支付" },
  { value: "CLOSED", label: "已关闭" },
  { value: "REFUNDED", label: "已退款" },
];
export const payMethodFilters: readonly FilterOption[] = [
  { value: "ALL", label: "全部方式" },
  { value: "MOCK", label: "快捷确认" },
  { value: "MANUAL", label: "人工确认" },
  { value: "WECHAT", label: "微信" },
  { value: "ALIPAY", label: "支付宝" },
  { value: "APPLE", label: "Apple" },
];
export const callbackChannelFilters: readonly FilterOption[] = [
  { value: "ALL", label: "全部渠道" },
  { value: "WECHAT", label: "微信" },
  { value: "ALIPAY", label: "支付宝" },
  { value: "APPLE", label: "Apple" },
  { value: "UNKNOWN", label: "未知" },
];
export const callbackStatusFilters: readonly FilterOption[] = [
  { value: "ALL", label: "全部状态" },
  { value: "UNSUPPORTED", label: "未接入" },
  { value: "RECEIVED", label: "已接收" },
  { value: "PROCESSED", label: "已处理" },
  { value: "FAILED", label: "失败" },
  { value: "IGNORED", label: "已知悉" },
  { value: "DUPLICATE", label: "重复回调" },
];

export const defaultPlanFeatures: readonly string[] = ["私有音乐空间", "云端音乐库管理", "基础格式上传"];

const PAY_METHOD_VALUES: readonly SelectablePayMethod[] = ["MOCK", "MANUAL", "WECHAT", "ALIPAY", "APPLE"];

export function knownPayMethod(value: unknown): SelectablePayMethod | undefined {
  return PAY_METHOD_VALUES.find((method) => method === value);
}

export function selectablePayMethod(value: unknown): SelectablePayMethod {
  const known = knownPayMethod(value);
  return known && known !== "MOCK" ? known : "MOCK";
}

// ---- Features ----

const FEATURE_KEYS: Record<string, string> = {
  flac: "无损格式上传",
  ai_upload: "AI 快捷上传",
  aiUpload: "AI 快捷上传",
  lyrics_search: "歌词搜索",
  lyric_search: "歌词搜索",
  family_space: "家庭空间",
  batch_upload: "批量上传",
};

function textOf(value: unknown): string {
  if (value == null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "object") {
    try {
      return JSON.stringify(value);
    } catch {
      return "";
    }
  }
  return String(value);
}

export function featureEntryLabel(key: string, value: unknown): string {
  const label = FEATURE_KEYS[key] ?? repairServerText(key.replace(/_/g, " "));
  if (typeof value === "boolean") return value ? label : "";
  if (value === 1 || value === 0) return value === 1 ? label : "";
  if (value === "true" || value === "false" || value === "1" || value === "0") {
    return value === "true" || value === "1" ? label : "";
  }
  const shown = repairServerText(textOf(value));
  return shown ? `${label}：${shown}` : label;
}

export function parsePlanFeatures(features: unknown): string[] {
  const text = repairServerText(features);
  if (!text) return [];
  if (text.startsWith("{") || text.startsWith("[")) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) return parsed.map((item) => repairServerText(textOf(item))).filter(Boolean);
      if (parsed && typeof parsed === "object") {
        return Object.entries(parsed as Record<string, unknown>)
          .map(([key, value]) => featureEntryLabel(key, value))
          .filter(Boolean);
      }
    } catch {
      // not JSON: read it as a list of names
    }
  }
  return text
    .split(/[,，;；\n]/)
    .map((piece) => repairServerText(piece))
    .filter((piece) => piece && !/^[{}[\]":]+$/.test(piece));
}

// ---- After-sales ----

export type OrderLike = Partial<SubscriptionOrder> | null | undefined;

export function canRequestRefund(order: OrderLike): boolean {
  return order?.payStatus === "PAID" && order.refundStatus !== "REQUESTED" && order.refundStatus !== "APPROVED";
}

export function refundActionLabel(order: OrderLike): string {
  if (order?.refundStatus === "REQUESTED") return "退款处理中";
  if (order?.refundStatus === "APPROVED" || order?.payStatus === "REFUNDED") return "已退款";
  if (order?.refundStatus === "REJECTED") return "重新申请退款";
  return "申请退款";
}

export function canRequestInvoice(order: OrderLike): boolean {
  return (
    (order?.payStatus === "PAID" || order?.payStatus === "REFUNDED") &&
    order.invoiceStatus !== "REQUESTED" &&
    order.invoiceStatus !== "ISSUED"
  );
}

export function invoiceActionLabel(order: OrderLike): string {
  switch (order?.invoiceStatus) {
    case "REQUESTED":
      return "开票处理中";
    case "ISSUED":
      return "已开票";
    case "REJECTED":
      return "重新申请发票";
    default:
      return "申请发票";
  }
}

export function afterSalesSummary(order: OrderLike): string {
  const r = order?.refundStatus || "NONE";
  const i = order?.invoiceStatus || "NONE";
  const refund = refundStatusLabel(r);
  const invoice = invoiceStatusLabel(i);
  const pay = order?.payStatus;
  if (pay === "PENDING") return "订单尚未支付，支付完成后才可以申请退款或发票。";
  if (pay === "CLOSED") return "订单已关闭，不支持退款或发票申请。";
  if (pay === "REFUNDED") {
    return i === "REQUESTED" || i === "ISSUED"
      ? `订单已退款；发票状态：${invoice}。`
      : "订单已退款；如需发票或冲红说明，请按人工流程处理。";
  }
  if (r === "REQUESTED" && i === "REQUESTED") return "退款和发票都已提交，正在等待运营处理。";
  if (r === "REQUESTED") return "退款申请已提交，正在等待运营审核。";
  if (i === "REQUESTED") return "发票申请已提交，正在等待运营处理。";
  if (r === "APPROVED") return `退款已通过；发票状态：${invoice}。`;
  if (r === "REJECTED" && i === "REJECTED") return "退款和发票申请均已驳回，可以按需重新提交。";
  if (r === "REJECTED") return `退款申请已驳回；发票状态：${invoice}。`;
  if (i === "ISSUED") return `发票已开具；退款状态：${refund}。`;
  if (i === "REJECTED") return `发票申请已驳回；退款状态：${refund}。`;
  if (pay === "PAID") return "订单已支付，可以申请退款或发票；申请后由运营人工处理。";
  return `退款状态：${refund}；发票状态：${invoice}。`;
}

// ---- Time ----

const DAY_MS = 24 * 60 * 60 * 1000;

/** Milliseconds since 1970 of a service time text, or undefined when it does not parse. */
export function parseServiceTime(value: unknown): number | undefined {
  if (typeof value !== "string" || !value.trim()) return undefined;
  const text = value.trim();
  let parsed = Date.parse(text);
  if (Number.isNaN(parsed)) parsed = Date.parse(text.replace(" ", "T"));
  return Number.isNaN(parsed) ? undefined : parsed;
}

export function remainingPayMillis(order: OrderLike, now: number = Date.now()): number | undefined {
  if (!order || order.payStatus !== "PENDING" || !order.expireTime) return undefined;
  const expiry = parseServiceTime(order.expireTime);
  return expiry === undefined ? undefined : expiry - now;
}

export function isOrderExpired(order: OrderLike, now: number = Date.now()): boolean {
  const left = remainingPayMillis(order, now);
  return left !== undefined && left <= 0;
}

export function formatRemainingTime(order: OrderLike, now: number = Date.now()): string {
  const left = remainingPayMillis(order, now);
  if (left === undefined) return "";
  if (left <= 0) return "已过期";
  const s = Math.ceil(left / 1000);
  const m = Math.floor(s / 60);
  if (m >= 60) return `剩余 ${Math.floor(m / 60)} 小时 ${m % 60} 分钟`;
  return `剩余 ${m} 分 ${twoDigits(s % 60)} 秒`;
}

export function remainingTimeText(order: OrderLike, now: number = Date.now()): string {
  return formatRemainingTime(order, now).replace(/^剩余\s*/, "");
}

const PENDING_NOTES: Record<string, string> = {
  MOCK_CONFIRM: "确认支付后套餐会立即生效。",
  MANUAL_TRANSFER: "请复制订单信息给管理员，核对到账后会激活套餐。",
  OPEN_URL: "请打开支付链接完成支付。",
  SHOW_QR: "请扫码完成支付。",
  WAIT_PROVIDER: "该支付渠道还在接入中，请换用其他支付方式或稍后再试。",
  WAIT_CONFIRM: "已发起支付，正在等待渠道确认结果。",
};

export function pendingOrderNote(order: OrderLike, now: number = Date.now()): string {
  if (isOrderExpired(order, now)) return "该订单已过期，请关闭后重新创建订单。";
  const left = `剩余 ${remainingTimeText(order, now)}。`;
  const hint = repairServerText(order?.paymentHint);
  if (hint) return `${hint} ${left}`;
  const note = PENDING_NOTES[String(order?.paymentAction ?? "")];
  if (note) return `${note}${left}`;
  if (order?.payMethod === "MANUAL") return `请联系管理员核对到账。确认后会激活套餐。${left}`;
  return `请完成支付。${left}`;
}

export function daysUntil(time: unknown, now: number = Date.now()): number | undefined {
  const at = parseServiceTime(time);
  if (at === undefined) return undefined;
  const days = Math.ceil((at - now) / DAY_MS);
  return days === 0 ? 0 : days;
}

// ---- Money and dates ----

/** A price or amount as a number rounded to cents; a value that is no finite number counts as 0. */
export function moneyValue(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() ? Number(value) : Number.NaN;
  return Number.isFinite(n) ? Math.round(n * 100) / 100 : 0;
}

export function sumMoney(values: readonly unknown[]): number {
  return Math.round(values.reduce<number>((sum, value) => sum + moneyValue(value) * 100, 0)) / 100;
}

export function formatPlanPrice(plan: { price?: unknown } | null | undefined): string {
  const n = moneyValue(plan?.price);
  if (n === 0) return "免费";
  return Number.isInteger(n) ? `¥${n}` : `¥${n.toFixed(2)}`;
}

export function formatPlanDuration(days: unknown): string {
  return typeof days === "number" && days > 0 ? `${days} 天` : "长期有效";
}

export function formatEndTime(time: unknown): string {
  if (time == null || time === "") return "长期有效";
  const at = parseServiceTime(time);
  if (at === undefined) return String(time);
  const d = new Date(at);
  return `${d.getFullYear()}/${twoDigits(d.getMonth() + 1)}/${twoDigits(d.getDate())} ${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}`;
}

export function formatOrderTime(time: unknown): string {
  if (time == null || time === "") return "-";
  return formatEndTime(time);
}

// ---- Names ----

export function planDisplayName(plan: Partial<SubscriptionPlan> | null | undefined): string {
  return repairServerText(plan?.name) || repairServerText(plan?.level) || "套餐";
}

export function orderPlanName(order: OrderLike): string {
  return repairServerText(order?.planName) || repairServerText(order?.planLevel) || "套餐";
}

export function buyerLabel(order: OrderLike): string {
  return (
    repairServerText(order?.nickname) || repairServerText(order?.phone) || (order?.userId != null ? `用户 ${order.userId}` : "未知用户")
  );
}

export function orderSpaceLabel(order: OrderLike): string {
  return repairServerText(order?.spaceName) || (order?.spaceId != null ? `空间 ${order.spaceId}` : "未绑定空间");
}

export function currentPlanName(current: CurrentSubscription | null | undefined): string {
  return repairServerText(current?.planName) || repairServerText(current?.planLevel);
}

// ---- Plans ----

export function planRank(level: unknown): number {
  return level === "FAMILY" ? 3 : level === "VIP" ? 2 : level === "FREE" ? 1 : 0;
}

export function isDeferredDowngrade(plan: Partial<SubscriptionPlan> | null | undefined, currentLevel: unknown): boolean {
  return plan?.level === "FREE" && planRank(currentLevel) > planRank("FREE");
}

export function planBadge(plan: Partial<SubscriptionPlan> | null | undefined, isCurrent: boolean): string {
  if (isCurrent) return "当前套餐";
  if (plan?.level === "VIP") return "推荐";
  if (plan?.level === "FAMILY") return "多人协作";
  if (plan?.price != null && plan.price !== "" && Number(plan.price) === 0) return "入门";
  return "";
}

export function planActionLabel(
  plan: Partial<SubscriptionPlan> | null | undefined,
  isCurrent: boolean,
  isRenewal: boolean,
  currentLevel: unknown,
): string {
  if (isRenewal) return "续费当前套餐";
  if (isCurrent) return "当前使用中";
  if (isDeferredDowngrade(plan, currentLevel)) return "到期后可降级";
  if (planRank(plan?.level) > planRank(currentLevel)) return "升级到该套餐";
  if (moneyValue(plan?.price) > 0) return "选择并支付";
  return "切换到该套餐";
}

// ---- Clipboard and log texts ----

export function orderConfirmationText(order: OrderLike): string {
  const lines = [
    "订阅订单确认",
    `订单号：${order?.orderNo ?? ""}`,
    `套餐：${orderPlanName(order)}`,
    `金额：${formatPlanPrice({ price: order?.amount })}`,
    `支付方式：${payMethodLabel(order?.payMethod)}`,
    `订单状态：${payStatusLabel(order?.payStatus)}`,
  ];
  if (order?.expireTime) lines.push(`过期时间：${formatOrderTime(order.expireTime)}`);
  return lines.join("\n");
}
