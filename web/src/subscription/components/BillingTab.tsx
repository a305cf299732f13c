import { ArrowUpRight, ReceiptText } from "lucide-react";
import { formatErrorMessage, type SubscriptionOrder } from "../../api";
import type { SubscriptionPageModel } from "../useSubscriptionPage";
import { orderSummary, payMethodNote, shownOrders } from "../checkoutRules";
import {
  formatOrderTime,
  formatPlanPrice,
  formatRemainingTime,
  invoiceStatusLabel,
  isOrderExpired,
  orderPlanName,
  orderStatusFilters,
  payMethodLabel,
  payStatusLabel,
  refundStatusLabel,
} from "../subscriptionRules";

function payButtonLabel(order: SubscriptionOrder, expired: boolean): string {
  if (expired) return "已过期";
  return order.payMethod === "MANUAL" ? "查看确认说明" : "继续支付";
}

export function BillingTab({ page }: { page: SubscriptionPageModel }) {
  const { now } = page;
  const orders = page.orders.data ?? [];
  const { status, setStatus, method, setMethod, methodOptions } = page.billing;
  const summary = orderSummary(orders, now);
  const shown = shownOrders(orders, status, method);
  const next = summary.nextPending;
  const nextExpired = next ? isOrderExpired(next, now) : false;

  return (
    <section className="settings-card subscription-billing">
      <header className="subscription-card-head">
        <div>
          <h2>订单与支付</h2>
          <p className="subscription-muted">查看订单状态、继续支付，并提交退款或发票申请。</p>
        </div>
        <button type="button" className="ghost-button" onClick={() => page.policy.setOpen(true)}>
          退款 / 发票说明
        </button>
        <ReceiptText size={18} />
      </header>
      <p className="subscription-note">
        <ArrowUpRight size={14} /> {payMethodNote(page.offered)}提交订单后，请按弹窗里的下一步操作完成支付。
      </p>
      <div className="subscription-order-summary">
        <div>
          <span>待处理订单</span>
          <strong>{summary.pendingCount}</strong>
          <small>{summary.pendingCount ? `合计 ${formatPlanPrice({ price: summary.pendingSum })}` : "暂无待支付"}</small>
        </div>
        <div>
          <span>已支付订单</span>
          <strong>{summary.paidCount}</strong>
          <small>已生效或已续费</small>
        </div>
        <div>
          <span>已关闭订单</span>
          <strong>{summary.closedCount}</strong>
          <small>取消或超时关闭</small>
        </div>
      </div>
      {next && (
        <div className={`subscription-pending-callout${nextExpired ? " expired" : ""}`}>
          <div>
            <strong>{nextExpired ? "有一笔订单已过期" : "下一步：处理待支付订单"}</strong>
            <p>{`${orderPlanName(next)} · ${formatPlanPrice({ price: next.amount })} · ${payMethodLabel(next.payMethod)} · ${formatRemainingTime(next, now)}`}</p>
          </div>
          <button
            type="button"
            className="primary-button"
            disabled={nextExpired}
            onClick={() =>
              page.checkout.loadPendingOrder(next, next.payMethod === "MANUAL" ? "已载入人工确认订单。" : "已载入待支付订单。")
            }
          >
            {payButtonLabel(next, nextExpired)}
          </button>
        </div>
      )}
      <div className="subscription-toolbar">
        <div>
          <div className="subscription-pills" role="tablist" aria-label="订单状态筛选">
            {orderStatusFilters.map((option) => (
              <button
                key={option.value}
                type="button"
                role="tab"
                aria-selected={status === option.value}
                className={status === option.value ? "active" : ""}
                onClick={() => setStatus(option.value)}
              >
                {option.label}
              </button>
            ))}
          </div>
          <div className="subscription-pills small" role="tablist" aria-label="支付方式筛选">
            {methodOptions.map((option) => (
              <button
                key={option.value}
                type="button"
                role="tab"
                aria-selected={method === option.value}
                className={method === option.value ? "active" : ""}
                onClick={() => setMethod(option.value)}
              >
                {option.label}
              </button>
            ))}
          </div>
        </div>
        <span className="subscription-muted">{`${shown.length} / ${orders.length} 笔订单`}</span>
      </div>
      {page.orders.error ? (
        <div className="error-panel" role="alert">
          订单读取失败：{formatErrorMessage(page.orders.error)}
        </div>
      ) : (
        <div className="subscription-order-list">
          {shown.map((order) => {
            const pending = order.payStatus === "PENDING";
            const expired = isOrderExpired(order, now);
            const afterSales = order.payStatus === "PAID" || order.payStatus === "REFUNDED";
            return (
              <article key={order.orderNo} className="subscription-order-card" data-order-no={order.orderNo}>
                <div>
                  <strong>{orderPlanName(order)}</strong>
                  <span className="subscription-order-no">{order.orderNo}</span>
                </div>
                <div>
                  <strong>{formatPlanPrice({ price: order.amount })}</strong>
                  <span>{`${payMethodLabel(order.payMethod)} · ${pending ? formatRemainingTime(order, now) : formatOrderTime(order.createTime)}`}</span>
                </div>
                <span className={`order-status ${String(order.payStatus ?? "").toLowerCase()}`}>{payStatusLabel(order.payStatus)}</span>
                <button type="button" className="ghost-button" onClick={() => page.detail.open(order)}>
                  详情
                </button>
                <div className="subscription-order-extra">
                  {afterSales && order.refundStatus && order.refundStatus !== "NONE" && (
                    <span className="subscription-chip">{refundStatusLabel(order.refundStatus)}</span>
                  )}
                  {afterSales && order.invoiceStatus && order.invoiceStatus !== "NONE" && (
                    <span className="subscription-chip">{invoiceStatusLabel(order.invoiceStatus)}</span>
                  )}
                  {pending && (
                    <button
                      type="button"
                      className="primary-button"
                      disabled={expired}
                      onClick={() => page.checkout.loadPendingOrder(order, "已载入待支付订单。")}
                    >
                      {payButtonLabel(order, expired)}
                    </button>
                  )}
                </div>
              </article>
            );
          })}
          {!page.orders.isLoading && !orders.length && (
            <p className="subscription-muted">暂无订单。去“套餐”页选择一个套餐后，会先生成一笔待支付订单。</p>
          )}
          {!page.orders.isLoading && orders.length > 0 && !shown.length && <p className="subscription-muted">当前筛选下没有订单。</p>}
        </div>
      )}
    </section>
  );
}
