// Plans, the current subscription, orders with their payment and after-sales steps,
// and the administrators' console endpoints.
import { ApiError, idParam, jsonObject, limitParam, text, wholeNumber, type Ctx, type Router } from "../http.ts";
import { requireAdmin, requireUser } from "../session.ts";
import type { Order, Plan, State, User } from "../state.ts";
import { activePlanOf, dateTime, nextId, parseDateTime } from "../state.ts";
import { formatBytes } from "../views.ts";

export const PAY_METHODS = ["MOCK", "MANUAL", "WECHAT", "ALIPAY", "APPLE"] as const;
const CALLBACK_CHANNELS = ["WECHAT", "ALIPAY", "APPLE"];

/** The payment step an order of each method asks for, with its hint. */
function paymentStepOf(payMethod: string, orderNo: string): Pick<Order, "paymentAction" | "paymentHint" | "paymentUrl" | "qrCodeUrl"> {
  switch (payMethod) {
    case "MANUAL":
      return { paymentAction: "MANUAL_TRANSFER", paymentHint: "请完成转账后，把订单号发给管理员核对到账。", paymentUrl: "", qrCodeUrl: "" };
    case "WECHAT":
      return {
        paymentAction: "OPEN_URL",
        paymentHint: "",
        paymentUrl: `https://pay.stand-in.invalid/wechat?orderNo=${orderNo}`,
        qrCodeUrl: "",
      };
    case "ALIPAY":
      return {
        paymentAction: "SHOW_QR",
        paymentHint: "",
        paymentUrl: "",
        qrCodeUrl: `https://pay.stand-in.invalid/alipay/qr?orderNo=${orderNo}`,
      };
    case "APPLE":
      return { paymentAction: "WAIT_PROVIDER", paymentHint: "", paymentUrl: "", qrCodeUrl: "" };
    default:
      return { paymentAction: "MOCK_CONFIRM", paymentHint: "点击确认支付即可完成模拟支付。", paymentUrl: "", qrCodeUrl: "" };
  }
}

function planView(plan: Plan): Record<string, unknown> {
  return {
    id: plan.id,
    level: plan.level,
    name: plan.name,
    price: plan.price,
    durationDays: plan.durationDays,
    storageLimit: plan.storageLimit,
    storageLimitFormatted: formatBytes(plan.storageLimit),
    maxSpaces: plan.maxSpaces,
    maxMembers: plan.maxMembers,
    features: plan.features,
    sortOrder: plan.sortOrder,
  };
}

function isExpired(order: Order, now = Date.now()): boolean {
  return order.payStatus === "PENDING" && parseDateTime(order.expireTime) <= now;
}

function orderView(state: State, order: Order, withBuyer: boolean): Record<string, unknown> {
  const plan = state.plans.find((p) => p.id === order.planId);
  const view: Record<string, unknown> = {
    orderNo: order.orderNo,
    planId: order.planId,
    planName: plan?.name ?? "",
    planLevel: plan?.level ?? "",
    amount: order.amount,
    payMethod: order.payMethod,
    payStatus: order.payStatus,
    paymentAction: order.payStatus === "PENDING" ? order.paymentAction : "NONE",
    paymentHint: order.paymentHint,
    paymentUrl: order.paymentUrl,
    qrCodeUrl: order.qrCodeUrl,
    expireTime: order.expireTime,
    createTime: order.createTime,
    payTime: order.payTime,
    confirmOperatorName: order.confirmOperatorName,
    confirmOperatorUserId: order.confirmOperatorUserId,
    confirmTime: order.confirmTime,
    refundStatus: order.refundStatus,
    refundReason: order.refundReason,
    refundApplyTime: order.refundApplyTime,
    invoiceStatus: order.invoiceStatus,
    invoiceTitle: order.invoiceTitle,
    invoiceApplyTime: order.invoiceApplyTime,
  };
  if (withBuyer) {
    const buyer = state.users.find((u) => u.id === order.userId);
    const space = state.spaces.find((s) => s.id === order.spaceId);
    Object.assign(view, {
      userId: order.userId,
      nickname: buyer?.nickname ?? "",
      phone: buyer?.phone ?? "",
      spaceId: order.spaceId,
      spaceName: space?.name ?? "",
    });
  }
  return view;
}

