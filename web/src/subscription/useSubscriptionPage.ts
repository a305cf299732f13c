// State and actions of the subscription centre; the components only lay them out. The checkout,
// the watch over a pending order and the operations console are hooks of their own.
import { useEffect, useMemo, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage, type SubscriptionOrder } from "../api";
import { useAuthStore, useCurrentSpaceId } from "../auth";
import {
  currentLevel as currentLevelOf,
  defaultPayMethod as defaultPayMethodOf,
  isAdministrator,
  isRenewable,
  offeredPayMethods,
  payMethodFilterOptions,
  sortedPlans,
} from "./checkoutRules";
import { writeClipboard } from "./clipboard";
import { useCheckout, type PageTexts } from "./useCheckout";
import { useOperationsConsole } from "./useOperationsConsole";
import { usePendingOrderWatch } from "./usePendingOrderWatch";
import { refreshAfterPlanChange, useCancelOrder, useConfirmManualOrder, useSubscriptionLists } from "./subscriptionQueries";
import { daysUntil, orderConfirmationText } from "./subscriptionRules";

export type SubscriptionTab = "overview" | "plans" | "billing" | "operations";
export interface AfterSalesRequest {
  type: "refund" | "invoice";
  order: SubscriptionOrder;
}

export function useSubscriptionPage() {
  const queryClient = useQueryClient();
  const spaceId = useCurrentSpaceId();
  const signedInLevel = useAuthStore((state) => state.planLevel);
  const setPlanLevel = useAuthStore((state) => state.setPlanLevel);

  const [tab, setTab] = useState<SubscriptionTab>("overview");
  const [detailOrder, setDetailOrder] = useState<SubscriptionOrder | null>(null);
  const [manualOrder, setManualOrder] = useState<SubscriptionOrder | null>(null);
  const [orderStatusFilter, setOrderStatusFilter] = useState("ALL");
  const [payMethodFilter, setPayMethodFilter] = useState("ALL");
  const [policyOpen, setPolicyOpen] = useState(false);
  const [success, setSuccess] = useState("");
  const [error, setError] = useState("");
  const [now, setNow] = useState(() => Date.now());

  const { plans, config, me, current, space, orders } = useSubscriptionLists(spaceId);
  const cancelOrder = useCancelOrder();
  const confirmManual = useConfirmManualOrder();

  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, []);

  const planList = useMemo(() => sortedPlans(plans.data), [plans.data]);
  const level = currentLevelOf(current.data, signedInLevel);
  const currentPlan = planList.find((plan) => plan.level === level);
  const offered = useMemo(() => offeredPayMethods(config.data), [config.data]);
  const defaultMethod = defaultPayMethodOf(config.data);
  const mockEnabled = config.data?.mockEnabled === true;
  const devConfirmEnabled = config.data?.devConfirmEnabled === true;
  const isAdmin = isAdministrator(me.data?.systemRole);
  const daysLeft = daysUntil(current.data?.endTime, now);

  const methodFilterOptions = useMemo(() => payMethodFilterOptions(offered, orders.data ?? []), [offered, orders.data]);
  // A method filter that is no longer among its options falls back to every method.
  useEffect(() => {
    if (!methodFilterOptions.some((option) => option.value === payMethodFilter)) setPayMethodFilter("ALL");
  }, [methodFilterOptions, payMethodFilter]);

  const texts: PageTexts = {
    success,
    error,
    setSuccess,
    setError,
    clear: () => {
      setSuccess("");
      setError("");
    },
  };

  const applyPlanOf = (reply: SubscriptionOrder) => {
    const plan = planList.find((p) => p.id === reply.planId);
    if (plan?.level) setPlanLevel(plan.level);
  };

  const checkout = useCheckout({
    planList,
    offered,
    defaultMethod,
    mockEnabled,
    now,
    texts,
    onTakeOver: () => setDetailOrder(null),
    applyPlanOf,
    othersBusy: confirmManual.isPending || cancelOrder.isPending,
  });

  const replaceOrder = (reply: SubscriptionOrder) => {
    checkout.replace(reply);
    setDetailOrder((order) => (order && order.orderNo === reply.orderNo ? reply : order));
  };

  usePendingOrderWatch(checkout.order, detailOrder, replaceOrder);

  const clientConfirm = (order: SubscriptionOrder) => {
    if (!devConfirmEnabled) return setError("当前配置不允许客户端确认到账，请等待管理员处理。");
    setError("");
    setManualOrder(order);
  };

  const confirmManualOrder = async () => {
    if (!manualOrder) return;
    try {
      const reply = await confirmManual.mutateAsync(manualOrder.orderNo);
      setManualOrder(null);
      replaceOrder(reply);
      setSuccess("到账已确认，套餐已生效。");
      // Only a confirmation of one of the user's own orders changes the user's own plan.
      if ((orders.data ?? []).some((own) => own.orderNo === reply.orderNo)) applyPlanOf(reply);
      await refreshAfterPlanChange(queryClient);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const cancel = async (order: SubscriptionOrder, fromCheckout: boolean) => {
    if (fromCheckout) setError("");
    try {
      const reply = await cancelOrder.mutateAsync(order.orderNo);
      setSuccess("待支付订单已取消。");
      replaceOrder(reply);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const copyConfirmation = async (order: SubscriptionOrder) => {
    if (await writeClipboard(orderConfirmationText(order))) {
      setSuccess(order.payMethod === "MANUAL" ? "人工确认信息已复制，可以发给管理员。" : "订单信息已复制。");
    } else {
      setError("复制失败，可以手动选中订单信息复制。");
    }
  };

  const renew = () => {
    if (currentPlan && isRenewable(currentPlan)) checkout.open(currentPlan);
    else setTab("plans");
  };

  const openDetail = (order: SubscriptionOrder) => {
    texts.clear();
    setDetailOrder(order);
  };
  const closeDetail = () => {
    texts.clear();
    setDetailOrder(null);
  };

  const operations = useOperationsConsole({
    isAdmin,
    onOperationsTab: tab === "operations",
    texts,
    openDetail,
    replaceOrder,
    writeClipboard,
  });

  const refreshing =
    plans.isFetching ||
    config.isFetching ||
    me.isFetching ||
    current.isFetching ||
    space.isFetching ||
    (tab === "billing" && orders.isFetching) ||
    (tab === "operations" && operations.fetching);
  const refresh = () => {
    texts.clear();
    void plans.refetch();
    void config.refetch();
    void me.refetch();
    void current.refetch();
    void space.refetch();
    if (tab === "billing") void orders.refetch();
    if (tab === "operations") operations.refetch();
  };

  return {
    // A user who is not (or no longer) an administrator sees nothing on the console's tab.
    tab,
    setTab,
    now,
    texts,
    plans,
    planList,
    config,
    current,
    space,
    orders,
    me,
    level,
    currentPlan,
    offered,
    mockEnabled,
    devConfirmEnabled,
    isAdmin,
    daysLeft,
    refreshing,
    refresh,
    renew,
    checkout: {
      plan: checkout.plan,
      order: checkout.order,
      payMethod: checkout.payMethod,
      setPayMethod: checkout.setPayMethod,
      open: checkout.open,
      close: checkout.close,
      create: checkout.create,
      creating: checkout.creating,
      quickConfirm: checkout.quickConfirm,
      confirming: checkout.confirming,
      cancelling: cancelOrder.isPending,
      loadPendingOrder: checkout.loadPendingOrder,
      openPaymentLink: checkout.openPaymentLink,
    },
    detail: { order: detailOrder, open: openDetail, close: closeDetail, replace: replaceOrder },
    billing: {
      status: orderStatusFilter,
      setStatus: setOrderStatusFilter,
      method: payMethodFilter,
      setMethod: setPayMethodFilter,
      methodOptions: methodFilterOptions,
    },
    policy: { open: policyOpen, setOpen: setPolicyOpen },
    operations,
    manual: {
      order: manualOrder,
      open: (order: SubscriptionOrder) => setManualOrder(order),
      close: () => setManualOrder(null),
      confirm: confirmManualOrder,
      confirming: confirmManual.isPending,
    },
    clientConfirm,
    cancel,
    copyConfirmation,
  };
}

export type SubscriptionPageModel = ReturnType<typeof useSubscriptionPage>;
