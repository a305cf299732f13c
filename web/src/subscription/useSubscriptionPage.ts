// State and actions of the subscription centre; the components only lay them out.
import { useEffect, useMemo, useRef, useState } from "react";
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage, type SubscriptionOrder, type SubscriptionPlan } from "../api";
import { useAuthStore, useCurrentSpaceId } from "../auth";
import { userMeQuery } from "../user/userQueries";
import {
  currentLevel as currentLevelOf,
  defaultPayMethod as defaultPayMethodOf,
  isAdministrator,
  isOpenablePaymentUrl,
  isRenewable,
  offeredPayMethods,
  payMethodFilterOptions,
  sortedPlans,
} from "./checkoutRules";
import { useOperationsConsole } from "./useOperationsConsole";
import {
  currentSpaceUsageQuery,
  currentSubscriptionQuery,
  fetchOrder,
  ordersQuery,
  paymentConfigQuery,
  plansQuery,
  refreshAfterPlanChange,
  refreshAfterSettled,
  useCancelOrder,
  useConfirmManualOrder,
  useCreateOrder,
  useMockPay,
} from "./subscriptionQueries";
import {
  daysUntil,
  isOrderExpired,
  orderConfirmationText,
  selectablePayMethod,
  type SelectablePayMethod,
} from "./subscriptionRules";

export type SubscriptionTab = "overview" | "plans" | "billing" | "operations";
export interface AfterSalesRequest {
  type: "refund" | "invoice";
  order: SubscriptionOrder;
}

const WATCH_MS = 5_000;

