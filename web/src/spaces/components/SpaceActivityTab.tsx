import { Bell } from "lucide-react";
import { CustomSelect } from "../../shared/components/CustomSelect";
import { ACTIVITY_TYPES, activityActionLabel, activityDescription, formatShortDateTime, isOpenableActivity } from "../activityRules";
import type { SpaceDetailModel } from "../useSpaceDetailPage";

export function SpaceActivityTab({ page }: { page: SpaceDetailModel }) {
  const { filters } = page;
  const { shown, hasMore } = page.activities;
  const fetching = page.activitiesQuery.isFetching;
  return (
    <div className="space-activity">
      <div className="space-activity-filters">
        <label>
          开始日期
          <input type="date" value={filters.startDate} onChange={(event) => page.changeFilters({ startDate: event.target.value })} />
        </label>
        <label>
          结束日期
          <input type="date" value={filters.endDate} onChange={(event) => page.changeFilters({ endDate: event.target.value })} />
        </label>
        <label>
          类型
          <CustomSelect
            value={filters.type}
            options={ACTIVITY_TYPES.map((type) => ({ ...type }))}
            onChange={(type) => page.changeFilters({ type })}
            ariaLabel="空间动态类型"
          />
        </label>
        <button type="button" className="ghost-button" onClick={page.clearFilters}>
          清空筛选
        </button>
      </div>

      {shown.length === 0 ? (
        <div className="space-activity-empty">
          <Bell size={22} aria-hidden />
          <strong>暂无空间动态</strong>
          <span>成员上传歌曲、加入空间、空间资料变更等协作记录会出现在这里。</span>
        </div>
      ) : (
        <ol className="space-activity-list">
          {shown.map((entry) => {
            const openable = isOpenableActivity(entry);
            const time = formatShortDateTime(entry.createTime);
            const body = (
              <>
                <span className="space-activity-dot" aria-hidden />
                <span className="space-activity-text">
                  <strong>{entry.title}</strong>
                  <span>{activityDescription(entry)}</span>
                </span>
                <span className="space-activity-time">
                  {page.openingId === entry.id ? "打开中..." : openable ? `${activityActionLabel(entry)} · ${time}` : time}
                </span>
              </>
            );
            return (
              <li key={entry.id} data-activity-id={entry.id}>
                {openable ? (
                  <button
                    type="button"
                    className="space-activity-item"
                    disabled={page.openingId !== null}
                    onClick={() => void page.openActivityTarget(entry)}
                  >
                    {body}
                  </button>
                ) : (
                  <div className="space-activity-item">{body}</div>
                )}
              </li>
            );
          })}
        </ol>
      )}

      {hasMore ? (
        <button type="button" className="ghost-button space-activity-more" disabled={fetching} onClick={page.loadMoreActivities}>
          {fetching ? "加载中..." : "加载更多动态"}
        </button>
      ) : (
        shown.length > 0 && <p className="space-activity-end">已经看到当前筛选下的全部动态</p>
      )}
    </div>
  );
}
