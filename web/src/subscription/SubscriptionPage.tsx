import type { ReactNode } from "react";
import { Crown, ReceiptText, RefreshCw, ShieldCheck, Sparkles, TriangleAlert } from "lucide-react";
import { formatErrorMessage } from "../api";
import { useSubscriptionPage, type SubscriptionPageModel, type SubscriptionTab } from "./useSubscriptionPage";
import { OverviewTab, storageText } from "./components/OverviewTab";
import { PlansTab } from "./components/PlansTab";
import { CheckoutDialog } from "./components/CheckoutDialog";
import { BillingTab } from "./components/BillingTab";
import { OrderDetailDialog, PolicyDialog } from "./components/OrderDetailDialog";
import { ManualConfirmDialog } from "./components/ManualConfirmDialog";
import { ConfirmDialog, OperationsTab } from "./components/OperationsTab";
import { subscriptionAlert } from "./checkoutRules";
import "./subscription.css";
import "./subscription-orders.css";

const TABS: Array<{ id: SubscriptionTab; label: string; icon: ReactNode }> = [
  { id: "overview", label: " 概览", icon: <Crown size={15} /> },
  { id: "plans", label: " 套餐", icon: <Sparkles size={15} /> },
  { id: "billing", label: " 订单与支付", icon: <ReceiptText size={15} /> },
  { id: "operations", label: " 运营处理", icon: <ShieldCheck size={15} /> },
];

function Alert({ page }: { page: SubscriptionPageModel }) {
  const usage = page.space.data;
  const alert = subscriptionAlert(usage, page.current.data, page.daysLeft);
  if (!alert) return null;
  const [title, text, button, action] =
    alert === "over-quota"
      ? [
          "当前空间容量已超额",
          `已用 ${usage?.storageUsedFormatted || "-"} / ${usage?.storageLimitFormatted || "-"}。已有数据会保留，但在清理或续费扩容前不能继续上传。`,
          "去升级套餐",
          () => page.setTab("plans"),
        ]
      : alert === "expired"
        ? ["订阅已到期", "系统会保留已有数据；如果降级后容量不足，上传会被拦截。", "立即续费", page.renew]
        : [`订阅将在 ${page.daysLeft} 天后到期`, "可以提前续费，续费会从当前到期时间继续顺延。", "立即续费", page.renew];
  return (
    <div className={`subscription-alert${alert !== "expiring" ? " critical" : ""}`}>
      <TriangleAlert size={18} />
      <div>
        <strong>{title}</strong>
        <p>{text}</p>
      </div>
      <button type="button" className="ghost-button" onClick={action}>
        {button}
      </button>
    </div>
  );
}

export function SubscriptionPage() {
  const page = useSubscriptionPage();
  const failure = page.plans.error ?? page.current.error;
  const sub = page.current.data;
  const policyOpen = page.policy.open;
  const dialogOpen = Boolean(page.checkout.plan || page.detail.order || page.manual.order || page.operations.confirm || policyOpen);
  const tabs = TABS.filter((tab) => tab.id !== "operations" || page.isAdmin);
  return (
    <div className="subscription-page">
      <header className="page-header">
        <div>
          <h1>订阅中心</h1>
          <p>查看当前套餐、权益和升级入口。空间容量与空间管理已移动到“空间”页面。</p>
        </div>
        <div className="header-stats">
          <button type="button" className="ghost-button" disabled={page.refreshing} onClick={page.refresh}>
            <RefreshCw size={14} /> {page.refreshing ? "刷新中" : "刷新"}
          </button>
          <div>
            <strong>{page.level}</strong>
            <span>当前套餐</span>
          </div>
          <div>
            <strong>{storageText(page)}</strong>
            <span>套餐容量</span>
          </div>
          <div>
            <strong>{sub?.maxSpaces ?? page.currentPlan?.maxSpaces ?? "-"}</strong>
            <span>可建空间</span>
          </div>
        </div>
      </header>
      {failure && (
        <div className="error-panel" role="alert">
          {formatErrorMessage(failure)}
        </div>
      )}
      <Alert page={page} />
      <div className="subscription-tabs" role="tablist" aria-label="订阅中心">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={page.tab === tab.id}
            className={page.tab === tab.id ? "active" : ""}
            onClick={() => page.setTab(tab.id)}
          >
            {tab.icon}
            {tab.label}
          </button>
        ))}
      </div>
      {!dialogOpen && (page.texts.success || page.texts.error) && (
        <p className={`subscription-message${page.texts.error ? " error" : ""}`} role="status">
          {page.texts.error || page.texts.success}
        </p>
      )}
      {page.tab === "overview" && <OverviewTab page={page} />}
      {page.tab === "plans" && <PlansTab page={page} />}
      {page.tab === "billing" && <BillingTab page={page} />}
      {page.tab === "operations" && page.isAdmin && <OperationsTab page={page} />}
      <CheckoutDialog page={page} />
      <OrderDetailDialog page={page} />
      {page.isAdmin && <ConfirmDialog ops={page.operations} error={page.texts.error} />}
      <ManualConfirmDialog page={page} />
      {policyOpen && <PolicyDialog onClose={() => page.policy.setOpen(false)} />}
    </div>
  );
}
