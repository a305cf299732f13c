// The settings page's service and shell calls: the lyric reindex, feedback, the two account
// actions, which keep the remembered accounts of the login page in step, and the folder picker.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { FeedbackApi, SearchApi, UserApi } from "../api";
import { useAuthStore, useSpaceStore } from "../auth";
import { invokeCommand } from "../native";
import { forgetRememberedPhone, updateRememberedPassword } from "../auth/rememberedAccounts";
import { LYRIC_REINDEX_LIMIT } from "./settingsRules";
import { deletionRequest, feedbackRequest, type DeletionForm, type FeedbackForm, type PasswordForm } from "./accountRules";

export function useReindexLyrics() {
  return useMutation({ mutationFn: () => SearchApi.reindexLyrics(LYRIC_REINDEX_LIMIT) });
}

export function useSendFeedback() {
  return useMutation({ mutationFn: (form: FeedbackForm) => FeedbackApi.create(feedbackRequest(form)) });
}

/**
 * Changes the password; resolves with whether the signed-in phone was remembered, whose entry
 * (and secret) then holds the new password. The sign-in stays as it is.
 */
export function useChangePassword() {
  return useMutation({
    mutationFn: async (form: PasswordForm): Promise<boolean> => {
      await UserApi.changePassword(form);
      return updateRememberedPassword(useAuthStore.getState().phone, form.newPassword);
    },
  });
}

/**
 * Deletes the account, then forgets it on this computer: the remembered entry and its password,
 * the sign-in, the current space and every cached reply.
 */
export function useDeleteAccount() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async (form: DeletionForm): Promise<void> => {
      const request = deletionRequest(form);
      await UserApi.deleteAccount(request);
      await forgetRememberedPhone(request.phone);
    },
    onSuccess: () => {
      useAuthStore.getState().logout();
      useSpaceStore.getState().clearCurrentSpace(queryClient);
      queryClient.clear();
    },
  });
}

/** The shell's folder picker; resolves with no path when the user cancels. */
export function chooseFolder() {
  return invokeCommand("select_directory");
}
