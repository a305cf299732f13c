import { Bell, HardDrive, Users } from "lucide-react";
import { formatErrorMessage } from "../api";
import type { PageChange } from "../shared/navigation";
import { SpaceActivityTab } from "./components/SpaceActivityTab";
import { SpaceDetailHero } from "./components/SpaceDetailHero";
import { CapacityDialog, ConfirmationDialog, InvitationDialog } from "./components/SpaceDialogs";
import { SpaceMembersTab } from "./components/SpaceMembersTab";
import { SpaceOverviewTab } from "./components/SpaceOverviewTab";
import { SpaceProfileDialog } from "./components/SpaceProfileDialog";
import { useSpaceCollaboration } from "./useSpaceCollaboration";
import { useSpaceDetailPage, type SpaceDetailTab } from "./useSpaceDetailPage";
import "./spaces.css";
import "./space-detail.css";
import "./space-members.css";

const TABS: [SpaceDetailTab, string, typeof HardDrive][] = [
  ["overview", "概览", HardDrive],
  ["members", "成员", Users],
  ["activity", "动态", Bell],
];

export function SpaceDetailPage({ onPageChange }: { onPageChange: PageChange }) {
  const page = useSpaceDetailPage(onPageChange);
  const team = useSpaceCollaboration(page);
  const { space } = page;

  if (!space) {
    if (!page.listAnswered)
      return (
        <section className="space-detail-page">
          <div className="empty-panel">加载空间详情中...</div>
        </section>
      );
    return (
      <section className="space-detail-page">
        <div className="empty-panel space-detail-missing">
          <span>没有找到空间详情，请从空间列表重新进入。</span>
          <button type="button" className="ghost-button" onClick={() => onPageChange("spaces")}>
            返回空间列表
          </button>
        </div>
      </section>
    );
  }

  const queryError =
    page.tab === "members" && page.membersQuery.error
      ? formatErrorMessage(page.membersQuery.error)
      : page.tab === "activity" && page.activitiesQuery.error
        ? formatErrorMessage(page.activitiesQuery.error)
        : "";
  const errorText = page.pageError || queryError;

  return (
    <section className="space-detail-page" data-space-id={space.spaceId}>
      {errorText && (
        <div className="error-panel" role="alert">
          {errorText}
        </div>
      )}
      {page.success && (
        <div className="success-panel" role="status">
          {page.success}
        </div>
      )}

      <SpaceDetailHero
        space={space}
        isCurrent={page.isCurrent}
        owner={page.owner}
        cacheBust={page.profile.cacheBust}
        refreshing={page.refreshing}
        switching={page.switching}
        settingDefault={page.settingDefault}
        leaving={team.leaving}
        onEdit={page.profile.show}
        onRefresh={() => void page.refresh()}
        onBack={page.backToList}
        onSwitch={() => void page.switchToShown()}
        onSetDefault={() => void page.setDefault()}
        onLeave={() => team.ask({ type: "leave" })}
      />

      <div className="space-detail-tabs" role="tablist" aria-label="空间详情">
        {TABS.map(([id, label, Icon]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={page.tab === id}
            className={page.tab === id ? "active" : ""}
            onClick={() => page.setTab(id)}
          >
            <Icon size={15} aria-hidden />
            {label}
          </button>
        ))}
      </div>

      {page.tab === "overview" && <SpaceOverviewTab page={page} onResize={team.capacity.show} />}
      {page.tab === "members" && <SpaceMembersTab page={page} team={team} />}
      {page.tab === "activity" && <SpaceActivityTab page={page} />}

      {page.profile.open && <SpaceProfileDialog space={space} profile={page.profile} />}
      {team.invite.open && <InvitationDialog team={team} />}
      {team.capacity.open && page.owner && <CapacityDialog space={space} team={team} />}
      <ConfirmationDialog space={space} team={team} />
    </section>
  );
}
