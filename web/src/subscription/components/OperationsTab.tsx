import { Copy, RefreshCw, ShieldCheck, TriangleAlert } from "lucide-react";
import { formatErrorMessage, type SubscriptionOrder } from "../../api";
import { CustomSelect } from "../../shared/components/CustomSelect";
import type { SubscriptionPageModel } from "../useSubscriptionPage";
import type { OperationsConsoleModel } from "../useOperationsConsole";
import { SubscriptionDialog, Messages } from "./Dialog";
import {
  buyerLabel,
  callbackChannelFilters,
  callbackStatusFilters,
  formatOrderTime,
  formatPlanPrice,
  invoiceStatusLabel,
  orderPlanName,
  orderSpaceLabel,
  payMethodLabel,
  payStatusLabel,
  refundStatusLabel,
  repairServerText,
  type AdminCopyKind,
  type OperationsTab as OpsTab,
} from "../subscriptionRules";
import { callbackSummary, rawBodyPreview, reconciliationCards } from "../operationsRules";

export function OperationsTab({ page }: { page: SubscriptionPageModel }) {
  const { texts, operations: ops } = page;
  const { manual, refund, invoice, reconciliation, logs, lookup } = ops;
  const sub = ops.tab;
  const setSub = ops.setTab;
  const { channel, status, keyword, setChannel, setStatus, setKeyword } = ops.filters;
  const ask = ops.ask;
  const decide = ops.decide;
  const copy = (order: SubscriptionOrder, kind: AdminCopyKind) => void ops.copyOrder(order, kind);

  const lists = { manual: manual.data ?? [], refund: refund.data ?? [], invoice: invoice.data ?? [], callback: logs.data ?? [] };
  const cards = reconciliationCards(reconciliation.data);
  const expiredCount = reconciliation.data?.expiredPendingOrderCount ?? 0;
  const toolbar: Record<OpsTab, string> = {
    reconcile: "支付运营风险概览",
    manual: `${lists.manual.length} 笔待确认人工订单`,
    refund: `${lists.refund.length} 笔待审核退款`,
    invoice: `${lists.invoice.length} 笔待处理发票`,
    callback: `${lists.callback.length} 条最近回调日志`,
  };
  const subTabs: Array<[OpsTab, string]> = [
    ["reconcile", "对账概览"],
    ["manual", `支付确认 ${lists.manual.length}`],
    ["refund", `退款审核 ${lists.refund.length}`],
    ["invoice", `发票处理 ${lists.invoice.length}`],
    ["callback", `回调日志 ${lists.callback.length}`],
  ];

  const orderList = (kind: AdminCopyKind, query: typeof manual, loading: string, empty: string) => {
    if (query.error)
      return (
        <div className="error-panel" role="alert">
          读取失败：{formatErrorMessage(query.error)}
        </div>
      );
    const orders = query.data ?? [];
    return (
      <div className="subscription-order-list">
        {orders.map((order) => (
          <article key={order.orderNo} className="subscription-order-card" data-order-no={order.orderNo}>
            <div>
              <strong>{orderPlanName(order)}</strong>
              <span className="subscription-order-no">{order.orderNo}</span>
            </div>
            <div>
              <strong>{formatPlanPrice({ price: order.amount })}</strong>
              <span>{`${buyerLabel(order)} · ${orderSpaceLabel(order)}`}</span>
            </div>
            {kind === "manual" && (
              <div>
                <span>{payMethodLabel(order.payMethod)}</span>
                <span>{formatOrderTime(order.createTime)}</span>
              </div>
            )}
            {kind === "refund" && (
              <div>
                <span>退款原因</span>
                <span>{order.refundReason || "用户未填写原因"}</span>
              </div>
            )}
            {kind === "invoice" && (
              <div>
                <span>发票信息</span>
                <span>{order.invoiceTitle || "用户未填写备注"}</span>
              </div>
            )}
            {kind === "manual" && (
              <span className={`order-status ${String(order.payStatus ?? "").toLowerCase()}`}>{payStatusLabel(order.payStatus)}</span>
            )}
            {kind === "refund" && (
              <span className={`order-status ${String(order.refundStatus ?? "").toLowerCase()}`}>
                {refundStatusLabel(order.refundStatus)}
              </span>
            )}
            {kind === "invoice" && (
              <span className={`order-status ${String(order.invoiceStatus ?? "").toLowerCase()}`}>
                {invoiceStatusLabel(order.invoiceStatus)}
              </span>
            )}
            <div className="subscription-order-extra">
              <button type="button" className="ghost-button" onClick={() => page.detail.open(order)}>
                详情
              </button>
              <button type="button" className="ghost-button" onClick={() => copy(order, kind)}>
                <Copy size={14} /> 复制
              </button>
              {kind === "manual" && (
                <button
                  type="button"
                  className="primary-button"
                  disabled={page.manual.confirming}
                  onClick={() => {
                    texts.setError("");
                    page.manual.open(order);
                  }}
                >
                  确认到账
                </button>
              )}
              {kind === "refund" && (
                <>
                  <button
                    type="button"
                    className="ghost-button"
                    disabled={ops.reviewingRefund}
                    onClick={() =>
                      ask({
                        title: "驳回退款申请",
                        description: `确定驳回退款申请？订单号：${order.orderNo}`,
                        confirmText: "确认驳回",
                        onConfirm: decide("refund", order, false),
                      })
                    }
                  >
                    驳回
                  </button>
                  <button
                    type="button"
                    className="primary-button"
                    disabled={ops.reviewingRefund}
                    onClick={() =>
                      ask({
                        title: "通过退款申请",
                        description: `确定通过退款申请？订单号：${order.orderNo}。若当前权益来自该订单，将回落免费版；真实打款仍需人工处理。`,
                        confirmText: "通过退款",
                        tone: "danger",
                        onConfirm: decide("refund", order, true),
                      })
                    }
                  >
                    通过退款
                  </button>
                </>
              )}
              {kind === "invoice" && (
                <>
                  <button
                    type="button"
                    className="ghost-button"
                    disabled={ops.reviewingInvoice}
                    onClick={() =>
                      ask({
                        title: "驳回发票申请",
                        description: `确定驳回发票申请？订单号：${order.orderNo}`,
                        confirmText: "确认驳回",
                        onConfirm: decide("invoice", order, false),
                      })
                    }
                  >
                    驳回
                  </button>
                  <button
                    type="button"
                    className="primary-button"
                    disabled={ops.reviewingInvoice}
                    onClick={() =>
                      ask({
                        title: "标记为已开票",
                        description: `确定将订单标记为已开票？订单号：${order.orderNo}`,
                        confirmText: "确认已开票",
                        onConfirm: decide("invoice", order, true),
                      })
                    }
                  >
                    标记已开票
                  </button>
                </>
              )}
            </div>
          </article>
        ))}
        {query.isLoading && <p className="subscription-muted">{loading}</p>}
        {!query.isLoading && !orders.length && <p className="subscription-muted">{empty}</p>}
      </div>
    );
  };

  return (
    <section className="settings-card subscription-operations">
      <header className="subscription-card-head">
        <div>
          <h2>运营处理</h2>
          <p className="subscription-muted">集中处理人工支付、退款审核和发票申请。</p>
        </div>
        <button type="button" className="ghost-button" onClick={ops.refetch}>
          <RefreshCw size={14} /> 刷新
        </button>
        <ShieldCheck size={18} />
      </header>
      <p className="subscription-note">
        <TriangleAlert size={14} /> 这些动作会改变订单状态；退款通过后会保守回落当前权益，真实打款仍需人工处理。
      </p>
      <div className="subscription-pills" role="tablist" aria-label="运营处理分类">
        {subTabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={sub === id}
            className={sub === id ? "active" : ""}
            onClick={() => setSub(id)}
          >
            {label}
          </button>
        ))}
      </div>
      <p className="subscription-muted">{toolbar[sub]}</p>
      {sub === "callback" && (
        <div className="subscription-callback-filters">
          <label>
            <span>渠道</span>
            <CustomSelect value={channel} options={[...callbackChannelFilters]} onChange={setChannel} ariaLabel="回调渠道筛选" />
          </label>
          <label>
            <span>状态</span>
            <CustomSelect value={status} options={[...callbackStatusFilters]} onChange={setStatus} ariaLabel="回调状态筛选" />
          </label>
          <label className="wide">
            <span>关键词</span>
            <input value={keyword} placeholder="订单号 / 平台交易号 / 原始内容" onChange={(event) => setKeyword(event.target.value)} />
          </label>
          <button type="button" className="ghost-button" onClick={ops.filters.clear}>
            清空筛选
          </button>
        </div>
      )}
      {sub === "reconcile" && (
        <>
          {reconciliation.error && (
            <div className="error-panel" role="alert">
              对账概览读取失败：{formatErrorMessage(reconciliation.error)}
            </div>
          )}
          <div className="subscription-reconcile-grid">
            {cards.map((card) => (
              <div key={card.label} className={`subscription-reconcile-tile${card.value > 0 ? " attention" : ""}`}>
                <span>{card.label}</span>
                <strong>{card.value}</strong>
                <small>{card.hint}</small>
                {card.targetTab && (
                  <button
                    type="button"
                    className="ghost-button"
                    disabled={card.value <= 0}
                    onClick={() => {
                      setSub(card.targetTab!);
                      if (card.callbackStatus) setStatus(card.callbackStatus);
                    }}
                  >
                    {card.action}
                  </button>
                )}
              </div>
            ))}
          </div>
          {reconciliation.isLoading && <p className="subscription-muted">正在读取对账概览...</p>}
          {reconciliation.data && (
            <div className="subscription-action-box">
              <strong>{reconciliation.data.recentIssues?.length ? "最近需要关注" : "当前没有明显风险"}</strong>
              {reconciliation.data.recentIssues?.length ? (
                <ul>
                  {reconciliation.data.recentIssues.map((issue, i) => (
                    <li key={i}>{repairServerText(issue)}</li>
                  ))}
                </ul>
              ) : (
                <p>当前待处理订单、售后和回调日志没有发现需要立即关注的问题。</p>
              )}
              <button
                type="button"
                className="ghost-button"
                disabled={!expiredCount || ops.closingExpired}
                onClick={() =>
                  ask({
                    title: "关闭过期待支付订单",
                    description: `确定关闭 ${expiredCount} 笔过期待支付订单？关闭后用户需要重新下单。`,
                    confirmText: "确认关闭",
                    onConfirm: ops.closeExpiredOrders,
                  })
                }
              >
                {ops.closingExpired ? "处理中..." : "关闭过期待支付"}
              </button>
            </div>
          )}
        </>
      )}
      {sub === "manual" && orderList("manual", manual, "正在读取待确认订单...", "暂无待确认的人工支付订单。")}
      {sub === "refund" && orderList("refund", refund, "正在读取退款申请...", "暂无待审核的退款申请。")}
      {sub === "invoice" && orderList("invoice", invoice, "正在读取发票申请...", "暂无待处理的发票申请。")}
      {sub === "callback" &&
        (logs.error ? (
          <div className="error-panel" role="alert">
            回调日志读取失败：{formatErrorMessage(logs.error)}
          </div>
        ) : (
          <div className="subscription-order-list">
            {lists.callback.map((log) => {
              const orderNo = repairServerText(log.orderNo);
              return (
                <article key={log.id} className="subscription-order-card subscription-callback-card">
                  <div>
                    <strong>{repairServerText(log.channel) || "UNKNOWN"}</strong>
                    <span>{formatOrderTime(log.createTime)}</span>
                  </div>
                  <div>
                    <strong>{orderNo || "未提取订单号"}</strong>
                    <span>{repairServerText(log.platformTradeNo) || "无平台交易号"}</span>
                  </div>
                  <div>
                    <span>{callbackSummary(log)}</span>
                    <small>{rawBodyPreview(log.rawBody)}</small>
                  </div>
                  <span className={`order-status ${String(log.processStatus ?? "").toLowerCase()}`}>
                    {repairServerText(log.processStatus) || "-"}
                  </span>
                  <div className="subscription-order-extra">
                    <button type="button" className="ghost-button" onClick={() => ops.copyLog(log)}>
                      <Copy size={14} /> 复制
                    </button>
                    {orderNo && (
                      <button
                        type="button"
                        className="ghost-button"
                        disabled={lookup === log.id}
                        onClick={() => void ops.lookUp(log.id, orderNo)}
                      >
                        {lookup === log.id ? "读取中..." : "查看订单"}
                      </button>
                    )}
                    {log.processStatus === "UNSUPPORTED" && (
                      <button type="button" className="ghost-button" disabled={ops.markingLog} onClick={() => ops.markLog(log.id)}>
                        标记知悉
                      </button>
                    )}
                  </div>
                </article>
              );
            })}
            {logs.isLoading && <p className="subscription-muted">正在读取回调日志...</p>}
            {!logs.isLoading && !lists.callback.length && (
              <p className="subscription-muted">暂无支付回调日志。收到渠道回调后，这里会显示最近记录。</p>
            )}
          </div>
        ))}
    </section>
  );
}

/** The console's question before a decision; it lies above the order detail. */
export function ConfirmDialog({ ops, error }: { ops: OperationsConsoleModel; error: string }) {
  const { confirm, busy } = ops;
  if (!confirm) return null;
  return (
    <SubscriptionDialog
      className="subscription-manual-confirm-dialog"
      title={confirm.title}
      subtitle={confirm.description}
      onClose={ops.dismissConfirm}
      closeDisabled={busy}
      onBackdrop={ops.dismissConfirm}
    >
      <Messages error={error} />
      <div className="subscription-dialog-buttons">
        <button type="button" className="ghost-button" disabled={busy} onClick={ops.dismissConfirm}>
          取消
        </button>
        <button
          type="button"
          className={confirm.tone === "danger" ? "primary-button danger-button" : "primary-button"}
          disabled={busy}
          onClick={ops.runConfirm}
        >
          {busy ? "处理中..." : confirm.confirmText}
        </button>
      </div>
    </SubscriptionDialog>
  );
}
