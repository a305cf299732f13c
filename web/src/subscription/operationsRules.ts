// The operations console's texts to copy (an order for an administrator, a callback log) and its
// reconciliation cards.
import type { PaymentCallbackLog, PaymentReconciliation } from "../api/records";
import {
  orderPlanName,
  formatPlanPrice,
  buyerLabel,
  orderSpaceLabel,
  payMethodLabel,
  payStatusLabel,
  formatOrderTime,
  repairServerText,
  type OrderLike,
  type AdminCopyKind,
  type ReconciliationCard,
} from "./subscriptionRules";

const ADMIN_COPY_TITLE: Record<AdminCopyKind, string> = { manual: "人工支付确认", refund: "退款审核", invoice: "发票处理" };

export function adminOrderText(order: OrderLike, kind: AdminCopyKind): string {
  const kindLine =
    kind === "refund"
      ? `退款原因：${repairServerText(order?.refundReason) || "用户未填写原因"}`
      : kind === "invoice"
        ? `发票抬头/备注：${repairServerText(order?.invoiceTitle) || "用户未填写备注"}`
        : `支付说明：${repairServerText(order?.paymentHint) || "等待管理员核对到账"}`;
  return [
    ADMIN_COPY_TITLE[kind],
    `订单号：${order?.orderNo ?? ""}`,
    `套餐：${orderPlanName(order)}`,
    `金额：${formatPlanPrice({ price: order?.amount })}`,
    `用户：${buyerLabel(order)}`,
    `空间：${orderSpaceLabel(order)}`,
    `支付方式：${payMethodLabel(order?.payMethod)}`,
    `订单状态：${payStatusLabel(order?.payStatus)}`,
    kindLine,
    `创建时间：${formatOrderTime(order?.createTime)}`,
  ].join("\n");
}

export function callbackSummary(log: Partial<PaymentCallbackLog> | null | undefined): string {
  const message = repairServerText(log?.message);
  if (message) return message;
  return `${repairServerText(log?.signatureStatus) || "UNVERIFIED"} · ${repairServerText(log?.processStatus) || "UNKNOWN"}`;
}

export function rawBodyPreview(text: unknown, limit = 120): string {
  const body = repairServerText(text);
  if (!body) return "无原始内容";
  const chars = [...body];
  return chars.length > limit ? `${chars.slice(0, limit).join("")}...` : body;
}

/** The nine lines copied for a callback log. */
export function callbackLogText(log: Partial<PaymentCallbackLog>): string {
  const v = (value: unknown) => repairServerText(value) || "-";
  return [
    `渠道：${v(log.channel)}`,
    `订单号：${v(log.orderNo)}`,
    `平台交易号：${v(log.platformTradeNo)}`,
    `验签状态：${v(log.signatureStatus)}`,
    `处理状态：${v(log.processStatus)}`,
    `说明：${v(log.message)}`,
    `时间：${v(formatOrderTime(log.createTime))}`,
    `原始内容：${v(log.rawBody)}`,
    `请求头：${v(log.headers)}`,
  ].join("\n");
}

// ---- Reconciliation ----

export function reconciliationCards(r: PaymentReconciliation | null | undefined): ReconciliationCard[] {
  const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
  return [
    { label: "过期待支付", value: count(r?.expiredPendingOrderCount), hint: "应自动关闭或提示用户重下单" },
    { label: "人工支付", value: count(r?.pendingManualOrderCount), hint: "等待管理员核对到账", targetTab: "manual", action: "去确认" },
    { label: "退款审核", value: count(r?.pendingRefundOrderCount), hint: "通过后会保守回落权益", targetTab: "refund", action: "去审核" },
    { label: "发票处理", value: count(r?.pendingInvoiceOrderCount), hint: "人工开票或驳回", targetTab: "invoice", action: "去处理" },
    {
      label: "未接入回调",
      value: count(r?.unsupportedCallbackCount),
      hint: "真实支付尚未处理订单",
      targetTab: "callback",
      callbackStatus: "UNSUPPORTED",
      action: "看回调",
    },
    {
      label: "重复回调",
      value: count(r?.duplicateCallbackCount),
      hint: "同一平台流水号重复通知",
      targetTab: "callback",
      callbackStatus: "DUPLICATE",
      action: "排查",
    },
    {
      label: "回调缺订单",
      value: count(r?.callbackMissingOrderCount),
      hint: "回调订单号未匹配系统订单",
      targetTab: "callback",
      action: "排查",
    },
  ];
}
