// The checkout dialog: the chosen plan, the order it created or was loaded with, the pay method,
// and creating, quick-confirming and opening the payment link.
import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage, type SubscriptionOrder, type SubscriptionPlan } from "../api";
import { isOpenablePaymentUrl } from "./checkoutRules";
import { refreshAfterPlanChange, useCreateOrder, useMockPay } from "./subscriptionQueries";
import { isOrderExpired, selectablePayMethod, type PayMethodOption, type SelectablePayMethod } from "./subscriptionRules";

export interface PageTexts {
  success: string;
  error: string;
  setSuccess: (text: string) => void;
  setError: (text: string) => void;
  clear: () => void;
}

export function useCheckout({
  planList,
  offered,
  defaultMethod,
  mockEnabled,
  now,
  texts,
  onTakeOver,
  applyPlanOf,
  othersBusy,
}: {
  planList: SubscriptionPlan[];
  offered: PayMethodOption[];
  defaultMethod: SelectablePayMethod;
  mockEnabled: boolean;
  now: number;
  texts: PageTexts;
  /** The checkout takes the place of the order detail it may have been opened from. */
  onTakeOver: () => void;
  applyPlanOf: (reply: SubscriptionOrder) => void;
  /** Another change of an order runs (a manual confirmation, a cancellation): closing waits. */
  othersBusy: boolean;
}) {
  const queryClient = useQueryClient();
  const { setSuccess, setError } = texts;
  const [plan, setPlan] = useState<SubscriptionPlan | null>(null);
  const [order, setOrder] = useState<SubscriptionOrder | null>(null);
  const [payMethod, setPayMethod] = useState<SelectablePayMethod>("MOCK");

  const createOrder = useCreateOrder();
  const mockPay = useMockPay();

  // Pay method fix-up: a selection that is no longer offered falls back to the default.
  useEffect(() => {
    if (offered.length && !offered.some((option) => option.value === payMethod)) setPayMethod(defaultMethod);
  }, [offered, payMethod, defaultMethod]);

  const open = (next: SubscriptionPlan) => {
    setPlan(next);
    setOrder(null);
    setPayMethod(defaultMethod);
    texts.clear();
  };

  /** Loads a pending order into the checkout; false (and an error) when its plan is not loaded. */
  const loadPendingOrder = (pending: SubscriptionOrder, successText: string): boolean => {
    const planOf = planList.find((p) => p.id === pending.planId);
    if (!planOf) {
      setSuccess("");
      setError("该订单的套餐信息未能读取，请刷新后重试。");
      return false;
    }
    onTakeOver();
    setPlan(planOf);
    setOrder(pending);
    setPayMethod(selectablePayMethod(pending.payMethod));
    setError("");
    setSuccess(successText);
    return true;
  };

  /** The checkout's order takes a newer reply of the same order. */
  const replace = (reply: SubscriptionOrder) => setOrder((was) => (was && was.orderNo === reply.orderNo ? reply : was));

  const busyClosing = createOrder.isPending || mockPay.isPending || othersBusy;
  const close = () => {
    if (busyClosing) return;
    setPlan(null);
    setOrder(null);
    setPayMethod(defaultMethod);
    texts.clear();
  };

  const create = async () => {
    if (!plan) return;
    if (!offered.length) {
      setError("当前配置暂未开放可用支付方式。");
      return;
    }
    texts.clear();
    try {
      const reply = await createOrder.mutateAsync({ planId: plan.id, payMethod });
      setOrder(reply);
      setPayMethod(selectablePayMethod(reply.payMethod));
      setSuccess(reply.payMethod === "MANUAL" ? "订单已创建，请复制确认信息给管理员核对。" : "订单已创建，请继续完成支付。");
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const quickConfirm = async () => {
    if (!order) return;
    if (order.paymentAction !== "MOCK_CONFIRM") return setError("当前订单不能直接确认，请按页面提示完成支付。");
    if (!mockEnabled) return setError("当前配置不支持快捷确认。");
    if (isOrderExpired(order, now)) return setError("订单已过期，请重新创建订单。");
    setError("");
    try {
      const reply = await mockPay.mutateAsync(order.orderNo);
      setOrder(reply);
      setSuccess("支付已确认，套餐已生效。");
      applyPlanOf(reply);
      await refreshAfterPlanChange(queryClient);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  const openPaymentLink = (url: string | undefined) => {
    if (!isOpenablePaymentUrl(url)) {
      setError("支付链接无效，请刷新订单后重试。");
      return;
    }
    window.open(url.trim(), "_blank", "noopener,noreferrer");
  };

  return {
    plan,
    order,
    payMethod,
    setPayMethod,
    open,
    close,
    create,
    creating: createOrder.isPending,
    quickConfirm,
    confirming: mockPay.isPending,
    loadPendingOrder,
    openPaymentLink,
    replace,
  };
}
