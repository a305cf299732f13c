// The activity log of a space: filters, paging and how an entry reads.
import type { SpaceActivity } from "../api/records";
import { twoDigits } from "../shared/format";

/** Entries shown at first and added by each "加载更多动态". */
export const ACTIVITY_STEP = 30;

/** The activity tab asks the service again this often while it is on screen. */
export const ACTIVITY_POLL_MS = 10_000;

export const ACTIVITY_TYPES = [
  { value: "ALL", label: "全部类型" },
  { value: "SONG", label: "歌曲" },
  { value: "ALBUM", label: "专辑" },
  { value: "SINGER", label: "歌手" },
  { value: "PLAYLIST", label: "歌单" },
  { value: "MEMBER", label: "成员" },
  { value: "INVITATION", label: "邀请码" },
  { value: "SPACE", label: "空间资料" },
] as const;

export interface ActivityFilters {
  startDate: string;
  endDate: string;
  type: string;
}

export const EMPTY_ACTIVITY_FILTERS: ActivityFilters = { startDate: "", endDate: "", type: "ALL" };

/** One more entry than shown is asked for, to learn whether more exist. */
export function activityRequestLimit(shownCount: number): number {
  return shownCount + 1;
}

export function activityPage(
  entries: readonly SpaceActivity[] | null | undefined,
  shownCount: number,
): { shown: SpaceActivity[]; hasMore: boolean } {
  const list = Array.isArray(entries) ? entries : [];
  return { shown: list.slice(0, shownCount), hasMore: list.length > shownCount };
}

/** The overview card: "30+ 条" when more exist, "暂无" when there are none. */
export function activityCountText(shownLength: number, hasMore: boolean): string {
  if (shownLength === 0) return "暂无";
  return `${shownLength}${hasMore ? "+" : ""} 条`;
}

/** Month/day hour:minute on a 24-hour clock; an unreadable text is shown as it came. */
export function formatShortDateTime(text?: string | null): string {
  if (!text) return "";
  // The service writes "YYYY-MM-DD HH:mm:ss"; read it as the same local time everywhere.
  const iso = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}(:\d{2})?/.test(text) ? text.replace(" ", "T") : text;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return text;
  return `${twoDigits(date.getMonth() + 1)}/${twoDigits(date.getDate())} ${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

const OPENABLE: Record<string, string> = {
  SONG: "播放",
  ALBUM: "打开专辑",
  SINGER: "打开歌手",
  PLAYLIST: "打开歌单",
};

export type ActivityTargetKind = "SONG" | "ALBUM" | "SINGER" | "PLAYLIST";

export function activityTargetKind(entry: SpaceActivity): ActivityTargetKind | null {
  const kind = String(entry.targetType ?? "").toUpperCase();
  return kind in OPENABLE ? (kind as ActivityTargetKind) : null;
}

export function isOpenableActivity(entry: SpaceActivity): boolean {
  return Boolean(entry.targetId) && activityTargetKind(entry) !== null;
}

export function activityActionLabel(entry: SpaceActivity): string {
  const kind = activityTargetKind(entry);
  return kind ? OPENABLE[kind]! : "";
}

/** The line under an entry's title. */
export function activityDescription(entry: SpaceActivity): string {
  if (entry.content) return entry.content;
  return `${entry.nickname || entry.phone || "成员"} 产生了一条空间动态`;
}

/** The time column: the action for an openable entry, then the time. */
export function activityTimeText(entry: SpaceActivity): string {
  const time = formatShortDateTime(entry.createTime);
  return isOpenableActivity(entry) ? `${activityActionLabel(entry)} · ${time}` : time;
}
