// The profile dialog of the space detail page: the space's name and its cover.
import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { formatErrorMessage, type Space } from "../api";
import { useSpaceStore } from "../auth";
import { refreshSpaces, useRenameSpace, useUploadSpaceCover } from "./spaceQueries";
import { NO_SPACE_TEXT } from "./spaceRules";

export interface DetailTexts {
  setPageError: (text: string) => void;
  setSuccess: (text: string) => void;
  clearTexts: () => void;
}

export function useSpaceProfile(space: Space | null, currentSpaceId: number, { setPageError, setSuccess, clearTexts }: DetailTexts) {
  const queryClient = useQueryClient();
  const updateCurrentSpaceName = useSpaceStore((state) => state.updateCurrentSpaceName);
  const spaceId = space?.spaceId ?? 0;
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [cacheBust, setCacheBust] = useState(0);

  const renameMutation = useRenameSpace(spaceId);
  const coverMutation = useUploadSpaceCover(spaceId);

  const spaceName = space?.name ?? "";
  // The profile's name follows the shown space's name.
  useEffect(() => {
    setName(spaceName);
  }, [spaceName, spaceId]);

  const show = () => {
    setName(spaceName);
    clearTexts();
    setOpen(true);
  };

  const rename = async () => {
    if (!space) {
      setPageError(NO_SPACE_TEXT);
      return;
    }
    const trimmed = name.trim();
    if (trimmed === "") {
      setPageError("空间名称不能为空。");
      return;
    }
    if (renameMutation.isPending) return;
    clearTexts();
    try {
      const reply = await renameMutation.mutateAsync(trimmed);
      const newName = reply?.name ?? trimmed;
      setName(newName);
      setOpen(false);
      setSuccess("空间名称已更新。");
      if (space.spaceId === currentSpaceId) updateCurrentSpaceName(newName);
      await refreshSpaces(queryClient);
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  const uploadCover = async (file: File | undefined) => {
    if (!file || coverMutation.isPending || !space) return;
    clearTexts();
    try {
      await coverMutation.mutateAsync(file);
      setCacheBust(Date.now());
      setSuccess("空间封面已更新。");
    } catch (failure) {
      setPageError(formatErrorMessage(failure));
    }
  };

  return {
    open,
    name,
    setName,
    show,
    close: () => setOpen(false),
    rename,
    renaming: renameMutation.isPending,
    uploadCover,
    uploading: coverMutation.isPending,
    cacheBust,
  };
}
