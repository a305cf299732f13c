import { ArrowUpRight, Copy } from "lucide-react";
import type { SubscriptionPageModel } from "../useSubscriptionPage";
import { SubscriptionDialog, Messages } from "./Dialog";
import {
  formatPlanDuration,
  formatPlanPrice,
  isOrderExpired,
  payMethodHint,
  payStatusLabel,
  pendingOrderNote,
  planDisplayName,
} from "../subscriptionRules";

export function CheckoutDialog({ page }: { page: SubscriptionPageModel }) {
  const { checkout, texts, now, offered } = page;
  const plan = checkout.plan;
  if (!plan) return null;
  const order = checkout.order;
  const pending = order?.payStatus === "PENDING";
  const expired = isOrderExpired(order, now);
  const closeBlocked = checkout.creating || checkout.confirming || page.manual.confirming;
  return (
    <SubscriptionDialog
      className="subscription-checkout-dialog"
      title="确认订阅"
      subtitle={payMethodHint(checkout.payMethod)}
      onClose={checkout.close}
      closeDisabled={closeBlocked}
    >
      <dl className="subscription-summary">
        <div>
          <dt>套餐</dt>
          <dd>{planDisplayName(plan)}</dd>
        </div>
        <div>
          <dt>价格</dt>
          <dd>{`${formatPlanPrice(plan)} / ${formatPlanDuration(plan.durationDays)}`}</dd>
        </div>
        <div>
          <dt>容量</dt>
          <dd>{plan.storageLimitFormatted || "-"}</dd>
        </div>
        <div>
          <dt>权益</dt>
          <dd>{`${plan.maxSpaces ?? "-"} 空间 / 单空间 ${plan.maxMembers ?? "-"} 人`}</dd>
        </div>
      </dl>
      {!order && (
        <>
          {offered.length ? (
            <div className="subscription-pay-methods" role="radiogroup" aria-label="支付方式">
              {offered.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  role="radio"
                  aria-checked={checkout.payMethod === option.value}
                  className={checkout.payMethod === option.value ? "active" : ""}
                  onClick={() => checkout.setPayMethod(option.value)}
                >
                  <strong>{option.label}</strong>
                  <span>{option.description}</span>
                </button>
              ))}
            </div>
          ) : (
            <p className="subscription-muted">当前配置暂未开放可用支付方式。</p>
          )}
          {offered.some((option) => option.value === "MANUAL") && (
            <p className="subscription-muted">选择人工确认后，请复制订单信息给管理员；核对到账后套餐会自动生效。</p>
          )}
        </>
      )}
      {order && (
        <div className="subscription-order-line">
          <span>订单号</span>
          <strong className="subscription-order-no">{order.orderNo}</strong>
          <span className={`order-status ${String(order.payStatus ?? "").toLowerCase()}`}>{payStatusLabel(order.payStatus)}</span>
        </div>
      )}
      {order && pending && (
        <>
          <p className={`subscription-expiry-note${expired ? " expired" : ""}`}>{pendingOrderNote(order, now)}</p>
          {!expired && <p className="subscription-small">系统会自动刷新订单状态。</p>}
          {order.paymentAction === "OPEN_URL" && order.paymentUrl && (
            <div className="subscription-action-box">
              <strong>外部支付</strong>
              <p>请在浏览器中完成支付，支付成功后这里会刷新订单状态。</p>
              <button type="button" className="ghost-button" onClick={() => checkout.openPaymentLink(order.paymentUrl)}>
                <ArrowUpRight size={14} /> 打开支付链接
              </button>
            </div>
          )}
          {order.paymentAction === "SHOW_QR" && order.qrCodeUrl && (
            <div className="subscription-action-box">
              <strong>扫码支付</strong>
              <img className="subscription-qr" src={order.qrCodeUrl} alt="支付二维码" width={168} height={168} />
              <p>请扫码完成支付，支付成功后订单状态会自动更新。</p>
            </div>
          )}
          {order.paymentAction === "MANUAL_TRANSFER" && (
            <div className="subscription-action-box">
              <strong>人工确认信息</strong>
              <p>请把订单信息发给管理员，核对到账后会激活套餐。</p>
              <button type="button" className="ghost-button" onClick={() => void page.copyConfirmation(order)}>
                <Copy size={14} /> 复制确认信息
              </button>
            </div>
          )}
        </>
      )}
      <Messages success={texts.success} error={texts.error} />
      <div className="subscription-dialog-buttons">
        <button type="button" className="ghost-button" disabled={closeBlocked} onClick={checkout.close}>
          关闭
        </button>
        {!order && (
          <button type="button" className="primary-button" disabled={checkout.creating} onClick={() => void checkout.create()}>
            {checkout.creating ? "创建中..." : "创建订单"}
          </button>
        )}
        {order && pending && (
          <>
            <button
              type="button"
              className="ghost-button"
              disabled={checkout.cancelling || checkout.confirming || page.manual.confirming}
              onClick={() => void page.cancel(order, true)}
            >
              {checkout.cancelling ? "取消中..." : "取消订单"}
            </button>
            {order.paymentAction === "MOCK_CONFIRM" ? (
              <button
                type="button"
                className="primary-button"
                disabled={checkout.confirming || checkout.cancelling || expired}
                onClick={() => void checkout.quickConfirm()}
              >
                {checkout.confirming ? "确认中..." : "确认支付成功"}
              </button>
            ) : order.payMethod === "MANUAL" ? (
              page.devConfirmEnabled ? (
                <button
                  type="button"
                  className="primary-button"
                  disabled={page.manual.confirming}
                  onClick={() => page.clientConfirm(order)}
                >
                  {page.manual.confirming ? "确认中..." : "确认到账"}
                </button>
              ) : (
                <button type="button" className="primary-button" disabled>
                  等待管理员确认
                </button>
              )
            ) : (
              <button type="button" className="primary-button" disabled>
                等待支付结果
              </button>
            )}
          </>
        )}
      </div>
    </SubscriptionDialog>
  );
}
