// Editing the queue: the metadata mode, the filter and selection, one entry's fields, the batch
// editor, the queue tools, retries and removals, and matching the queue against a fresh catalogue.
import { writeItem } from "../native/storage";
import { fetchCatalogue } from "./uploadQueries";
import {
  applyBatch,
  applyQueueTool,
  editItem,
  matchesFilter,
  retryFailed,
  toggleAll,
  type QueueTool,
  type UploadEditField,
} from "./uploadEditRules";
import { UPLOAD_MODE_KEY, type UploadMetadataMode, type UploadQueueFilter } from "./uploadEntryRules";
import { keepDuplicateItem, refreshItems } from "./uploadMatchRules";
import { EMPTY_PROGRESS } from "./uploadTextRules";
import { catalogue, uploadQueryClient } from "./uploadSpace";
import {
  clearMessages,
  getUploadState as get,
  setItems,
  setUploadState as set,
  showFailure,
  updateById,
  updateItems,
  type UploadState,
} from "./uploadStore";
import type { UploadPageState } from "./uploadState";

export function setUploadMode(upload: UploadPageState, mode: UploadMetadataMode): void {
  writeItem(UPLOAD_MODE_KEY, mode);
  set(upload, { mode });
}

export function setFilter(upload: UploadPageState, filter: UploadQueueFilter): void {
  set(upload, { filter });
}

export function setBatchText(upload: UploadPageState, field: "batchSinger" | "batchAlbum", value: string): void {
  set(upload, { [field]: value } as Pick<UploadState, "batchSinger">);
}

export function editUploadItem(upload: UploadPageState, id: string, field: UploadEditField, value: string): void {
  updateById(upload, id, (item) => editItem(item, field, value, catalogue(upload)));
}

export function applyBatchEdit(upload: UploadPageState): void {
  const { selection, batchSinger, batchAlbum } = get(upload);
  if (selection.size === 0 || (!batchSinger.trim() && !batchAlbum.trim())) return;
  updateItems(upload, (items) => applyBatch(items, selection, batchSinger, batchAlbum, catalogue(upload)), {
    batchSinger: "",
    batchAlbum: "",
    notice: `已更新 ${selection.size} 个队列项目的歌手或专辑。`,
  });
}

export function keepDuplicate(upload: UploadPageState, id: string): void {
  updateById(upload, id, (item) => keepDuplicateItem(item, catalogue(upload)));
}

export function applyTool(upload: UploadPageState, tool: QueueTool): void {
  updateItems(upload, (items) => applyQueueTool(items, tool, get(upload).selection));
}

export function removeSelected(upload: UploadPageState): void {
  const selection = get(upload).selection;
  setItems(
    upload,
    get(upload).items.filter((item) => !selection.has(item.id)),
    { selection: new Set() },
  );
  set(upload, { selection: new Set() });
}

export function removeItemById(upload: UploadPageState, id: string): void {
  updateItems(upload, (items) => items.filter((item) => item.id !== id));
}

export function retryItem(upload: UploadPageState, id: string): void {
  updateById(upload, id, retryFailed);
  set(upload, { notice: "该项目已恢复为待上传。" });
}

export function retryAllFailed(upload: UploadPageState): void {
  updateItems(upload, (items) => items.map(retryFailed), { notice: "失败项已恢复为待上传，点击“上传入库”会自动检查后继续。" });
}

export function clearFailed(upload: UploadPageState): void {
  updateItems(upload, (items) => items.filter((item) => item.status !== "failed"), { progress: EMPTY_PROGRESS, notice: "失败项已清空。" });
}

export function clearQueue(upload: UploadPageState): void {
  setItems(upload, [], { selection: new Set(), paused: false, progress: EMPTY_PROGRESS, notice: "", error: "" });
}

export function clearCompleted(upload: UploadPageState): void {
  set(upload, { completed: [] });
}

export function toggleSelected(upload: UploadPageState, id: string): void {
  const selection = new Set(get(upload).selection);
  if (selection.has(id)) selection.delete(id);
  else selection.add(id);
  set(upload, { selection });
}

export function toggleAllVisible(upload: UploadPageState): void {
  const { items, filter, selection } = get(upload);
  set(upload, {
    selection: toggleAll(
      selection,
      items.filter((item) => matchesFilter(item, filter)),
    ),
  });
}

export async function refreshUploadCatalogue(upload: UploadPageState): Promise<void> {
  const spaceId = get(upload).spaceId;
  if (spaceId <= 0) {
    set(upload, { error: "请先选择一个可用空间。" });
    return;
  }
  clearMessages(upload);
  const session = get(upload).session;
  try {
    const fresh = await fetchCatalogue(uploadQueryClient(upload), spaceId, upload.space.catalogue);
    if (get(upload).session !== session) return;
    updateItems(upload, (items) => refreshItems(items, fresh), { notice: "已刷新云端歌手、专辑和歌曲数据，并重新检查当前上传队列。" });
  } catch (failure) {
    if (get(upload).session === session) showFailure(upload, failure);
  }
}
