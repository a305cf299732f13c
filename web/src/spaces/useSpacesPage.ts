// State and actions of the spaces list page.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage, type Space } from "../api";
import { useSpaceStore } from "../auth";
import { useSpaceSelectionStore } from "../shared/selection";
import type { PageChange, PageHandoff } from "../shared/navigation";
import {
  checkNewSpace,
  gigabyteInputText,
  INITIAL_CAPACITY_TEXT,
  newSpaceCapacity,
  planStorageOf,
  suggestedNewSpaceBytes,
} from "./capacityRules";
import { joinSuccessText, normalizeInvitationCode } from "./spaceRules";
import {
  refreshSpaces,
  spaceListQuery,
  useAcceptInvitation,
  useCreateSpace,
  useHeldSpaceList,
  useSetDefaultSpace,
  useSpacesLists,
} from "./spaceQueries";

export type SpacesDialog = "create" | "join" | null;

export type SpacesNotice = NonNullable<PageHandoff["spacesNotice"]>;

/** `notice`: what the page that opened the list left for it to show. */
export function useSpacesPage(onPageChange: PageChange, notice?: SpacesNotice) {
  const queryClient = useQueryClient();
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const heldSpaces = useHeldSpaceList();
  const switchSpace = useSpaceStore((state) => state.switchSpace);
  const openSpace = useSpaceSelectionStore((state) => state.openSpace);

  const { listQuery, statsQuery, subscriptionQuery } = useSpacesLists(currentSpaceId);

  const [dialog, setDialog] = useState<SpacesDialog>(null);
  const [name, setName] = useState("");
  const [capacityText, setCapacityText] = useState(INITIAL_CAPACITY_TEXT);
  const [code, setCode] = useState("");
  const [pageError, setPageError] = useState(notice?.error ?? "");
  const [success, setSuccess] = useState(notice?.success ?? "");
  const [createError, setCreateError] = useState("");
  const [joinError, setJoinError] = useState("");
  const [switchingId, setSwitchingId] = useState<number | null>(null);
  const [idsBeforeJoin, setIdsBeforeJoin] = useState<number[]>([]);

  const createMutation = useCreateSpace();
  const acceptMutation = useAcceptInvitation();
  const defaultMutation = useSetDefaultSpace();

  // Before the first answer, and after a failed fetch, the last list the page holds stays on screen.
  const spaces: Space[] | undefined = listQuery.data ?? (heldSpaces.length > 0 ? heldSpaces : listQuery.isError ? [] : undefined);
  const list = spaces ?? [];
  const capacity = subscriptionQuery.data ? newSpaceCapacity(list, planStorageOf(subscriptionQuery.data)) : null;
  const current = list.find((space) => space.spaceId === currentSpaceId);

  const clearTexts = () => {
    setPageError("");
    setSuccess("");
  };

  const openCreate = () => {
    clearTexts();
    setCreateError("");
    setName("");
    setCapacityText(gigabyteInputText(suggestedNewSpaceBytes(capacity)));
    setDialog("create");
  };

  const openJoin = () => {
    clearTexts();
    setJoinError("");
    setIdsBeforeJoin([]);
    setCode("");
    setDialog("join");
  };

  /** After a create or a join: take the new space up, then fetch the space replies again. */
  const switchAfterwards = async (spaceId: number) => {
    try {
      await switchSpace(spaceId, queryClient);
    } catch (failure) {
      // The space exists and the success text says so; the failed switch shows above the list.
      setPageError(formatErrorMessage(failure));
    }
    await refreshSpaces(queryClient);
  };

  const submitCreate = async () => {
    if (createMutation.isPending) return;
    setCreateError("");
    setSuccess("");
    const check = checkNewSpace(name, capacityText, capacity);
    if (!check.ok) {
      setCreateError(check.error);
      return;
    }
    let created: Space;
    try {
      created = await createMutation.mutateAsync({ name: check.name, bytes: check.bytes });
    } catch (failure) {
      setCreateError(formatErrorMessage(failure));
      return;
    }
    setSuccess(`已创建空间：${created.name}，并已切换到该空间。`);
    setCreateError("");
    setDialog(null);
    setName("");
    setCapacityText(INITIAL_CAPACITY_TEXT);
    await switchAfterwards(created.spaceId);
  };

  const changeCode = (text: string) => {
    setJoinError("");
    setCode(normalizeInvitationCode(text));
  };

  const submitJoin = async () => {
    if (acceptMutation.isPending) return;
    setJoinError("");
    setSuccess("");
    const normal = normalizeInvitationCode(code);
    setCode(normal);
    const before = list.map((space) => space.spaceId);
    setIdsBeforeJoin(before);
    if (normal === "") {
      setJoinError("请输入邀请码。");
      return;
    }
    let joined: Space;
    try {
      joined = await acceptMutation.mutateAsync(normal);
    } catch (failure) {
      setIdsBeforeJoin([]);
      setJoinError(formatErrorMessage(failure));
      return;
    }
    setSuccess(joinSuccessText(joined, before));
    setJoinError("");
    setDialog(null);
    setCode("");
    setIdsBeforeJoin([]);
    await switchAfterwards(joined.spaceId);
  };

  const switchTo = async (spaceId: number) => {
    if (spaceId === currentSpaceId || switchingId !== null) return;
    setSwitchingId(spaceId);
    setPageError("");
    try {
      await switchSpace(spaceId, queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    } finally {
      setSwitchingId(null);
    }
  };

  const setDefault = async (spaceId: number) => {
    if (defaultMutation.isPending) return;
    clearTexts();
    try {
      const reply = await defaultMutation.mutateAsync(spaceId);
      setSuccess(`已将「${reply?.name ?? list.find((space) => space.spaceId === spaceId)?.name ?? ""}」设为默认空间。`);
      // The mark moves at once on the shown list too, before it is fetched again.
      queryClient.setQueryData(spaceListQuery(currentSpaceId).queryKey, (was: Space[] | undefined) =>
        was?.map((space) => ({ ...space, isDefault: space.spaceId === spaceId ? 1 : 0 })),
      );
      await listQuery.refetch();
      await refreshSpaces(queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const open = (spaceId: number) => {
    openSpace(spaceId);
    onPageChange("space-detail");
  };

  const refresh = async () => {
    clearTexts();
    await Promise.all([listQuery.refetch(), subscriptionQuery.refetch(), currentSpaceId > 0 ? statsQuery.refetch() : Promise.resolve()]);
  };

  const refreshing = listQuery.isFetching || subscriptionQuery.isFetching || (currentSpaceId > 0 && statsQuery.isFetching);

  return {
    currentSpaceId,
    spaces,
    current,
    stats: currentSpaceId > 0 ? statsQuery.data : undefined,
    statsLoading: currentSpaceId > 0 && statsQuery.isPending,
    listError: listQuery.error ? formatErrorMessage(listQuery.error) : "",
    capacity,
    refreshing,
    dialog,
    closeDialog: () => setDialog(null),
    pageError,
    success,
    create: {
      name,
      capacityText,
      error: createError,
      creating: createMutation.isPending,
      setName,
      setCapacityText,
      open: openCreate,
      submit: submitCreate,
    },
    join: { code, error: joinError, joining: acceptMutation.isPending, changeCode, open: openJoin, submit: submitJoin, idsBeforeJoin },
    switchingId,
    settingDefault: defaultMutation.isPending,
    switchTo,
    setDefault,
    open,
    refresh,
  };
}
