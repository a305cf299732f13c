// The local feature's changes driven from other pages: a cloud song saved to disk.
import { useMutation } from "@tanstack/react-query";
import { isDesktopShell } from "../native";
import type { PlayableSong } from "../player/store/songs";
import { useDownloadHistoryStore } from "./DownloadHistoryStore";
import { downloadOutcome, type DownloadOutcome } from "./downloadRules";
import { downloadCloudSong } from "./downloads";

/** Downloads a cloud song; a saved file joins the download history. */
export function useDownloadCloudSong() {
  const addRecord = useDownloadHistoryStore((s) => s.addRecord);
  return useMutation({
    mutationFn: async (song: PlayableSong): Promise<DownloadOutcome> => {
      const record = await downloadCloudSong(song);
      if (record) addRecord(record);
      return downloadOutcome(record, isDesktopShell());
    },
  });
}
