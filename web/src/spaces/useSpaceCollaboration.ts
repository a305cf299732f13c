// Members, invitations, the capacity dialog, leaving and the one confirmation of the
// space detail page. Uses the page's shown space, its error text and its success text.
import { useEffect, useRef, useState } from "react";
import { formatErrorMessage, type SpaceInvitation, type SpaceMember, type SpaceRole } from "../api";
import { useSpaceStore } from "../auth";
import { checkResize, planStorageOf, resizeFieldText, spaceResizeCapacity } from "./capacityRules";
import { isOwner, NO_SPACE_TEXT, roleChangeFor, spaceAfterLeaving, type SpaceConfirmation } from "./spaceRules";
import {
  readSpaceList,
  refreshSpaces,
  useCancelInvitation,
  useCreateInvitation,
  useLeaveSpace,
  useRemoveMember,
  useResizeSpace,
  useTransferOwnership,
  useUpdateMemberRole,
} from "./spaceQueries";
import type { SpaceDetailModel } from "./useSpaceDetailPage";

export const COPY_MARK_MS = 2000;

export function useSpaceCollaboration(page: SpaceDetailModel) {
  const { space, queryClient, setPageError, setSuccess, clearTexts } = page;
  const spaceId = space?.spaceId ?? 0;
  const switchSpace = useSpaceStore((state) => state.switchSpace);
  const clearCurrentSpace = useSpaceStore((state) => state.clearCurrentSpace);

  const [search, setSearch] = useState("");
  const [roleFilter, setRoleFilter] = useState("ALL");
  const [inviteOpen, setInviteOpen] = useState(false);
  const [inviteRole, setInviteRole] = useState<SpaceRole>("EDITOR");
  const [lastInvitation, setLastInvitation] = useState<SpaceInvitation | null>(null);
  const [copiedCode, setCopiedCode] = useState("");
  const [confirmation, setConfirmation] = useState<SpaceConfirmation | null>(null);
  const [capacityOpen, setCapacityOpen] = useState(false);
  const [capacityText, setCapacityText] = useState("");

  const roleMutation = useUpdateMemberRole(spaceId);
  const removeMutation = useRemoveMember(spaceId);
  const transferMutation = useTransferOwnership(spaceId);
  const leaveMutation = useLeaveSpace(spaceId);
  const createInvitation = useCreateInvitation(spaceId);
  const cancelInvitation = useCancelInvitation(spaceId);
  const resizeMutation = useResizeSpace(spaceId);

  const dangerBusy = removeMutation.isPending || transferMutation.isPending || leaveMutation.isPending || cancelInvitation.isPending;

  const resizeCapacity =
    space && page.subscriptionQuery.data ? spaceResizeCapacity(page.spaces, space, planStorageOf(page.subscriptionQuery.data)) : null;

  // The capacity box takes the limit again whenever the limit changes.
  const limit = space?.storageLimit;
  useEffect(() => {
    if (space) setCapacityText(resizeFieldText(space));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [limit, spaceId]);

  // The copied mark clears itself two seconds after a copy unless another code was copied
  // since: each copy's timer clears only its own code.
  const copyTimers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const timers = copyTimers.current;
    return () => timers.forEach((timer) => clearTimeout(timer));
  }, []);
  const copyInvitationCode = async (code: string, silentError = false) => {
    try {
      await navigator.clipboard.writeText(code);
    } catch {
      if (!silentError) setPageError("复制失败，请手动选中邀请码复制。");
      return;
    }
    setCopiedCode(code);
    const timer = setTimeout(() => {
      copyTimers.current.delete(timer);
      setCopiedCode((was) => (was === code ? "" : was));
    }, COPY_MARK_MS);
    copyTimers.current.add(timer);
  };

  const changeRole = async (member: SpaceMember, chosen: string) => {
    const role = roleChangeFor(chosen);
    if (role === null || roleMutation.isPending) return;
    clearTexts();
    try {
      await roleMutation.mutateAsync({ userId: member.userId, role });
      setSuccess("成员权限已更新。");
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const pendingOf: Record<SpaceConfirmation["type"], boolean> = {
    remove: removeMutation.isPending,
    transfer: transferMutation.isPending,
    leave: leaveMutation.isPending,
    cancelInvitation: cancelInvitation.isPending,
  };
  const ask = (next: SpaceConfirmation) => {
    if (pendingOf[next.type]) return;
    setConfirmation(next);
  };

  /** After leaving: the list is read again and the user lands in another space, if any. */
  const afterLeaving = async (leftId: number, wasCurrent: boolean): Promise<"switched" | "none" | "kept"> => {
    if (!wasCurrent) {
      await refreshSpaces(queryClient);
      return "kept";
    }
    const spaces = await readSpaceList(queryClient);
    const next = spaceAfterLeaving(spaces, leftId);
    if (next) {
      await switchSpace(next.spaceId, queryClient);
      return "switched";
    }
    clearCurrentSpace(queryClient);
    return "none";
  };

  const confirm = async () => {
    const pending = confirmation;
    if (!pending || dangerBusy) return;
    if (!space) {
      setConfirmation(null);
      setPageError(NO_SPACE_TEXT);
      return;
    }
    clearTexts();
    setConfirmation(null);
    const wasCurrent = space.spaceId === page.currentSpaceId;
    try {
      switch (pending.type) {
        case "remove":
          await removeMutation.mutateAsync(pending.member.userId);
          setSuccess("成员已移除。");
          break;
        case "transfer":
          await transferMutation.mutateAsync(pending.member.userId);
          setSuccess("空间所有权已转让。");
          // A token carrying the new role (an editor) replaces the owner's.
          if (wasCurrent) await switchSpace(space.spaceId, queryClient);
          break;
        case "leave": {
          await leaveMutation.mutateAsync();
          // The user is out of the space whatever follows, so the list is shown last with the
          // outcome; a failed switch afterwards shows there as its error.
          const notice = { success: "已退出空间。", error: "" };
          try {
            if ((await afterLeaving(space.spaceId, wasCurrent)) === "none") {
              notice.success = "已退出空间，目前没有其他可访问空间。";
            }
          } catch (failure) {
            notice.error = formatErrorMessage(failure);
          }
          setSuccess(notice.success);
          page.onPageChange("spaces", { spacesNotice: notice });
          break;
        }
        case "cancelInvitation":
          await cancelInvitation.mutateAsync(pending.invitation.invitationId);
          setSuccess("邀请码已撤销。");
          break;
      }
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const openInvite = () => {
    setInviteRole("EDITOR");
    setLastInvitation(null);
    setCopiedCode("");
    clearTexts();
    setInviteOpen(true);
  };

  const generate = async () => {
    if (createInvitation.isPending) return;
    if (!space) {
      setPageError(NO_SPACE_TEXT);
      return;
    }
    clearTexts();
    try {
      const invitation = await createInvitation.mutateAsync(inviteRole);
      setLastInvitation(invitation);
      setSuccess(`邀请码已生成：${invitation.code}`);
      void copyInvitationCode(invitation.code, true);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  // The dialog starts from the limit the service holds now, not the one last shown: another owner's
  // window may have resized the space since, and a save compares the field with that limit.
  const [capacityOpening, setCapacityOpening] = useState(false);
  const openCapacity = async () => {
    if (!space || capacityOpening) return;
    clearTexts();
    setCapacityOpening(true);
    try {
      const fresh = (await page.readSpacesAfresh()).find((listed) => listed.spaceId === space.spaceId);
      if (!fresh) {
        setPageError(NO_SPACE_TEXT);
        return;
      }
      if (!isOwner(fresh)) return;
      setCapacityText(resizeFieldText(fresh));
      setCapacityOpen(true);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    } finally {
      setCapacityOpening(false);
    }
  };

  const saveCapacity = async () => {
    clearTexts();
    if (!space) {
      setPageError(NO_SPACE_TEXT);
      return;
    }
    if (resizeMutation.isPending) return;
    const check = checkResize(capacityText, space, resizeCapacity);
    if (check.kind === "unchanged") {
      setCapacityOpen(false);
      return;
    }
    if (check.kind === "error") {
      setPageError(check.error);
      return;
    }
    try {
      await resizeMutation.mutateAsync(check.bytes);
      setCapacityOpen(false);
      setSuccess("空间容量已更新。");
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  return {
    search,
    setSearch,
    roleFilter,
    setRoleFilter,
    clearMemberFilters: () => {
      setSearch("");
      setRoleFilter("ALL");
    },
    changeRole,
    changingRole: roleMutation.isPending,
    removing: removeMutation.isPending,
    transferring: transferMutation.isPending,
    leaving: leaveMutation.isPending,
    cancelling: cancelInvitation.isPending,
    dangerBusy,
    confirmation,
    ask,
    dropConfirmation: () => setConfirmation(null),
    confirm,
    invite: {
      open: inviteOpen,
      role: inviteRole,
      setRole: setInviteRole,
      last: lastInvitation,
      show: openInvite,
      close: () => setInviteOpen(false),
      generate,
      generating: createInvitation.isPending,
    },
    copiedCode,
    copyInvitationCode,
    capacity: {
      open: capacityOpen,
      text: capacityText,
      setText: setCapacityText,
      show: openCapacity,
      opening: capacityOpening,
      close: () => setCapacityOpen(false),
      save: saveCapacity,
      saving: resizeMutation.isPending,
      bounds: resizeCapacity,
    },
  };
}

export type SpaceCollaborationModel = ReturnType<typeof useSpaceCollaboration>;
