import { CircleCheck, Copy, Trash2, UserPlus } from "lucide-react";
import type { SpaceMember } from "../../api";
import { CustomSelect } from "../../shared/components/CustomSelect";
import { formatShortDateTime } from "../activityRules";
import {
  canCancelInvitation,
  filterMembers,
  INVITABLE_ROLES,
  invitationStatusLabel,
  MEMBER_ROLE_FILTERS,
  memberAvatarLetter,
  memberName,
  memberSelectRole,
  roleDescription,
  roleSummary,
  spaceRoleLabel,
} from "../spaceRules";
import type { SpaceCollaborationModel } from "../useSpaceCollaboration";
import type { SpaceDetailModel } from "../useSpaceDetailPage";

function MemberCard({ member, page, team }: { member: SpaceMember; page: SpaceDetailModel; team: SpaceCollaborationModel }) {
  const name = memberName(member);
  const manage = page.owner && member.role !== "OWNER";
  return (
    <div className="space-member-card" data-user-id={member.userId}>
      <span className="space-member-avatar" aria-hidden>
        {memberAvatarLetter(member)}
      </span>
      <div className="space-member-text">
        <strong>{name}</strong>
        <span>{spaceRoleLabel(member.role)}</span>
      </div>
      {manage ? (
        <div className="space-member-controls">
          <CustomSelect
            className="space-member-role-select"
            value={memberSelectRole(member.role)}
            options={INVITABLE_ROLES.map((role) => ({ ...role }))}
            onChange={(role) => void team.changeRole(member, role)}
            ariaLabel={`调整 ${name} 的空间权限`}
            disabled={team.changingRole}
            choiceOnly
          />
          <button
            type="button"
            className="row-icon-button danger"
            title="移除成员"
            aria-label="移除成员"
            disabled={team.removing}
            onClick={() => team.ask({ type: "remove", member })}
          >
            <Trash2 size={15} aria-hidden />
          </button>
          <button
            type="button"
            className="ghost-button"
            disabled={team.transferring}
            onClick={() => team.ask({ type: "transfer", member })}
          >
            转让
          </button>
        </div>
      ) : (
        <span className="space-member-role" title={roleDescription(member.role)}>
          {spaceRoleLabel(member.role)}
        </span>
      )}
    </div>
  );
}

function MemberList({ page, team }: { page: SpaceDetailModel; team: SpaceCollaborationModel }) {
  const members = page.membersQuery.data ?? [];
  const summary = roleSummary(members);
  const passing = filterMembers(members, team.search, team.roleFilter);
  return (
    <>
      <div className="space-member-summary">
        <div title={roleDescription("OWNER")}>
          <strong>{summary.owners}</strong>
          <span>所有者</span>
        </div>
        <div title={roleDescription("EDITOR")}>
          <strong>{summary.editors}</strong>
          <span>可编辑</span>
        </div>
        <div title={roleDescription("VIEWER")}>
          <strong>{summary.viewers}</strong>
          <span>只读</span>
        </div>
        <div>
          <strong>{summary.total}</strong>
          <span>全部成员</span>
        </div>
      </div>
      <div className="space-member-filters">
        <label>
          搜索成员
          <input value={team.search} placeholder="昵称 / 角色" onChange={(event) => team.setSearch(event.target.value)} />
        </label>
        <label>
          角色
          <CustomSelect
            value={team.roleFilter}
            options={MEMBER_ROLE_FILTERS.map((filter) => ({ ...filter }))}
            onChange={team.setRoleFilter}
            ariaLabel="成员角色筛选"
          />
        </label>
        <button type="button" className="ghost-button" onClick={team.clearMemberFilters}>
          清空筛选
        </button>
      </div>
      {members.length === 0 ? (
        <div className="empty-panel">这个空间还没有成员信息。</div>
      ) : passing.length === 0 ? (
        <div className="empty-panel">没有符合筛选条件的成员。</div>
      ) : (
        <div className="space-member-grid">
          {passing.map((member) => (
            <MemberCard key={member.userId} member={member} page={page} team={team} />
          ))}
        </div>
      )}
    </>
  );
}

