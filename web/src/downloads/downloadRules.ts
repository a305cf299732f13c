// What a finished download of a cloud song tells the user.
import type { NewDownloadRecord } from "./downloadHistoryStore";

/** Saved to disk; cancelled in the shell's save dialog; handed to the browser to save. */
export type DownloadOutcome = "saved" | "cancelled" | "started";

export function downloadOutcome(record: NewDownloadRecord | undefined, inShell: boolean): DownloadOutcome {
  if (record) return "saved";
  return inShell ? "cancelled" : "started";
}

/** The notice of an outcome, naming the song where a title is given. */
export function downloadNotice(outcome: DownloadOutcome, title?: string): string {
  const named = title !== undefined;
  switch (outcome) {
    case "saved":
      return named ? `已保存「${title}」到本地` : "已保存到本地";
    case "cancelled":
      return named ? `已取消下载「${title}」` : "已取消下载";
    case "started":
      return named ? `已开始下载「${title}」` : "已开始下载";
  }
}
