// Editing the queue: one entry's fields, the batch editor, the queue tools, the filter and
// selection, and the suggestions of the singer and album fields.
import type { UploadQueueFilter, UploadQueueItem } from "./uploadEntryRules";
import { rematchItem, SAME_SONG_MARK, USER_SKIP_REASON, type UploadCatalogue } from "./uploadMatchRules";

export type UploadEditField = "title" | "singer" | "album";

export function editItem(item: UploadQueueItem, field: UploadEditField, value: string, catalogue: UploadCatalogue): UploadQueueItem {
  const next = { ...item, [field]: value, allowDuplicate: false, precheck: undefined, uploadError: undefined };
  return rematchItem(next, catalogue);
}

/** An entry set to be skipped, its precheck dropped; `extra` sets its reason and the like. */
export function skippedItem(item: UploadQueueItem, extra: Partial<UploadQueueItem> = {}): UploadQueueItem {
  return { ...item, action: "skip", status: "skipped", precheck: undefined, ...extra };
}

export function applyBatch(
  items: readonly UploadQueueItem[],
  selection: ReadonlySet<string>,
  batchSinger: string,
  batchAlbum: string,
  catalogue: UploadCatalogue,
): UploadQueueItem[] {
  const singer = batchSinger.trim();
  const album = batchAlbum.trim();
  return items.map((item) => {
    if (!selection.has(item.id)) return item;
    const next = { ...item, allowDuplicate: false, precheck: undefined, uploadError: undefined };
    if (singer) next.singer = singer;
    if (album) next.album = album;
    return rematchItem(next, catalogue);
  });
}

export type QueueTool = "ignoreExisting" | "skipConflicts" | "onlyNew" | "skipSelected";

export function applyQueueTool(items: readonly UploadQueueItem[], tool: QueueTool, selection: ReadonlySet<string>): UploadQueueItem[] {
  return items.map((item) => {
    switch (tool) {
      case "ignoreExisting":
        return item.actionReason.includes(SAME_SONG_MARK) ? skippedItem(item, { allowDuplicate: false }) : item;
      case "skipConflicts":
        return item.status === "conflict" ? skippedItem(item) : item;
      case "onlyNew":
        return item.action === "skip" || item.status === "conflict" || item.status === "skipped" ? skippedItem(item) : item;
      case "skipSelected":
        return selection.has(item.id) ? skippedItem(item, { allowDuplicate: false, actionReason: USER_SKIP_REASON }) : item;
    }
  });
}

export function retryFailed(item: UploadQueueItem): UploadQueueItem {
  return item.status === "failed" ? { ...item, status: "ready", uploadError: undefined } : item;
}

export function matchesFilter(item: UploadQueueItem, filter: UploadQueueFilter): boolean {
  switch (filter) {
    case "all":
      return true;
    case "pending":
      return item.status === "ready";
    case "failed":
    case "conflict":
    case "skipped":
      return item.status === filter;
    case "create":
    case "reuse":
      return item.action === filter;
  }
}

/** The head box's rule: a wholly selected, non-empty filtered list is deselected, else selected. */
export function toggleAll(selection: ReadonlySet<string>, visible: readonly UploadQueueItem[]): Set<string> {
  const next = new Set(selection);
  const all = visible.length > 0 && visible.every((item) => selection.has(item.id));
  for (const item of visible) {
    if (all) next.delete(item.id);
    else next.add(item.id);
  }
  return next;
}

export function pruneSelection(selection: ReadonlySet<string>, items: readonly UploadQueueItem[]): Set<string> {
  const ids = new Set(items.map((item) => item.id));
  const next = new Set<string>();
  for (const id of selection) if (ids.has(id)) next.add(id);
  return next.size === selection.size ? (selection as Set<string>) : next;
}

export function pendingCount(items: readonly UploadQueueItem[]): number {
  return items.filter((item) => item.status === "ready" || item.status === "failed").length;
}

export const SUGGESTION_LIMIT = 8;

/** The suggestions shown for a typed value: non-empty, first of each text, containing the value. */
export function suggestionsFor(value: string, options: readonly string[]): string[] {
  const needle = value.trim().toLowerCase();
  const seen = new Set<string>();
  const shown: string[] = [];
  for (const option of options) {
    const key = option.trim().toLowerCase();
    if (!key || seen.has(key)) continue;
    seen.add(key);
    if (needle && !key.includes(needle)) continue;
    shown.push(option);
    if (shown.length === SUGGESTION_LIMIT) break;
  }
  return shown;
}