function InvitationList({ page, team }: { page: SpaceDetailModel; team: SpaceCollaborationModel }) {
  if (!page.owner) return <div className="empty-panel">只有空间所有者可以管理邀请码。</div>;
  const query = page.invitationsQuery;
  const invitations = query.data ?? [];
  return (
    <>
      <div className="space-invitation-card">
        <div>
          <strong>邀请成员</strong>
          <p>通过弹窗生成邀请码，并查看角色、有效期和复制状态。</p>
        </div>
        <button type="button" className="primary-button" onClick={team.invite.show}>
          <UserPlus size={15} aria-hidden />
          生成邀请码
        </button>
      </div>
      <section className="space-invitation-section">
        <div className="space-section-head">
          <div>
            <h2>邀请码</h2>
            <p>可复制给新成员；不用的邀请码建议及时撤销。</p>
          </div>
          {query.isFetching && <span className="space-invitation-refreshing">刷新中...</span>}
        </div>
        {query.isPending ? (
          <div className="empty-panel">加载邀请码中...</div>
        ) : query.isError ? (
          <div className="empty-panel">邀请码暂时无法加载。</div>
        ) : invitations.length === 0 ? (
          <div className="empty-panel">还没有生成邀请码。</div>
        ) : (
          <div className="space-invitation-list">
            {invitations.map((invitation) => {
              const copied = team.copiedCode === invitation.code;
              return (
                <div key={invitation.invitationId} className="space-invitation-row" data-invitation-id={invitation.invitationId}>
                  <div className="space-invitation-text">
                    <strong className="space-invitation-code">{invitation.code}</strong>
                    <span>
                      {spaceRoleLabel(invitation.role)} · {invitation.usedCount ?? 0}/{invitation.maxUses ?? 0} 次 · 到期{" "}
                      {formatShortDateTime(invitation.expiresAt)}
                    </span>
                  </div>
                  <span className="space-invitation-status">{invitationStatusLabel(invitation.status)}</span>
                  <button
                    type="button"
                    className="row-icon-button"
                    title={copied ? "已复制" : "复制邀请码"}
                    aria-label={copied ? "已复制" : "复制邀请码"}
                    onClick={() => void team.copyInvitationCode(invitation.code)}
                  >
                    {copied ? <CircleCheck size={15} aria-hidden /> : <Copy size={15} aria-hidden />}
                  </button>
                  {canCancelInvitation(invitation) ? (
                    <button
                      type="button"
                      className="row-icon-button danger"
                      title="撤销邀请码"
                      aria-label="撤销邀请码"
                      disabled={team.cancelling}
                      onClick={() => team.ask({ type: "cancelInvitation", invitation })}
                    >
                      <Trash2 size={15} aria-hidden />
                    </button>
                  ) : (
                    <span />
                  )}
                </div>
              );
            })}
          </div>
        )}
      </section>
    </>
  );
}

export function SpaceMembersTab({ page, team }: { page: SpaceDetailModel; team: SpaceCollaborationModel }) {
  const members = page.membersQuery;
  if (members.isPending) return <div className="empty-panel">加载成员中...</div>;
  if (members.isError) return <div className="empty-panel">成员信息暂时无法加载，请确认服务端已更新并重启。</div>;
  return (
    <div className="space-member-panel">
      <div className="space-member-tabs" role="tablist" aria-label="成员管理">
        {(
          [
            ["members", "成员"],
            ["invitations", "邀请码"],
          ] as const
        ).map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={page.memberTab === id}
            className={page.memberTab === id ? "active" : ""}
            onClick={() => page.setMemberTab(id)}
          >
            {label}
          </button>
        ))}
      </div>
      {page.memberTab === "members" ? <MemberList page={page} team={team} /> : <InvitationList page={page} team={team} />}
    </div>
  );
}
