// The settings page's own state and actions. They live as long as the page, not as long as the
// tab on show: an edited address, the result boxes, a long feedback, and an action that is still
// running (with its busy flag and its outcome) are all there again after a look at another tab.
import { useEffect, useState, type FormEvent } from "react";
import { checkServerHealth, formatErrorMessage, getBaseUrl, PRODUCTION_BASE_URL, setBaseUrl } from "../api";
import { isDesktopShell } from "../native";
import { clearLocalMetadata, localMetadataStats, useTagState } from "../tags";
import { EMPTY_FEEDBACK_FORM, FEEDBACK_SENT_TEXT, feedbackError, type FeedbackForm } from "./accountRules";
import { chooseFolder, useReindexLyrics, useSendFeedback } from "./settingsQueries";
import {
  addressSavedText,
  BROWSER_FOLDER_NOTICE,
  EMPTY_METADATA_STATS,
  folderChosenText,
  folderFailedText,
  healthFailureText,
  healthReplyText,
  LOCAL_METADATA_CLEARED_TEXT,
  LOCAL_SERVICE_ADDRESS,
  localPresetText,
  productionPresetText,
  reindexDoneText,
  reindexFailedText,
  STORED_SETTINGS,
  type MetadataStats,
  type SettingsTab,
} from "./settingsRules";
import { useStoredSetting } from "./useStoredSetting";

type Toast = (text: string) => void;

/** The service address being edited, its two result boxes and the connection test. */
function useServerSettings() {
  const [address, setAddress] = useState(getBaseUrl);
  const [success, setSuccess] = useState("");
  const [error, setError] = useState("");
  const [testing, setTesting] = useState(false);

  const apply = (text: string, message: (address: string) => string) => {
    setBaseUrl(text);
    const applied = getBaseUrl();
    setAddress(applied);
    setError("");
    setSuccess(message(applied));
  };

  const save = (event: FormEvent) => {
    event.preventDefault();
    apply(address, addressSavedText);
  };

  const test = async () => {
    if (testing) return;
    setTesting(true);
    setSuccess("");
    setError("");
    const typed = address;
    try {
      const health = await checkServerHealth(typed);
      setBaseUrl(health.baseUrl);
      setAddress(getBaseUrl());
      setSuccess(healthReplyText(health.status, health.baseUrl));
    } catch (failure) {
      setError(healthFailureText(formatErrorMessage(failure), typed));
    } finally {
      setTesting(false);
    }
  };

  return {
    address,
    setAddress,
    success,
    error,
    testing,
    save,
    test,
    useLocal: () => apply(LOCAL_SERVICE_ADDRESS, localPresetText),
    useProduction: () => apply(PRODUCTION_BASE_URL, productionPresetText),
  };
}

/** The download folder and its dialog. */
function useDownloadFolder(toast: Toast) {
  const [folder, setFolder] = useStoredSetting(STORED_SETTINGS.downloadDir);
  const [choosing, setChoosing] = useState(false);

  const choose = async () => {
    if (!isDesktopShell()) {
      toast(BROWSER_FOLDER_NOTICE);
      return;
    }
    if (choosing) return;
    setChoosing(true);
    try {
      const path = await chooseFolder();
      if (path) {
        setFolder(path);
        toast(folderChosenText(path));
      }
    } catch (failure) {
      toast(folderFailedText(formatErrorMessage(failure)));
    } finally {
      setChoosing(false);
    }
  };

  return { folder, setFolder, choosing, choose };
}

/** The lyric reindex and the local metadata cache; the statistics load each time the tab is entered. */
function useMaintenance(tab: SettingsTab, toast: Toast, onLocalMetadataCleared?: () => void | Promise<void>) {
  const [stats, setStats] = useState<MetadataStats>(EMPTY_METADATA_STATS);
  const [clearing, setClearing] = useState(false);
  const reindex = useReindexLyrics();
  const tags = useTagState();

  // A late answer after the tab was left is dropped.
  useEffect(() => {
    if (tab !== "maintenance") return undefined;
    let shown = true;
    localMetadataStats(tags.database).then(
      (result) => shown && setStats(result),
      () => shown && setStats(EMPTY_METADATA_STATS),
    );
    return () => {
      shown = false;
    };
  }, [tab, tags]);

  const runReindex = async () => {
    if (reindex.isPending) return;
    toast("");
    try {
      toast(reindexDoneText(await reindex.mutateAsync()));
    } catch (failure) {
      toast(reindexFailedText(formatErrorMessage(failure)));
    }
  };

  const clearMetadata = async () => {
    if (clearing) return;
    setClearing(true);
    try {
      await clearLocalMetadata(tags);
      await onLocalMetadataCleared?.();
      setStats(EMPTY_METADATA_STATS);
      toast(LOCAL_METADATA_CLEARED_TEXT);
    } catch (failure) {
      toast(formatErrorMessage(failure));
    } finally {
      setClearing(false);
    }
  };

  return { stats, reindexing: reindex.isPending, runReindex, clearing, clearMetadata };
}

/** The feedback form with its error and its submitting flag. */
function useFeedback(toast: Toast) {
  const [form, setForm] = useState<FeedbackForm>(EMPTY_FEEDBACK_FORM);
  const [error, setError] = useState("");
  const send = useSendFeedback();
  const edit = (fields: Partial<FeedbackForm>) => setForm((current) => ({ ...current, ...fields }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (send.isPending) return;
    const refusal = feedbackError(form);
    if (refusal) {
      setError(refusal);
      return;
    }
    setError("");
    try {
      await send.mutateAsync(form);
      setForm(EMPTY_FEEDBACK_FORM);
      toast(FEEDBACK_SENT_TEXT);
    } catch (failure) {
      setError(formatErrorMessage(failure));
    }
  };

  return { form, edit, error, submitting: send.isPending, submit };
}

export function useSettingsPage(tab: SettingsTab, toast: Toast, onLocalMetadataCleared?: () => void | Promise<void>) {
  return {
    server: useServerSettings(),
    downloads: useDownloadFolder(toast),
    maintenance: useMaintenance(tab, toast, onLocalMetadataCleared),
    feedback: useFeedback(toast),
  };
}

export type SettingsPageModel = ReturnType<typeof useSettingsPage>;
