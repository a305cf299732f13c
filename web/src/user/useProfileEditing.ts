// The profile dialog of the user centre and the messages its saves leave above the page.
import { useState } from "react";
import { formatErrorMessage } from "../api";
import { AVATAR_SAVED_TEXT, PROFILE_SAVED_TEXT } from "./userCenterRules";
import { useUpdateProfile, useUploadAvatar } from "./userQueries";

export function useProfileEditing() {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  // Bumped by a new avatar so that the picture is read again rather than from the cache.
  const [avatarStamp, setAvatarStamp] = useState(0);
  const updateProfile = useUpdateProfile();
  const uploadAvatar = useUploadAvatar();

  const clearMessages = () => {
    setError("");
    setSuccess("");
  };

  const openDialog = () => {
    clearMessages();
    setDialogOpen(true);
  };

  const save = async (nickname: string) => {
    clearMessages();
    try {
      await updateProfile.mutateAsync(nickname.trim());
      setSuccess(PROFILE_SAVED_TEXT);
      setDialogOpen(false);
    } catch (saveFailure) {
      setError(formatErrorMessage(saveFailure));
    }
  };

  const upload = async (file: File) => {
    if (uploadAvatar.isPending) return;
    clearMessages();
    try {
      await uploadAvatar.mutateAsync(file);
      setAvatarStamp(Date.now());
      setSuccess(AVATAR_SAVED_TEXT);
    } catch (uploadFailure) {
      setError(formatErrorMessage(uploadFailure));
    }
  };

  return {
    dialogOpen,
    error,
    success,
    avatarStamp,
    saving: updateProfile.isPending,
    uploading: uploadAvatar.isPending,
    clearMessages,
    openDialog,
    closeDialog: () => setDialogOpen(false),
    save,
    upload,
  };
}
