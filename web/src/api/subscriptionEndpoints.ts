// The subscription centre's endpoints: plans, the signed-in user's orders and their payment, and
// the operations console's reviews, reconciliation and payment callbacks. Paths are literal; every
// wrapper resolves with the envelope's data and fails as ApiClient does.
import { ApiClient } from "./client";
import type {
  CurrentSubscription,
  PaymentCallbackLog,
  PaymentCallbackLogFilter,
  PaymentConfig,
  PaymentReconciliation,
  PayMethod,
  SubscriptionOrder,
  SubscriptionPlan,
} from "./records";

function orderPath(prefix: string, orderNo: string): string {
  return `${prefix}/${encodeURIComponent(orderNo)}`;
}

export const SubscriptionApi = {
  paymentConfig() {
    return ApiClient.get<PaymentConfig>("/api/subscription/payment-config");
  },
  current() {
    return ApiClient.get<CurrentSubscription>("/api/subscription/current");
  },
  listPlans() {
    return ApiClient.get<SubscriptionPlan[]>("/api/subscription/plans");
  },
  listOrders() {
    return ApiClient.get<SubscriptionOrder[]>("/api/subscription/orders");
  },
  listPendingManualOrders() {
    return ApiClient.get<SubscriptionOrder[]>("/api/subscription/admin/manual-orders/pending");
  },
  listPendingRefundOrders() {
    return ApiClient.get<SubscriptionOrder[]>("/api/subscription/admin/refund-orders/pending");
  },
  listPendingInvoiceOrders() {
    return ApiClient.get<SubscriptionOrder[]>("/api/subscription/admin/invoice-orders/pending");
  },
  paymentReconciliation() {
    return ApiClient.get<PaymentReconciliation>("/api/subscription/admin/reconciliation");
  },
  closeExpiredPendingOrders() {
    return ApiClient.post<number>("/api/subscription/admin/orders/close-expired", {});
  },
  listPaymentCallbackLogs(filter: PaymentCallbackLogFilter = {}) {
    return ApiClient.get<PaymentCallbackLog[]>("/api/payment/callback/admin/logs", {
      limit: filter.limit ?? 50,
      channel: filter.channel,
      keyword: filter.keyword,
      processStatus: filter.processStatus,
    });
  },
  ignorePaymentCallbackLog(logId: number) {
    return ApiClient.post<unknown>(`/api/payment/callback/admin/logs/${logId}/ignore`, {});
  },
  getOrder(orderNo: string) {
    return ApiClient.get<SubscriptionOrder>(orderPath("/api/subscription/orders", orderNo));
  },
  getAdminOrder(orderNo: string) {
    return ApiClient.get<SubscriptionOrder>(orderPath("/api/subscription/admin/orders", orderNo));
  },
  createOrder(planId: number, payMethod: PayMethod = "MOCK") {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/orders", { planId, payMethod });
  },
  mockPay(orderNo: string) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/orders/mock-pay", { orderNo });
  },
  confirmManualOrder(orderNo: string) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/admin/manual-orders/confirm", { orderNo });
  },
  reviewRefundOrder(orderNo: string, approved: boolean) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/admin/refund-orders/review", {
      orderNo,
      approved,
    });
  },
  reviewInvoiceOrder(orderNo: string, approved: boolean) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/admin/invoice-orders/review", {
      orderNo,
      approved,
    });
  },
  cancelOrder(orderNo: string) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/orders/cancel", { orderNo });
  },
  requestRefund(orderNo: string, reason: string) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/orders/refund", { orderNo, reason });
  },
  requestInvoice(orderNo: string, invoiceTitle: string) {
    return ApiClient.post<SubscriptionOrder>("/api/subscription/orders/invoice", { orderNo, invoiceTitle });
  },
};
