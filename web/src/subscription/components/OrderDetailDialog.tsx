import { useState } from "react";
import { Copy } from "lucide-react";
import { formatErrorMessage } from "../../api";
import type { AfterSalesRequest, SubscriptionPageModel } from "../useSubscriptionPage";
import { writeClipboard } from "../clipboard";
import { useRequestAfterSales } from "../subscriptionQueries";
import { SubscriptionDialog, Messages } from "./Dialog";
import {
  afterSalesSummary,
  canRequestInvoice,
  canRequestRefund,
  formatOrderTime,
  formatPlanPrice,
  formatRemainingTime,
  invoiceActionLabel,
  invoiceStatusLabel,
  isOrderExpired,
  orderPlanName,
  payMethodLabel,
  paymentActionLabel,
  payStatusLabel,
  refundActionLabel,
  refundStatusLabel,
  repairServerText,
} from "../subscriptionRules";

export function OrderDetailDialog({ page }: { page: SubscriptionPageModel }) {
  const { detail, texts, now } = page;
  const [request, setRequest] = useState<AfterSalesRequest | null>(null);
  const order = detail.order;
  if (!order) return null;
  const pending = order.payStatus === "PENDING";
  const expired = isOrderExpired(order, now);
  const operator = repairServerText(order.confirmOperatorName);
  const copyNo = async () => {
    if (await writeClipboard(order.orderNo)) texts.setSuccess("订单号已复制。");
    else texts.setError("复制失败，可以手动选中订单号复制。");
  };
  const openAfterSales = (type: "refund" | "invoice") => {
    texts.clear();
    setRequest({ type, order });
  };
  // Loading the order into the checkout closes this dialog and keeps the checkout's text.
  const continuePaying = () => void page.checkout.loadPendingOrder(order, "已载入待支付订单。");
  return (
    <>
      <SubscriptionDialog
        className="subscription-checkout-dialog subscription-order-detail"
        title="订单详情"
        subtitle={`${orderPlanName(order)} · ${payStatusLabel(order.payStatus)}`}
        onClose={detail.close}
      >
        <dl className="subscription-summary">
          <div>
            <dt>订单号</dt>
            <dd>{order.orderNo}</dd>
          </div>
          <div>
            <dt>金额</dt>
            <dd>{formatPlanPrice({ price: order.amount })}</dd>
          </div>
          <div>
            <dt>创建时间</dt>
            <dd>{formatOrderTime(order.createTime)}</dd>
          </div>
          <div>
            <dt>支付时间</dt>
            <dd>{formatOrderTime(order.payTime)}</dd>
          </div>
          {(operator || order.confirmOperatorUserId != null) && (
            <div>
              <dt>确认人</dt>
              <dd>{operator || `用户 ${order.confirmOperatorUserId}`}</dd>
            </div>
          )}
          {order.confirmTime && (
            <div>
              <dt>确认时间</dt>
              <dd>{formatOrderTime(order.confirmTime)}</dd>
            </div>
          )}
          <div>
            <dt>过期时间</dt>
            <dd>{formatOrderTime(order.expireTime)}</dd>
          </div>
          <div>
            <dt>剩余时间</dt>
            <dd>{pending ? formatRemainingTime(order, now) : "-"}</dd>
          </div>
          <div>
            <dt>支付方式</dt>
            <dd>{payMethodLabel(order.payMethod)}</dd>
          </div>
          <div>
            <dt>支付动作</dt>
            <dd>{paymentActionLabel(order.paymentAction)}</dd>
          </div>
          <div>
            <dt>退款状态</dt>
            <dd>{refundStatusLabel(order.refundStatus)}</dd>
          </div>
          <div>
            <dt>发票状态</dt>
            <dd>{invoiceStatusLabel(order.invoiceStatus)}</dd>
          </div>
        </dl>
        <p className="subscription-action-box">{afterSalesSummary(order)}</p>
        {order.paymentHint && <p className="subscription-muted">{order.paymentHint}</p>}
        {order.refundReason && (
          <div className="subscription-action-box">
            <strong>退款原因</strong>
            <p>{order.refundReason}</p>
            <small>{formatOrderTime(order.refundApplyTime)}</small>
          </div>
        )}
        {order.invoiceTitle && (
          <div className="subscription-action-box">
            <strong>发票抬头 / 备注</strong>
            <p>{order.invoiceTitle}</p>
            <small>{formatOrderTime(order.invoiceApplyTime)}</small>
          </div>
        )}
        <Messages success={texts.success} error={texts.error} />
        <div className="subscription-dialog-buttons">
          <button type="button" className="ghost-button" onClick={() => void copyNo()}>
            <Copy size={14} /> 复制订单号
          </button>
          <button type="button" className="ghost-button" onClick={() => void page.copyConfirmation(order)}>
            <Copy size={14} /> 复制订单信息
          </button>
          {pending && (
            <>
              <button
                type="button"
                className="ghost-button"
                disabled={page.checkout.cancelling}
                onClick={() => void page.cancel(order, false)}
              >
                {page.checkout.cancelling ? "取消中..." : "取消订单"}
              </button>
              {order.payMethod === "MANUAL" ? (
                page.devConfirmEnabled ? (
                  <button
                    type="button"
                    className="primary-button"
                    disabled={page.manual.confirming}
                    onClick={() => page.clientConfirm(order)}
                  >
                    确认到账
                  </button>
                ) : (
                  <button type="button" className="primary-button" disabled>
                    等待管理员确认
                  </button>
                )
              ) : (
                <button
                  type="button"
                  className="primary-button"
                  disabled={expired || (order.payMethod === "MOCK" && !page.mockEnabled)}
                  onClick={continuePaying}
                >
                  {expired ? "已过期" : "继续支付"}
                </button>
              )}
            </>
          )}
          {order.payStatus === "PAID" && (
            <button type="button" className="ghost-button" disabled={!canRequestRefund(order)} onClick={() => openAfterSales("refund")}>
              {refundActionLabel(order)}
            </button>
          )}
          {(order.payStatus === "PAID" || order.payStatus === "REFUNDED") && (
            <button type="button" className="ghost-button" disabled={!canRequestInvoice(order)} onClick={() => openAfterSales("invoice")}>
              {invoiceActionLabel(order)}
            </button>
          )}
          <button type="button" className="ghost-button" onClick={detail.close}>
            关闭
          </button>
        </div>
      </SubscriptionDialog>
      {request && <AfterSalesDialog page={page} request={request} onClose={() => setRequest(null)} />}
    </>
  );
}

