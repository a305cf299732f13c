// Rules of the spaces list and of a space's members and invitations.
import type { InvitationStatus, Space, SpaceInvitation, SpaceMember, SpaceRole, SpaceStats } from "../api/records";
import { roleLabel } from "../shared/format";

/** Refusal of an action on the detail page before its space has loaded. */
export const NO_SPACE_TEXT = "当前空间信息还没加载完成。";

/** Role labels of the spaces pages: the shared labels plus ADMIN and MEMBER. */
export function spaceRoleLabel(role?: SpaceRole | null): string {
  if (role === "ADMIN") return "管理员";
  if (role === "MEMBER") return "成员";
  return roleLabel(role);
}

const ROLE_DESCRIPTIONS: Record<string, string> = {
  OWNER: "所有者：可以编辑空间资料、管理成员和邀请码、调整容量，并拥有空间内音乐库的全部管理权限。",
  EDITOR: "可编辑：可以上传、整理和修改空间内音乐内容，但不能管理成员、邀请码或空间容量。",
  VIEWER: "只读：可以浏览、播放、收藏和维护自己的歌单，但不能上传或修改空间音乐库。",
};

export function roleDescription(role?: SpaceRole | null): string {
  return (role && ROLE_DESCRIPTIONS[role]) || "成员：可以访问当前空间内允许查看的内容。";
}

const INVITATION_STATUS_LABELS: Record<string, string> = {
  ACTIVE: "有效",
  USED: "已使用",
  CANCELLED: "已撤销",
  EXPIRED: "已过期",
};

export function invitationStatusLabel(status?: InvitationStatus | null): string {
  if (!status) return "-";
  return INVITATION_STATUS_LABELS[status] ?? status;
}

export function canCancelInvitation(invitation: SpaceInvitation): boolean {
  return invitation.status === "ACTIVE";
}

/** Roles offered when inviting and when changing a member's role; ownership moves only by transfer. */
export const INVITABLE_ROLES = [
  { value: "EDITOR", label: "可编辑" },
  { value: "VIEWER", label: "只读" },
] as const;

export const MEMBER_ROLE_FILTERS = [
  { value: "ALL", label: "全部角色" },
  { value: "OWNER", label: "所有者" },
  { value: "EDITOR", label: "可编辑" },
  { value: "VIEWER", label: "只读" },
] as const;

export function isDefaultSpace(space: Pick<Space, "isDefault">): boolean {
  return Boolean(space.isDefault);
}

export function isOwner(space: Pick<Space, "role"> | null | undefined): boolean {
  return space?.role === "OWNER";
}

/** Blanks and hyphens go, letters go to upper case: " ab-cd 12 " becomes "ABCD12". */
export function normalizeInvitationCode(text: string): string {
  return text.replace(/[\s-]+/g, "").toUpperCase();
}

export function joinSuccessText(joined: Pick<Space, "spaceId" | "name">, idsBeforeJoin: readonly number[]): string {
  return idsBeforeJoin.includes(joined.spaceId)
    ? `你已在「${joined.name}」，已切换到该空间。`
    : `已加入空间：${joined.name}，并已切换到该空间。`;
}

/** The letter of a space without a cover picture. */
export function coverLetter(name?: string | null): string {
  const first = [...(name ?? "").trim()][0];
  return first ?? "空";
}

/** Usage bar width in percent: absent counts as 0, more than full fills the bar. */
export function usageBarPercent(usagePercent?: number | null): number {
  const value = Number(usagePercent);
  if (!Number.isFinite(value) || value <= 0) return 0;
  return Math.min(100, value);
}

export function usagePercentText(usagePercent?: number | null): string {
  const value = Number(usagePercent);
  return `${Number.isFinite(value) ? Math.round(value) : 0}%`;
}

export function memberName(member: SpaceMember): string {
  return member.nickname || member.phone || "";
}

export function memberAvatarLetter(member: SpaceMember): string {
  const first = [...(member.nickname || member.phone || "-")][0] ?? "-";
  return first.toUpperCase();
}

/** A member passes when the role matches and the name or the role label contains the search; phones are not searched. */
export function filterMembers(members: readonly SpaceMember[], search: string, roleFilter: string): SpaceMember[] {
  const needle = search.trim().toLowerCase();
  return members.filter((member) => {
    if (roleFilter !== "ALL" && member.role !== roleFilter) return false;
    if (needle === "") return true;
    return (member.nickname ?? "").toLowerCase().includes(needle) || spaceRoleLabel(member.role).toLowerCase().includes(needle);
  });
}

export interface RoleSummary {
  owners: number;
  editors: number;
  viewers: number;
  total: number;
}

export function roleSummary(members: readonly SpaceMember[]): RoleSummary {
  const count = (role: string) => members.filter((member) => member.role === role).length;
  return { owners: count("OWNER"), editors: count("EDITOR"), viewers: count("VIEWER"), total: members.length };
}

