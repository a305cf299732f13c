// The run's list: the last check against the space's songs, the entries a run takes, and the keys
// of the singer and album lookups its entries share.
import type { Song } from "../api/records";
import { normalText, type UploadQueueItem, type UploadSource } from "./uploadEntryRules";
import { skippedItem } from "./uploadEditRules";
import { findSameSong, RECHECK_SKIP_REASON, type UploadCatalogue } from "./uploadMatchRules";

/** The last check before a run: entries that now match a song of the space are skipped. */
export function recheckItems(items: readonly UploadQueueItem[], songs: readonly Song[]): UploadQueueItem[] {
  const catalogue: UploadCatalogue = { singers: [], albums: [], songs };
  return items.map((item) => {
    if (item.allowDuplicate || item.status === "uploaded" || item.status === "uploading") return item;
    if (!item.title.trim() || !item.singer.trim()) return item;
    return findSameSong(item, catalogue) ? skippedItem(item, { actionReason: RECHECK_SKIP_REASON }) : item;
  });
}

export function runCandidates(items: readonly UploadQueueItem[]): UploadQueueItem[] {
  return items.filter(
    (item) =>
      (item.status === "ready" || item.status === "failed") &&
      item.action !== "skip" &&
      item.title.trim() !== "" &&
      item.singer.trim() !== "",
  );
}

/** Key of a shared singer lookup: the source and the name. */
export function singerTaskKey(source: UploadSource, name: string): string {
  return `${source}:${normalText(name)}`;
}

/** Key of a shared album lookup: the source, the singer and the title. */
export function albumTaskKey(source: UploadSource, singerId: number, title: string): string {
  return `${source}:${singerId}:${normalText(title)}`;
}