function orderNoOf(state: State): string {
  const d = new Date();
  const stamp = `${d.getUTCFullYear()}${String(d.getUTCMonth() + 1).padStart(2, "0")}${String(d.getUTCDate()).padStart(2, "0")}`;
  return `ORV${stamp}${String(nextId(state)).padStart(6, "0")}`;
}

function ownOrder(state: State, user: User, orderNo: string): Order {
  const order = state.orders.find((o) => o.orderNo === orderNo && o.userId === user.id);
  if (!order) throw new ApiError(404, "订单不存在");
  return order;
}

function anyOrder(state: State, orderNo: string): Order {
  const order = state.orders.find((o) => o.orderNo === orderNo);
  if (!order) throw new ApiError(404, "订单不存在");
  return order;
}

function orderNoFrom(body: Record<string, unknown>): string {
  const orderNo = text(body.orderNo);
  if (!orderNo) throw new ApiError(400, "缺少订单号");
  return orderNo;
}

/** A paid order takes effect: the plan becomes the user's, time is added to a renewal. */
function activate(state: State, order: Order): void {
  const plan = state.plans.find((p) => p.id === order.planId);
  if (!plan) return;
  const current = state.subscriptions.find((s) => s.userId === order.userId && s.status === "ACTIVE");
  let start = Date.now();
  if (current && current.planId === plan.id && current.endTime) {
    start = Math.max(start, parseDateTime(current.endTime));
  }
  for (const s of state.subscriptions) if (s.userId === order.userId && s.status === "ACTIVE") s.status = "CANCELLED";
  state.subscriptions.push({
    userId: order.userId,
    planId: plan.id,
    status: "ACTIVE",
    startTime: dateTime(),
    endTime: plan.durationDays > 0 ? dateTime(start + plan.durationDays * 86_400_000) : null,
    autoRenew: false,
    permanent: plan.durationDays <= 0,
  });
}

function closeExpired(state: State): number {
  let closed = 0;
  for (const order of state.orders) {
    if (isExpired(order)) {
      order.payStatus = "CLOSED";
      closed++;
    }
  }
  return closed;
}

