// Cached replies and changes of the subscription centre: plans, payment configuration,
// the current subscription, the user's orders, and the administrators' work lists.
import { queryOptions, useMutation, useQueries, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { queryKeys, SpaceApi, SubscriptionApi, type SubscriptionOrder } from "../api";
import { currentSubscriptionQuery, userMeQuery } from "../shared/accountQueries";

type Key = readonly unknown[];

function invalidateAll(queryClient: QueryClient, keys: readonly Key[]): Promise<unknown> {
  return Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
}

const ORDER_CHANGE: readonly Key[] = [
  queryKeys.subscription.orders,
  queryKeys.subscription.pendingManualOrders,
  queryKeys.subscription.reconciliation,
];
const PLAN_CHANGE: readonly Key[] = [
  queryKeys.subscription.all,
  queryKeys.subscription.orders,
  queryKeys.subscription.pendingManualOrders,
  queryKeys.subscription.reconciliation,
  queryKeys.space.all,
  queryKeys.userMe.all,
];

export function plansQuery() {
  return queryOptions({ queryKey: queryKeys.subscription.plans, queryFn: () => SubscriptionApi.listPlans() });
}

export function paymentConfigQuery() {
  return queryOptions({ queryKey: queryKeys.subscription.paymentConfig, queryFn: () => SubscriptionApi.paymentConfig() });
}

export { currentSubscriptionQuery };

export function ordersQuery() {
  return queryOptions({ queryKey: queryKeys.subscription.orders, queryFn: () => SubscriptionApi.listOrders() });
}

export function currentSpaceUsageQuery() {
  return queryOptions({ queryKey: queryKeys.space.current, queryFn: () => SpaceApi.current() });
}

/**
 * What every tab of the centre reads: the plans, the payment configuration, the signed-in user
 * (whose role opens the console), the current subscription, the current space's usage, and the
 * user's own orders.
 */
export function useSubscriptionLists(spaceId: number) {
  const [plans, config, me, current, space] = useQueries({
    queries: [plansQuery(), paymentConfigQuery(), userMeQuery(spaceId), currentSubscriptionQuery(), currentSpaceUsageQuery()],
  });
  const orders = useQuery(ordersQuery());
  return { plans, config, me, current, space, orders };
}

// ---- Administrators (enabled only for them) ----

export function pendingManualOrdersQuery(enabled: boolean, poll: boolean) {
  return queryOptions({
    queryKey: queryKeys.subscription.pendingManualOrders,
    queryFn: () => SubscriptionApi.listPendingManualOrders(),
    enabled,
    refetchInterval: enabled && poll ? 10_000 : false,
  });
}

export function pendingRefundOrdersQuery(enabled: boolean, poll: boolean) {
  return queryOptions({
    queryKey: queryKeys.subscription.pendingRefundOrders,
    queryFn: () => SubscriptionApi.listPendingRefundOrders(),
    enabled,
    refetchInterval: enabled && poll ? 10_000 : false,
  });
}

export function pendingInvoiceOrdersQuery(enabled: boolean, poll: boolean) {
  return queryOptions({
    queryKey: queryKeys.subscription.pendingInvoiceOrders,
    queryFn: () => SubscriptionApi.listPendingInvoiceOrders(),
    enabled,
    refetchInterval: enabled && poll ? 10_000 : false,
  });
}

export function reconciliationQuery(enabled: boolean, poll: boolean) {
  return queryOptions({
    queryKey: queryKeys.subscription.reconciliation,
    queryFn: () => SubscriptionApi.paymentReconciliation(),
    enabled,
    refetchInterval: enabled && poll ? 15_000 : false,
  });
}

export function callbackLogsQuery(enabled: boolean, poll: boolean, channel: string, status: string, keyword: string) {
  const trimmed = keyword.trim();
  return queryOptions({
    queryKey: queryKeys.paymentCallback.adminLogs({ channel, status, keyword: trimmed }),
    queryFn: () =>
      SubscriptionApi.listPaymentCallbackLogs({
        limit: 50,
        channel: channel === "ALL" ? undefined : channel,
        processStatus: status === "ALL" ? undefined : status,
        keyword: trimmed || undefined,
      }),
    enabled,
    refetchInterval: enabled && poll ? 15_000 : false,
  });
}

/**
 * The console's five lists, asked for only for an administrator. The lists poll while the
 * console is the open tab; the reconciliation and the callback log only on their own sub-tab.
 */
export function useOperationsLists(
  isAdmin: boolean,
  onOperationsTab: boolean,
  tab: string,
  filters: { channel: string; status: string; keyword: string },
) {
  const [manual, refund, invoice, reconciliation, logs] = useQueries({
    queries: [
      pendingManualOrdersQuery(isAdmin, onOperationsTab),
      pendingRefundOrdersQuery(isAdmin, onOperationsTab),
      pendingInvoiceOrdersQuery(isAdmin, onOperationsTab),
      reconciliationQuery(isAdmin, onOperationsTab && tab === "reconcile"),
      callbackLogsQuery(isAdmin, onOperationsTab && tab === "callback", filters.channel, filters.status, filters.keyword),
    ],
  });
  return { manual, refund, invoice, reconciliation, logs };
}

// ---- Changes ----

export function useCreateOrder() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ planId, payMethod }: { planId: number; payMethod: string }) => SubscriptionApi.createOrder(planId, payMethod),
    onSuccess: () => void invalidateAll(queryClient, ORDER_CHANGE),
  });
}