function AfterSalesDialog({ page, request, onClose }: { page: SubscriptionPageModel; request: AfterSalesRequest; onClose: () => void }) {
  const refund = request.type === "refund";
  const [text, setText] = useState(refund ? "" : (request.order.invoiceTitle ?? ""));
  const submit = useRequestAfterSales();
  const { texts } = page;
  const send = async () => {
    const trimmed = text.trim();
    if (!trimmed) {
      texts.setError(refund ? "请填写退款原因。" : "请填写发票抬头或备注。");
      return;
    }
    texts.setError("");
    try {
      const reply = await submit.mutateAsync({ type: request.type, orderNo: request.order.orderNo, text: trimmed });
      texts.setSuccess(refund ? "退款申请已提交，将由管理员审核。" : "发票申请已提交，将由管理员处理。");
      page.detail.replace(reply);
      onClose();
    } catch (failure) {
      texts.setError(formatErrorMessage(failure));
    }
  };
  return (
    <SubscriptionDialog
      className="subscription-after-sales-dialog"
      title={refund ? "申请退款" : "申请发票"}
      subtitle={`${orderPlanName(request.order)} · ${request.order.orderNo}`}
      onClose={onClose}
      closeDisabled={submit.isPending}
      onBackdrop={onClose}
    >
      <p className="subscription-action-box">
        {refund
          ? "退款会进入人工审核。请简单说明误购、重复购买或其他原因；审核通过后会保守回落当前权益，真实打款仍需人工处理。"
          : "发票先走人工处理。请填写发票抬头、税号或联系方式等必要备注。"}
      </p>
      <label className="subscription-field">
        <span>{refund ? "退款原因" : "发票抬头 / 备注"}</span>
        <textarea
          aria-label={refund ? "退款原因" : "发票抬头 / 备注"}
          maxLength={refund ? 500 : 200}
          placeholder={refund ? "例如：误购套餐，希望退款。" : "例如：某某公司，税号……"}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </label>
      <Messages error={texts.error} />
      <div className="subscription-dialog-buttons">
        <button type="button" className="ghost-button" disabled={submit.isPending} onClick={onClose}>
          取消
        </button>
        <button type="button" className="primary-button" disabled={submit.isPending} onClick={() => void send()}>
          {submit.isPending ? "提交中..." : "提交申请"}
        </button>
      </div>
    </SubscriptionDialog>
  );
}

export function PolicyDialog({ onClose }: { onClose: () => void }) {
  return (
    <SubscriptionDialog
      className="subscription-policy-dialog"
      title="退款与发票说明"
      subtitle="退款和发票当前走人工处理，处理结果会同步到订单详情。"
      onClose={onClose}
    >
      <div className="subscription-action-box">
        <strong>退款</strong>
        <p>误购、重复购买或短时间内未明显使用权益的订单，可以提交退款申请；运营审核后会更新订单状态。</p>
      </div>
      <div className="subscription-action-box">
        <strong>权益回滚</strong>
        <p>退款通过后，如果当前权益仍来自这笔订单，系统会回落到免费版。已有数据不直接删除，但超出容量后会限制继续上传。</p>
      </div>
      <div className="subscription-action-box">
        <strong>发票</strong>
        <p>发票申请提交后由运营人工处理。请在申请时填写抬头、税号、联系方式等必要信息。</p>
      </div>
      <div className="subscription-dialog-buttons">
        <button type="button" className="primary-button" onClick={onClose}>
          我知道了
        </button>
      </div>
    </SubscriptionDialog>
  );
}