export function registerSubscription(router: Router): void {
  router.get("/api/subscription/payment-config", (ctx: Ctx) => {
    requireUser(ctx);
    const { availablePayMethods, defaultPayMethod, mockEnabled, devConfirmEnabled } = ctx.state.payment;
    return { availablePayMethods: [...availablePayMethods], defaultPayMethod, mockEnabled, devConfirmEnabled };
  });

  router.get("/api/subscription/plans", (ctx: Ctx) => {
    requireUser(ctx);
    return [...ctx.state.plans].sort((a, b) => a.sortOrder - b.sortOrder).map(planView);
  });

  router.get("/api/subscription/current", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const plan = activePlanOf(state, user.id);
    const sub = state.subscriptions.find((s) => s.userId === user.id && s.status === "ACTIVE");
    return {
      planId: plan.id,
      planName: plan.name,
      planLevel: plan.level,
      status: sub?.status ?? "ACTIVE",
      storageLimit: plan.storageLimit,
      storageLimitFormatted: formatBytes(plan.storageLimit),
      maxSpaces: plan.maxSpaces,
      maxMembers: plan.maxMembers,
      startTime: sub?.startTime ?? null,
      endTime: sub?.endTime ?? null,
      autoRenew: sub?.autoRenew ?? false,
      permanent: sub?.permanent ?? true,
      features: plan.features,
    };
  });

  router.get("/api/subscription/orders", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    return ctx.state.orders
      .filter((o) => o.userId === user.id)
      .sort((a, b) => (a.createTime < b.createTime ? 1 : a.createTime > b.createTime ? -1 : 0))
      .map((o) => orderView(ctx.state, o, false));
  });

  router.get("/api/subscription/orders/:orderNo", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    return orderView(ctx.state, ownOrder(ctx.state, user, ctx.params.orderNo ?? ""), false);
  });

  router.post("/api/subscription/orders", (ctx: Ctx) => {
    const caller = requireUser(ctx);
    const state = ctx.state;
    const body = jsonObject(ctx);
    const planId = wholeNumber(body.planId);
    const plan = planId !== undefined ? state.plans.find((p) => p.id === planId) : undefined;
    if (!plan) throw new ApiError(404, "套餐不存在");
    if (plan.price <= 0) throw new ApiError(400, "免费套餐无需下单");
    const payMethod = text(body.payMethod).toUpperCase() || "MOCK";
    if (!(PAY_METHODS as readonly string[]).includes(payMethod)) throw new ApiError(400, `不支持的支付方式：${payMethod}`);
    if (!state.payment.availablePayMethods.includes(payMethod)) throw new ApiError(461, "该支付方式暂未开放");
    const orderNo = orderNoOf(state);
    const order: Order = {
      orderNo,
      userId: caller.user.id,
      spaceId: caller.spaceId,
      planId: plan.id,
      amount: plan.price,
      payMethod,
      payStatus: "PENDING",
      ...paymentStepOf(payMethod, orderNo),
      expireTime: dateTime(Date.now() + state.payment.orderLifetimeMs),
      createTime: dateTime(),
      payTime: null,
      confirmOperatorName: null,
      confirmOperatorUserId: null,
      confirmTime: null,
      refundStatus: "NONE",
      refundReason: null,
      refundApplyTime: null,
      invoiceStatus: "NONE",
      invoiceTitle: null,
      invoiceApplyTime: null,
    };
    state.orders.push(order);
    return orderView(state, order, false);
  });

  router.post("/api/subscription/orders/mock-pay", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const state = ctx.state;
    const order = ownOrder(state, user, orderNoFrom(jsonObject(ctx)));
    if (order.payMethod !== "MOCK") throw new ApiError(400, "该订单不是快捷确认订单");
    if (!state.payment.mockEnabled) throw new ApiError(403, "当前配置不支持快捷确认");
    if (isExpired(order)) {
      order.payStatus = "CLOSED";
      throw new ApiError(409, "订单已过期，请重新下单");
    }
    if (order.payStatus !== "PENDING") throw new ApiError(409, "订单不是待支付状态");
    order.payStatus = "PAID";
    order.payTime = dateTime();
    activate(state, order);
    return orderView(state, order, false);
  });

  router.post("/api/subscription/orders/cancel", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const order = ownOrder(ctx.state, user, orderNoFrom(jsonObject(ctx)));
    if (order.payStatus !== "PENDING") throw new ApiError(409, "只有待支付的订单可以取消");
    order.payStatus = "CLOSED";
    return orderView(ctx.state, order, false);
  });

  router.post("/api/subscription/orders/refund", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const body = jsonObject(ctx);
    const order = ownOrder(ctx.state, user, orderNoFrom(body));
    const reason = text(body.reason);
    if (!reason) throw new ApiError(400, "请填写退款原因");
    if (order.payStatus !== "PAID" || order.refundStatus === "REQUESTED" || order.refundStatus === "APPROVED") {
      throw new ApiError(409, "该订单当前不能申请退款");
    }
    order.refundStatus = "REQUESTED";
    order.refundReason = reason.slice(0, 500);
    order.refundApplyTime = dateTime();
    return orderView(ctx.state, order, false);
  });

  router.post("/api/subscription/orders/invoice", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const body = jsonObject(ctx);
    const order = ownOrder(ctx.state, user, orderNoFrom(body));
    const title = text(body.invoiceTitle);
    if (!title) throw new ApiError(400, "请填写发票抬头");
    if (
      (order.payStatus !== "PAID" && order.payStatus !== "REFUNDED") ||
      order.invoiceStatus === "REQUESTED" ||
      order.invoiceStatus === "ISSUED"
    ) {
      throw new ApiError(409, "该订单当前不能申请发票");
    }
    order.invoiceStatus = "REQUESTED";
    order.invoiceTitle = title.slice(0, 200);
    order.invoiceApplyTime = dateTime();
    return orderView(ctx.state, order, false);
  });

  // Administrators.
  router.get("/api/subscription/admin/manual-orders/pending", (ctx: Ctx) => {
    requireAdmin(ctx);
    return ctx.state.orders
      .filter((o) => o.payMethod === "MANUAL" && o.payStatus === "PENDING" && !isExpired(o))
      .map((o) => orderView(ctx.state, o, true));
  });

  router.get("/api/subscription/admin/refund-orders/pending", (ctx: Ctx) => {
    requireAdmin(ctx);
    return ctx.state.orders.filter((o) => o.refundStatus === "REQUESTED").map((o) => orderView(ctx.state, o, true));
  });

  router.get("/api/subscription/admin/invoice-orders/pending", (ctx: Ctx) => {
    requireAdmin(ctx);
    return ctx.state.orders.filter((o) => o.invoiceStatus === "REQUESTED").map((o) => orderView(ctx.state, o, true));
  });

  router.get("/api/subscription/admin/orders/:orderNo", (ctx: Ctx) => {
    requireAdmin(ctx);
    return orderView(ctx.state, anyOrder(ctx.state, ctx.params.orderNo ?? ""), true);
  });

  router.get("/api/subscription/admin/reconciliation", (ctx: Ctx) => {
    requireAdmin(ctx);
    const state = ctx.state;
    const orders = state.orders;
    const logs = state.callbackLogs;
    const missing = logs.filter((l) => !orders.some((o) => o.orderNo === l.orderNo)).length;
    const issues: string[] = [];
    for (const l of logs.filter(
      (x) => x.processStatus === "DUPLICATE" || x.processStatus === "UNSUPPORTED" || x.processStatus === "FAILED",
    )) {
      issues.push(`${l.channel} 回调 ${l.orderNo || "-"}：${l.message}`);
    }
    return {
      pendingManualOrderCount: orders.filter((o) => o.payMethod === "MANUAL" && o.payStatus === "PENDING" && !isExpired(o)).length,
      pendingRefundOrderCount: orders.filter((o) => o.refundStatus === "REQUESTED").length,
      pendingInvoiceOrderCount: orders.filter((o) => o.invoiceStatus === "REQUESTED").length,
      expiredPendingOrderCount: orders.filter((o) => isExpired(o)).length,
      callbackMissingOrderCount: missing,
      duplicateCallbackCount: logs.filter((l) => l.processStatus === "DUPLICATE").length,
      unsupportedCallbackCount: logs.filter((l) => l.processStatus === "UNSUPPORTED").length,
      recentIssues: issues.slice(0, 10),
    };
  });

  router.post("/api/subscription/admin/orders/close-expired", (ctx: Ctx) => {
    requireAdmin(ctx);
    return closeExpired(ctx.state);
  });

  // An administrator confirms any manual order; with client confirmation switched on a buyer
  // may also confirm their own.
  router.post("/api/subscription/admin/manual-orders/confirm", (ctx: Ctx) => {
    const state = ctx.state;
    const caller = requireUser(ctx);
    const order = anyOrder(state, orderNoFrom(jsonObject(ctx)));
    const isAdmin = caller.user.systemRole === "ADMIN" || caller.user.systemRole === "SUPER_ADMIN";
    if (!isAdmin && !(state.payment.devConfirmEnabled && order.userId === caller.user.id)) throw new ApiError(403, "需要管理员权限");
    const admin = caller;
    if (order.payMethod !== "MANUAL") throw new ApiError(400, "该订单不是人工确认订单");
    if (isExpired(order)) {
      order.payStatus = "CLOSED";
      throw new ApiError(409, "订单已过期，请让用户重新下单");
    }
    if (order.payStatus !== "PENDING") throw new ApiError(409, "订单不是待支付状态");
    order.payStatus = "PAID";
    order.payTime = dateTime();
    order.confirmOperatorName = admin.user.nickname;
    order.confirmOperatorUserId = admin.user.id;
    order.confirmTime = dateTime();
    activate(state, order);
    return orderView(state, order, true);
  });

  router.post("/api/subscription/admin/refund-orders/review", (ctx: Ctx) => {
    requireAdmin(ctx);
    const body = jsonObject(ctx);
    const order = anyOrder(ctx.state, orderNoFrom(body));
    if (typeof body.approved !== "boolean") throw new ApiError(400, "approved 必须是布尔值");
    if (order.refundStatus !== "REQUESTED") throw new ApiError(409, "该订单没有待审核的退款申请");
    order.refundStatus = body.approved ? "APPROVED" : "REJECTED";
    if (body.approved) {
      order.payStatus = "REFUNDED";
      const sub = ctx.state.subscriptions.find((s) => s.userId === order.userId && s.status === "ACTIVE" && s.planId === order.planId);
      if (sub) sub.status = "CANCELLED";
    }
    return orderView(ctx.state, order, true);
  });

  router.post("/api/subscription/admin/invoice-orders/review", (ctx: Ctx) => {
    requireAdmin(ctx);
    const body = jsonObject(ctx);
    const order = anyOrder(ctx.state, orderNoFrom(body));
    if (typeof body.approved !== "boolean") throw new ApiError(400, "approved 必须是布尔值");
    if (order.invoiceStatus !== "REQUESTED") throw new ApiError(409, "该订单没有待处理的发票申请");
    order.invoiceStatus = body.approved ? "ISSUED" : "REJECTED";
    return orderView(ctx.state, order, true);
  });

  // A payment channel's notice. The stand-in has no channel keys, so it records the notice
  // and settles nothing: unknown orders and repeated trade numbers are marked as such.
  router.post("/api/payment/callback/:channel", (ctx: Ctx) => {
    const state = ctx.state;
    const channel = (ctx.params.channel ?? "").toUpperCase();
    const known = CALLBACK_CHANNELS.includes(channel) ? channel : "UNKNOWN";
    let body: Record<string, unknown> = {};
    try {
      body = jsonObject(ctx);
    } catch {
      body = {};
    }
    const orderNo = text(body.orderNo ?? body.out_trade_no);
    const tradeNo = text(body.tradeNo ?? body.transaction_id ?? body.trade_no);
    const order = orderNo ? state.orders.find((o) => o.orderNo === orderNo) : undefined;
    const duplicate = tradeNo !== "" && state.callbackLogs.some((l) => l.channel === known && l.platformTradeNo === tradeNo);
    const log = {
      id: nextId(state),
      channel: known,
      orderNo,
      platformTradeNo: tradeNo,
      signatureStatus: "UNVERIFIED",
      processStatus: duplicate ? "DUPLICATE" : "UNSUPPORTED",
      message: duplicate ? "重复通知" : order ? "渠道尚未接入，未处理订单" : "回调订单号未匹配系统订单",
      createTime: dateTime(),
      rawBody: JSON.stringify(body).slice(0, 4000),
      headers: `content-type: ${ctx.req.headers["content-type"] ?? ""}`,
    };
    state.callbackLogs.push(log);
    return { id: log.id, processStatus: log.processStatus };
  });

  router.get("/api/payment/callback/admin/logs", (ctx: Ctx) => {
    requireAdmin(ctx);
    const limit = limitParam(ctx, "limit", 50);
    const channel = (ctx.query.get("channel") ?? "").toUpperCase();
    const status = (ctx.query.get("processStatus") ?? "").toUpperCase();
    const keyword = (ctx.query.get("keyword") ?? "").trim().toLowerCase();
    return ctx.state.callbackLogs
      .filter((l) => !channel || channel === "ALL" || l.channel === channel)
      .filter((l) => !status || status === "ALL" || l.processStatus === status)
      .filter((l) => !keyword || [l.orderNo, l.platformTradeNo, l.message].some((v) => v.toLowerCase().includes(keyword)))
      .sort((a, b) => b.id - a.id)
      .slice(0, limit);
  });

  router.post("/api/payment/callback/admin/logs/:id/ignore", (ctx: Ctx) => {
    requireAdmin(ctx);
    const log = ctx.state.callbackLogs.find((l) => l.id === idParam(ctx, "id"));
    if (!log) throw new ApiError(404, "回调记录不存在");
    log.processStatus = "IGNORED";
    return null;
  });
}
