// The texts the upload page shows: labels of a status and an action, the run's progress and
// summary, its notices, and the workspace panel's lines.
import type { UploadPrecheck } from "../api/records";
import type { AlbumIntentLike } from "./uploadIntakeRules";
import type { UploadAction, UploadQueueItem, UploadSource, UploadStatus } from "./uploadEntryRules";

const STATUS_LABELS: Record<Exclude<UploadStatus, "ready">, string> = {
  conflict: "待处理",
  skipped: "已跳过",
  uploading: "上传中",
  uploaded: "已上传",
  failed: "上传失败",
};

export function precheckLabel(precheck?: UploadPrecheck): string {
  if (!precheck) return "待上传";
  if (precheck.allowed) return "可上传";
  if (precheck.requiredPlanLevel) return `需要 ${precheck.requiredPlanLevel}`;
  return "需处理";
}

export function uploadStatusLabel(item: Pick<UploadQueueItem, "status" | "precheck">): string {
  return item.status === "ready" ? precheckLabel(item.precheck) : STATUS_LABELS[item.status];
}

const ACTION_LABELS: Record<UploadAction, string> = { create: "新建", reuse: "复用已有", skip: "跳过", conflict: "冲突" };

export function uploadActionLabel(action: UploadAction): string {
  return ACTION_LABELS[action];
}

/** The notice after entries were offered to the queue; null leaves the notice as it is. */
export function addedNotice(
  source: UploadSource,
  added: number,
  duplicates: number,
  offered: number,
  intent: AlbumIntentLike | null,
): string | null {
  const dup = duplicates ? `，跳过 ${duplicates} 个重复路径` : "";
  if (added > 0) {
    return source === "package"
      ? `资料包扫描完成，已加入 ${added} 个音频到整理队列${dup}。`
      : `已加入 ${added} 个音频文件${dup}${intent ? `，已填入专辑《${intent.albumTitle}》` : ""}。`;
  }
  return offered > 0 ? "这些文件已经在整理队列中。" : null;
}

export interface UploadProgress {
  total: number;
  completed: number;
  success: number;
  failed: number;
}

export const EMPTY_PROGRESS: UploadProgress = { total: 0, completed: 0, success: 0, failed: 0 };

export function progressText(progress: UploadProgress): string {
  return `${progress.completed}/${progress.total}，成功 ${progress.success}，失败 ${progress.failed}`;
}

export function progressPercent(progress: UploadProgress): number {
  return progress.total > 0 ? Math.round((progress.completed / progress.total) * 100) : 0;
}

export function progressTitle(running: boolean, paused: boolean): string {
  if (running) return "正在上传";
  return paused ? "已暂停" : "本轮上传";
}

export type RunEnd = "cancelled" | "paused" | "finished";

export function runSummary(end: RunEnd, progress: UploadProgress): string {
  if (end === "cancelled") return `上传已取消：本轮成功 ${progress.success} 首，失败 ${progress.failed} 首，剩余项目仍保留在队列。`;
  if (end === "paused") return `上传已暂停：本轮完成 ${progress.completed}/${progress.total}，可以继续上传剩余项目。`;
  return `正式上传完成：成功 ${progress.success} 首，失败 ${progress.failed} 首。`;
}

/**
 * Whether the notice panel warns. A finished run's summary names its failure count even when it is
 * zero, so the word alone does not decide: only a counted failure, a pause or a cancel warns.
 */
export function noticeIsWarning(notice: string, progress: UploadProgress): boolean {
  if (progress.failed > 0) return true;
  if (notice.includes("暂停") || notice.includes("取消")) return true;
  if (!notice.includes("失败")) return false;
  const counted = /失败 (\d+) 首/.exec(notice);
  return counted ? Number(counted[1]) > 0 : true;
}

export const NO_CANDIDATES_TEXT = "没有可上传的歌曲。请先补齐歌曲名和歌手，或移除冲突项。";
export const NONE_ALLOWED_TEXT = "当前没有可上传项目，请检查容量或文件信息。";
export const CHECKING_NOTICE = "正在检查容量，可上传的歌曲会自动入库...";

/** The workspace panel's line about what a workspace still lacks; empty when nothing. */
export function workspaceMissingText(scan: { hasExcel: boolean; missingDirs: readonly string[] }): string {
  if (scan.hasExcel && scan.missingDirs.length === 0) return "";
  const excel = scan.hasExcel ? "" : " 歌手/专辑/歌曲 CSV 模板";
  const dirs = scan.missingDirs.length ? ` ${scan.missingDirs.join(" / ")}` : "";
  return `这个目录还不是完整资料包。缺少：${excel}${dirs}。可以点击“初始化/补齐结构”。`;
}

export function templateErrorText(errors: readonly string[]): string {
  return errors.length ? `资料模板有 ${errors.length} 个问题：${errors.slice(0, 3).join("；")}` : "";
}