/** The value a member's role selector stands on: VIEWER for a viewer, EDITOR for anyone else. */
export function memberSelectRole(role?: SpaceRole | null): "EDITOR" | "VIEWER" {
  return role === "VIEWER" ? "VIEWER" : "EDITOR";
}

/**
 * The role to send for a choice in a member's selector: any offered role, the one on show
 * included. The members shown may be older than the service's, so a pick of the shown role is
 * the owner's word too and is sent.
 */
export function roleChangeFor(chosen: string): SpaceRole | null {
  return INVITABLE_ROLES.some((role) => role.value === chosen) ? chosen : null;
}

export type SpaceConfirmation =
  | { type: "remove"; member: SpaceMember }
  | { type: "transfer"; member: SpaceMember }
  | { type: "leave" }
  | { type: "cancelInvitation"; invitation: SpaceInvitation };

export const CONFIRMATION_TITLES: Record<SpaceConfirmation["type"], { title: string; action: string }> = {
  remove: { title: "移除成员", action: "确认移除" },
  transfer: { title: "转让所有权", action: "确认转让" },
  leave: { title: "退出空间", action: "确认退出" },
  cancelInvitation: { title: "撤销邀请码", action: "确认撤销" },
};

export function confirmationText(confirmation: SpaceConfirmation, spaceName: string): string {
  switch (confirmation.type) {
    case "remove":
      return `确定要将「${memberName(confirmation.member)}」移出「${spaceName}」吗？移出后该成员将不能继续访问这个空间。`;
    case "transfer":
      return `确定把「${spaceName}」转让给「${memberName(confirmation.member)}」吗？转让后你会变成可编辑成员。`;
    case "leave":
      return `确定要退出「${spaceName}」吗？退出后你将无法继续访问这个空间，需要新的邀请码才能重新加入。`;
    case "cancelInvitation":
      return `确定撤销邀请码「${confirmation.invitation.code}」吗？撤销后还没使用的人将无法再通过它加入空间。`;
  }
}

/**
 * Where the user goes after leaving a space: the default space, else any other space, in
 * list order. The space just left is never chosen, even when a stale list still holds it;
 * null when nothing else is left.
 */
export function spaceAfterLeaving(spaces: readonly Space[], leftId: number): Space | null {
  const others = spaces.filter((space) => space.spaceId !== leftId);
  return others.find(isDefaultSpace) ?? others[0] ?? null;
}

/**
 * The space a detail page shows: the held one when it is listed, else the current one.
 * `clearHeld` tells that a loaded, non-empty list holds neither, so the held id is stale.
 */
export function shownSpaceOf(
  spaces: readonly Space[],
  heldId: number | null,
  currentId: number,
  listLoaded: boolean,
): { space: Space | null; clearHeld: boolean } {
  const held = heldId === null ? undefined : spaces.find((space) => space.spaceId === heldId);
  const space = held ?? spaces.find((space) => space.spaceId === currentId) ?? null;
  return { space, clearHeld: heldId !== null && listLoaded && spaces.length > 0 && space === null };
}

// ---- Figures ----

/** The spaces list's header: the current space's usage and song count, "-" until they are known. */
export function spacesHeaderFigures(stats: SpaceStats | undefined, statsLoading: boolean): { usage: string; songCount: string } {
  return {
    usage: stats && typeof stats.usagePercent === "number" ? `${Math.round(stats.usagePercent)}%` : "-",
    songCount: statsLoading || stats?.songCount === undefined || stats?.songCount === null ? "-" : String(stats.songCount),
  };
}

export interface OverviewFigureInput {
  /** The statistics, only of the current space (the service answers no other). */
  stats: SpaceStats | undefined;
  statsLoading: boolean;
  space: Pick<Space, "songCount" | "storageUsedFormatted" | "storageLimitFormatted">;
  members: { pending: boolean; failed: boolean; count: number | undefined };
}

/**
 * The overview's figures. A space that is not the current one has no statistics: its song count
 * and storage come from its list entry, and the catalogue counts show "-".
 */
export function overviewFigures({ stats, statsLoading, space, members }: OverviewFigureInput) {
  const pair = (a?: number, b?: number) => (stats ? `${a ?? "-"} / ${b ?? "-"}` : "-");
  const used = stats?.storageUsedFormatted ?? space.storageUsedFormatted ?? "";
  const limit = stats?.storageLimitFormatted ?? space.storageLimitFormatted ?? "";
  return {
    songs: statsLoading ? "加载中" : `${stats?.songCount ?? space.songCount ?? 0} 首`,
    singersAndAlbums: pair(stats?.singerCount, stats?.albumCount),
    playlistsAndFavorites: pair(stats?.playlistCount, stats?.favoriteCount),
    storage: `${used} / ${limit}`,
    members: members.pending ? "加载中" : members.failed ? "-" : `${members.count ?? 0} 人`,
  };
}
