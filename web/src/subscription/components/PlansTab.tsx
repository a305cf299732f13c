import { Database, Users } from "lucide-react";
import { formatErrorMessage } from "../../api";
import type { SubscriptionPageModel } from "../useSubscriptionPage";
import {
  defaultPlanFeatures,
  formatPlanDuration,
  formatPlanPrice,
  isDeferredDowngrade,
  parsePlanFeatures,
  planActionLabel,
  planBadge,
  planDisplayName,
  planRank,
} from "../subscriptionRules";

export function PlansTab({ page }: { page: SubscriptionPageModel }) {
  const { plans, planList, level } = page;
  if (plans.isLoading) return <p className="subscription-muted">正在读取套餐数据...</p>;
  if (plans.error) return <p className="subscription-muted">套餐数据读取失败：{formatErrorMessage(plans.error)}</p>;
  if (!planList.length) return <p className="subscription-muted">暂未读取到套餐数据。服务端恢复后这里会展示 FREE、VIP、FAMILY 等套餐。</p>;
  return (
    <div className="plan-showcase">
      {planList.map((plan) => {
        const current = plan.level === level;
        const renewal = current && Number(plan.price) > 0 && (plan.durationDays ?? 0) > 0;
        const deferred = isDeferredDowngrade(plan, level);
        const upgrade = planRank(plan.level) > planRank(level);
        const badge = planBadge(plan, current);
        const features = parsePlanFeatures(plan.features).slice(0, 5);
        const note = current
          ? "再次购买会顺延当前有效期。"
          : deferred
            ? "免费版会在订阅到期后自动回落；如果需要提前降级，建议走人工确认，避免容量和成员权益突然变化。"
            : upgrade
              ? "支付成功后立即生效，并同步当前空间容量。"
              : "适合轻量使用或降低套餐成本。";
        return (
          <article
            key={plan.id}
            className={`subscription-plan${current ? " active" : upgrade ? " upgrade" : ""}`}
            data-plan-level={plan.level}
          >
            <header>
              <div>
                <span className="subscription-level">{plan.level}</span>
                <h3>{planDisplayName(plan)}</h3>
              </div>
              {badge && <span className="subscription-badge">{badge}</span>}
            </header>
            <div className="subscription-price">
              <strong>{formatPlanPrice(plan)}</strong>
              <span>{formatPlanDuration(plan.durationDays)}</span>
            </div>
            <div className="subscription-capabilities">
              <span>
                <Database size={14} /> {plan.storageLimitFormatted || "-"}
              </span>
              <span>
                <Users size={14} /> {`${plan.maxSpaces ?? "-"} 空间 / 单空间 ${plan.maxMembers ?? "-"} 人`}
              </span>
            </div>
            <ul className="subscription-features">
              {(features.length ? features : defaultPlanFeatures).map((label) => (
                <li key={label}>{label}</li>
              ))}
            </ul>
            <p className="subscription-muted">{note}</p>
            <button
              type="button"
              className="primary-button"
              disabled={(current && !renewal) || deferred}
              onClick={() => page.checkout.open(plan)}
            >
              {planActionLabel(plan, current, renewal, level)}
            </button>
          </article>
        );
      })}
    </div>
  );
}
