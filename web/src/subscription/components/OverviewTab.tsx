import { CalendarDays, CircleCheck, Crown, Database, ShieldCheck, Users } from "lucide-react";
import type { SubscriptionPageModel } from "../useSubscriptionPage";
import { isRenewable } from "../checkoutRules";
import { currentPlanName, defaultPlanFeatures, formatEndTime, parsePlanFeatures, subscriptionStatusLabel } from "../subscriptionRules";

export function storageText(page: SubscriptionPageModel): string {
  return page.current.data?.storageLimitFormatted || page.currentPlan?.storageLimitFormatted || "-";
}

export function OverviewTab({ page }: { page: SubscriptionPageModel }) {
  const sub = page.current.data;
  const plan = page.currentPlan;
  const features = parsePlanFeatures(sub?.features || plan?.features);
  const shown = features.length ? features : defaultPlanFeatures;
  const usage = page.space.data;
  const name = currentPlanName(sub);
  return (
    <div className="subscription-overview">
      <section className="settings-card">
        <h2>
          <CalendarDays size={16} /> 当前订阅
        </h2>
        <p className="subscription-muted">
          {sub?.planName ? `${name} · ${subscriptionStatusLabel(sub.status)}` : "连接服务端后显示当前订阅状态。"}
        </p>
        <div className="subscription-status-grid">
          <div>
            <Crown size={15} />
            <span>套餐等级</span>
            <strong>{sub?.planLevel || page.level}</strong>
          </div>
          <div>
            <Database size={15} />
            <span>总容量</span>
            <strong>{storageText(page)}</strong>
          </div>
          <div>
            <Users size={15} />
            <span>空间 / 单空间成员</span>
            <strong>{`${sub?.maxSpaces ?? plan?.maxSpaces ?? "-"} / ${sub?.maxMembers ?? plan?.maxMembers ?? "-"}`}</strong>
          </div>
          <div>
            <Database size={15} />
            <span>当前空间使用</span>
            <strong>{usage ? `${usage.storageUsedFormatted ?? "-"} / ${usage.storageLimitFormatted ?? "-"}` : "-"}</strong>
          </div>
        </div>
      </section>
      <section className="settings-card">
        <h2>
          <ShieldCheck size={16} /> 有效期与续费
        </h2>
        <p className="subscription-muted">同套餐再次购买会从当前到期时间继续顺延，不会覆盖剩余天数。</p>
        <dl className="subscription-rows">
          <div>
            <dt>到期时间</dt>
            <dd>{formatEndTime(sub?.endTime)}</dd>
          </div>
          <div>
            <dt>自动续费</dt>
            <dd>{sub?.autoRenew ? "已开启" : "未开启"}</dd>
          </div>
          <div>
            <dt>订阅状态</dt>
            <dd>{sub?.permanent ? "永久有效" : subscriptionStatusLabel(sub?.status)}</dd>
          </div>
        </dl>
        <div className="subscription-actions">
          {isRenewable(plan) && (
            <button type="button" className="primary-button" onClick={page.renew}>
              续费当前套餐
            </button>
          )}
          <button type="button" className="ghost-button" onClick={() => page.setTab("plans")}>
            查看其他套餐
          </button>
        </div>
      </section>
      <section className="settings-card subscription-benefits-card">
        <h2>
          <CircleCheck size={16} /> 当前权益
        </h2>
        <p className="subscription-muted">展示当前套餐可用的功能能力，技术字段会自动转成易读说明。</p>
        <div className="subscription-chips">
          {shown.map((label) => (
            <span key={label} className="subscription-chip">
              <CircleCheck size={13} /> {label}
            </span>
          ))}
        </div>
      </section>
    </div>
  );
}
