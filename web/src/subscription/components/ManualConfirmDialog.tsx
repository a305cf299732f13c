import { Copy } from "lucide-react";
import type { SubscriptionPageModel } from "../useSubscriptionPage";
import { SubscriptionDialog, Messages } from "./Dialog";
import { buyerLabel, formatOrderTime, formatPlanPrice, orderPlanName, orderSpaceLabel } from "../subscriptionRules";

export function ManualConfirmDialog({ page }: { page: SubscriptionPageModel }) {
  const { manual } = page;
  const order = manual.order;
  if (!order) return null;
  return (
    <SubscriptionDialog
      className="subscription-manual-confirm-dialog"
      title="确认人工支付到账"
      subtitle="请先核对实际到账记录，再让套餐生效。"
      onClose={manual.close}
      closeDisabled={manual.confirming}
      onBackdrop={manual.close}
    >
      <dl className="subscription-summary">
        <div>
          <dt>订单号</dt>
          <dd>{order.orderNo}</dd>
        </div>
        <div>
          <dt>用户</dt>
          <dd>{buyerLabel(order)}</dd>
        </div>
        <div>
          <dt>空间</dt>
          <dd>{orderSpaceLabel(order)}</dd>
        </div>
        <div>
          <dt>套餐</dt>
          <dd>{orderPlanName(order)}</dd>
        </div>
        <div>
          <dt>应到账金额</dt>
          <dd>{formatPlanPrice({ price: order.amount })}</dd>
        </div>
        <div>
          <dt>创建时间</dt>
          <dd>{formatOrderTime(order.createTime)}</dd>
        </div>
      </dl>
      <p className="subscription-muted">确认后订单会变为已支付，并立即同步订单绑定空间的套餐容量。这个动作目前不支持在客户端撤销。</p>
      <Messages error={page.texts.error} />
      <div className="subscription-dialog-buttons">
        <button type="button" className="ghost-button" disabled={manual.confirming} onClick={() => void page.copyConfirmation(order)}>
          <Copy size={14} /> 复制订单信息
        </button>
        <button type="button" className="ghost-button" disabled={manual.confirming} onClick={manual.close}>
          再核对一下
        </button>
        <button type="button" className="primary-button" disabled={manual.confirming} onClick={() => void manual.confirm()}>
          {manual.confirming ? "确认中..." : "确认已到账"}
        </button>
      </div>
    </SubscriptionDialog>
  );
}