/** Writes the text; resolves true only once the clipboard took it. */
export async function writeClipboard(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export function useSubscriptionPage() {
  const queryClient = useQueryClient();
  const spaceId = useCurrentSpaceId();
  const signedInLevel = useAuthStore((state) => state.planLevel);
  const setPlanLevel = useAuthStore((state) => state.setPlanLevel);

  const [tab, setTab] = useState<SubscriptionTab>("overview");
  const [checkoutPlan, setCheckoutPlan] = useState<SubscriptionPlan | null>(null);
  const [checkoutOrder, setCheckoutOrder] = useState<SubscriptionOrder | null>(null);
  const [payMethod, setPayMethod] = useState<SelectablePayMethod>("MOCK");
  const [detailOrder, setDetailOrder] = useState<SubscriptionOrder | null>(null);
  const [manualOrder, setManualOrder] = useState<SubscriptionOrder | null>(null);
  const [orderStatusFilter, setOrderStatusFilter] = useState("ALL");
  const [payMethodFilter, setPayMethodFilter] = useState("ALL");
  const [policyOpen, setPolicyOpen] = useState(false);
  const [success, setSuccess] = useState("");
  const [error, setError] = useState("");
  const [now, setNow] = useState(() => Date.now());

  const [plans, config, me, current, space] = useQueries({
    queries: [plansQuery(), paymentConfigQuery(), userMeQuery(spaceId), currentSubscriptionQuery(), currentSpaceUsageQuery()],
  });
  const orders = useQuery(ordersQuery());

  const createOrder = useCreateOrder();
  const mockPay = useMockPay();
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

  // Pay method fix-up: a selection that is no longer offered falls back to the default.
  useEffect(() => {
    if (offered.length && !offered.some((option) => option.value === payMethod)) setPayMethod(defaultMethod);
  }, [offered, payMethod, defaultMethod]);

  const replaceOrder = (reply: SubscriptionOrder) => {
    setCheckoutOrder((order) => (order && order.orderNo === reply.orderNo ? reply : order));
    setDetailOrder((order) => (order && order.orderNo === reply.orderNo ? reply : order));
  };

  // Watching a pending order: the checkout's first, else the detail's.
  const watched =
    checkoutOrder?.payStatus === "PENDING" ? checkoutOrder.orderNo : detailOrder?.payStatus === "PENDING" ? detailOrder.orderNo : null;
  const watchKey = `${checkoutOrder?.orderNo}|${checkoutOrder?.payStatus}|${detailOrder?.orderNo}|${detailOrder?.payStatus}`;
  const replaceRef = useRef(replaceOrder);
  replaceRef.current = replaceOrder;
  useEffect(() => {
    if (!watched) return undefined;
    let ended = false;
    const timer = window.setInterval(() => {
      fetchOrder(watched).then(
        (reply) => {
          if (ended) return;
          replaceRef.current(reply);
          if (reply.payStatus !== "PENDING") void refreshAfterSettled(queryClient);
        },
        () => undefined,
      );
    }, WATCH_MS);
    return () => {
      ended = true;
      window.clearInterval(timer);
    };
  }, [watched, watchKey, queryClient]);

  const texts = {
    success,
    error,
    setSuccess,
    setError,
    clear: () => {
      setSuccess("");
      setError("");
    },
  };

  const openCheckout = (plan: SubscriptionPlan) => {
    setCheckoutPlan(plan);
    setCheckoutOrder(null);
    setPayMethod(defaultMethod);
    texts.clear();
  };

  /** Loads a pending order into the checkout; false (and an error) when its plan is not loaded. */
  const loadPendingOrder = (order: SubscriptionOrder, successText: string): boolean => {
    const plan = planList.find((p) => p.id === order.planId);
    if (!plan) {
      setSuccess("");
      setError("该订单的套餐信息未能读取，请刷新后重试。");
      return false;
    }
    // The checkout takes the place of the order detail it may have been opened from.
    setDetailOrder(null);
    setCheckoutPlan(plan);
    setCheckoutOrder(order);
    setPayMethod(selectablePayMethod(order.payMethod));
    setError("");
    setSuccess(successText);
    return true;
  };

  const busyClosing = createOrder.isPending || mockPay.isPending || confirmManual.isPending || cancelOrder.isPending;
  const closeCheckout = () => {
    if (busyClosing) return;
    setCheckoutPlan(null);
    setCheckoutOrder(null);
    setPayMethod(defaultMethod);
    texts.clear();
  };

  const create = async () => {
    if (!checkoutPlan) return;
    if (!offered.length) {
      setError("当前配置暂未开放可用支付方式。");
      return;
    }
    texts.clear();
    try {
      const reply = await createOrder.mutateAsync({ planId: checkoutPlan.id, payMethod });
      setCheckoutOrder(reply);
      setPayMethod(selectablePayMethod(reply.payMethod));
      setSuccess(reply.payMethod === "MANUAL" ? "订单已创建，请复制确认信息给管理员核对。" : "订单已创建，请继续完成支付。");
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const applyPlanOf = (reply: SubscriptionOrder) => {
    const plan = planList.find((p) => p.id === reply.planId);
    if (plan?.level) setPlanLevel(plan.level);
  };

  const quickConfirm = async () => {
    const order = checkoutOrder;
    if (!order) return;
    if (order.paymentAction !== "MOCK_CONFIRM") return setError("当前订单不能直接确认，请按页面提示完成支付。");
    if (!mockEnabled) return setError("当前配置不支持快捷确认。");
    if (isOrderExpired(order, now)) return setError("订单已过期，请重新创建订单。");
    setError("");
    try {
      const reply = await mockPay.mutateAsync(order.orderNo);
      setCheckoutOrder(reply);
      setSuccess("支付已确认，套餐已生效。");
      applyPlanOf(reply);
      await refreshAfterPlanChange(queryClient);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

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

  const openPaymentLink = (url: string | undefined) => {
    if (!isOpenablePaymentUrl(url)) {
      setError("支付链接无效，请刷新订单后重试。");
      return;
    }
    window.open(url.trim(), "_blank", "noopener,noreferrer");
  };

  const renew = () => {
    if (currentPlan && isRenewable(currentPlan)) openCheckout(currentPlan);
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
      plan: checkoutPlan,
      order: checkoutOrder,
      payMethod,
      setPayMethod,
      open: openCheckout,
      close: closeCheckout,
      create,
      creating: createOrder.isPending,
      quickConfirm,
      confirming: mockPay.isPending,
      cancelling: cancelOrder.isPending,
      loadPendingOrder,
      openPaymentLink,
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