export function useMockPay() {
  return useMutation({ mutationFn: (orderNo: string) => SubscriptionApi.mockPay(orderNo) });
}

export function useCancelOrder() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (orderNo: string) => SubscriptionApi.cancelOrder(orderNo),
    onSuccess: () => void invalidateAll(queryClient, ORDER_CHANGE),
  });
}

export function useConfirmManualOrder() {
  return useMutation({ mutationFn: (orderNo: string) => SubscriptionApi.confirmManualOrder(orderNo) });
}

/** After a payment took effect: the plan, the orders, the lists and the space all change. */
export function refreshAfterPlanChange(queryClient: QueryClient): Promise<unknown> {
  return invalidateAll(queryClient, PLAN_CHANGE);
}

/** When a watched order leaves "PENDING". */
export function refreshAfterSettled(queryClient: QueryClient): Promise<unknown> {
  return invalidateAll(queryClient, [
    queryKeys.subscription.all,
    queryKeys.subscription.pendingManualOrders,
    queryKeys.space.all,
    queryKeys.userMe.all,
  ]);
}

export function useRequestAfterSales() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ type, orderNo, text }: { type: "refund" | "invoice"; orderNo: string; text: string }) =>
      type === "refund" ? SubscriptionApi.requestRefund(orderNo, text) : SubscriptionApi.requestInvoice(orderNo, text),
    onSuccess: (_reply, { type }) =>
      invalidateAll(queryClient, [
        queryKeys.subscription.orders,
        type === "refund" ? queryKeys.subscription.pendingRefundOrders : queryKeys.subscription.pendingInvoiceOrders,
        queryKeys.subscription.reconciliation,
      ]),
  });
}

export function useReviewRefund() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ orderNo, approved }: { orderNo: string; approved: boolean }) => SubscriptionApi.reviewRefundOrder(orderNo, approved),
    onSuccess: (_reply, { approved }) =>
      invalidateAll(queryClient, [
        queryKeys.subscription.orders,
        queryKeys.subscription.pendingRefundOrders,
        queryKeys.subscription.reconciliation,
        ...(approved ? [queryKeys.subscription.all, queryKeys.space.all, queryKeys.userMe.all] : []),
      ]),
  });
}

export function useReviewInvoice() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: ({ orderNo, approved }: { orderNo: string; approved: boolean }) => SubscriptionApi.reviewInvoiceOrder(orderNo, approved),
    onSuccess: () =>
      invalidateAll(queryClient, [
        queryKeys.subscription.orders,
        queryKeys.subscription.pendingInvoiceOrders,
        queryKeys.subscription.reconciliation,
      ]),
  });
}

export function useCloseExpiredOrders() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: () => SubscriptionApi.closeExpiredPendingOrders(),
    onSuccess: () =>
      invalidateAll(queryClient, [
        queryKeys.subscription.orders,
        queryKeys.subscription.reconciliation,
        queryKeys.subscription.pendingManualOrders,
      ]),
  });
}

export function useIgnoreCallbackLog() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (logId: number) => SubscriptionApi.ignorePaymentCallbackLog(logId),
    onSuccess: () => invalidateAll(queryClient, [queryKeys.paymentCallback.adminLogsAll, queryKeys.subscription.reconciliation]),
  });
}

export function fetchAdminOrder(orderNo: string): Promise<SubscriptionOrder> {
  return SubscriptionApi.getAdminOrder(orderNo);
}

export function fetchOrder(orderNo: string): Promise<SubscriptionOrder> {
  return SubscriptionApi.getOrder(orderNo);
}
