import { CircleCheck, Trash2, Users } from "lucide-react";
import type { Space } from "../../api";
import { CustomSelect } from "../../shared/components/CustomSelect";
import { formatShortDateTime } from "../activityRules";
import { formatGigabytes, resizePresets } from "../capacityRules";
import {
  CONFIRMATION_TITLES,
  confirmationText,
  INVITABLE_ROLES,
  memberAvatarLetter,
  memberName,
  spaceRoleLabel,
  usagePercentText,
  type SpaceConfirmation,
} from "../spaceRules";
import type { SpaceCollaborationModel } from "../useSpaceCollaboration";
import { CapacityPresets, CapacitySummary } from "./CapacityPresets";
import { Dialog } from "./Dialog";

export function InvitationDialog({ team }: { team: SpaceCollaborationModel }) {
  const { invite } = team;
  const last = invite.last;
  const copied = last !== null && team.copiedCode === last.code;
  return (
    <Dialog
      spaceBound
      className="edit-song-dialog space-invite-dialog"
      title="生成邀请码"
      text="选择新成员加入后的角色。生成后会自动复制，也可以再次手动复制。"
      onClose={invite.close}
    >
      <label className="dialog-field">
        成员角色
        <CustomSelect
          value={invite.role}
          options={INVITABLE_ROLES.map((role) => ({ ...role }))}
          onChange={invite.setRole}
          ariaLabel="邀请码成员角色"
          disabled={invite.generating}
        />
      </label>
      {last && (
        <div className="space-invite-result">
          <div>
            <span>邀请码</span>
            <strong className="space-invitation-code">{last.code}</strong>
          </div>
          <div>
            <span>角色</span>
            <strong>{spaceRoleLabel(last.role)}</strong>
          </div>
          <div>
            <span>有效期</span>
            <strong>{formatShortDateTime(last.expiresAt)}</strong>
          </div>
          <div>
            <span>使用次数</span>
            <strong>
              {last.usedCount ?? 0}/{last.maxUses ?? 0}
            </strong>
          </div>
        </div>
      )}
      <div className="dialog-actions space-dialog-actions">
        {last && (
          <button type="button" className="ghost-button" onClick={() => void team.copyInvitationCode(last.code)}>
            {copied && <CircleCheck size={15} aria-hidden />}
            {copied ? "已复制" : "复制邀请码"}
          </button>
        )}
        <button type="button" className="primary-button" disabled={invite.generating} onClick={() => void invite.generate()}>
          {invite.generating ? "生成中..." : last ? "重新生成" : "生成"}
        </button>
        <button type="button" className="ghost-button" onClick={invite.close}>
          关闭
        </button>
      </div>
    </Dialog>
  );
}

export function CapacityDialog({ space, team }: { space: Space; team: SpaceCollaborationModel }) {
  const { capacity } = team;
  const bounds = capacity.bounds;
  return (
    <Dialog
      spaceBound
      className="edit-song-dialog space-quota-dialog"
      title="调整空间容量"
      text={`当前已用 ${space.storageUsedFormatted ?? ""}，新容量不能小于已用容量，也不能超过当前账号可分配额度。`}
      onClose={capacity.close}
      onSubmit={() => void capacity.save()}
    >
      <label className="dialog-field">
        空间容量（GB）
        <input value={capacity.text} inputMode="decimal" placeholder="例如：5" onChange={(event) => capacity.setText(event.target.value)} />
      </label>
      <div className="space-quota-pills">
        <span>当前容量：{space.storageLimitFormatted ?? ""}</span>
        <span>当前使用率：{usagePercentText(space.usagePercent)}</span>
      </div>
      {bounds && (
        <CapacitySummary
          boxes={[
            ["账号总容量", formatGigabytes(bounds.planStorageLimit)],
            ["其他空间已分配", formatGigabytes(bounds.otherAllocatedLimit)],
            ["当前空间已用", formatGigabytes(bounds.currentSpaceUsed)],
            ["当前最大可调", formatGigabytes(bounds.maxCurrentSpaceLimit)],
          ]}
        />
      )}
      <CapacityPresets presets={resizePresets(space, bounds)} onPick={capacity.setText} />
      <div className="dialog-actions space-dialog-actions">
        <button type="button" className="ghost-button" onClick={capacity.close}>
          取消
        </button>
        <button type="submit" className="primary-button" disabled={capacity.saving}>
          {capacity.saving ? "保存中" : "保存"}
        </button>
      </div>
    </Dialog>
  );
}

function ConfirmationSummary({ confirmation, space }: { confirmation: SpaceConfirmation; space: Space }) {
  switch (confirmation.type) {
    case "remove":
    case "transfer":
      return (
        <div className="space-danger-summary">
          <span className="space-danger-icon">{memberAvatarLetter(confirmation.member)}</span>
          <div>
            <strong>{memberName(confirmation.member)}</strong>
            <span>{spaceRoleLabel(confirmation.member.role)}</span>
          </div>
        </div>
      );
    case "leave":
      return (
        <div className="space-danger-summary">
          <span className="space-danger-icon">
            <Users size={18} aria-hidden />
          </span>
          <div>
            <strong>{space.name}</strong>
            <span>{spaceRoleLabel(space.role)} · 退出后需要新邀请码才能重新加入</span>
          </div>
        </div>
      );
    case "cancelInvitation": {
      const invitation = confirmation.invitation;
      return (
        <div className="space-danger-summary">
          <span className="space-danger-icon">
            <Trash2 size={18} aria-hidden />
          </span>
          <div>
            <strong>{invitation.code}</strong>
            <span>
              {spaceRoleLabel(invitation.role)} · {invitation.usedCount ?? 0}/{invitation.maxUses ?? 0} 次 · 到期{" "}
              {formatShortDateTime(invitation.expiresAt)}
            </span>
          </div>
        </div>
      );
    }
  }
}

export function ConfirmationDialog({ space, team }: { space: Space; team: SpaceCollaborationModel }) {
  const confirmation = team.confirmation;
  if (!confirmation) return null;
  const { title, action } = CONFIRMATION_TITLES[confirmation.type];
  return (
    <Dialog
      spaceBound
      className="edit-song-dialog space-danger-dialog"
      title={title}
      text={confirmationText(confirmation, space.name)}
      onClose={team.dropConfirmation}
    >
      <ConfirmationSummary confirmation={confirmation} space={space} />
      <div className="dialog-actions space-dialog-actions">
        <button type="button" className="ghost-button" onClick={team.dropConfirmation}>
          取消
        </button>
        <button type="button" className="primary-button danger" disabled={team.dangerBusy} onClick={() => void team.confirm()}>
          {action}
        </button>
      </div>
    </Dialog>
  );
}
