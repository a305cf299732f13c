// Editing the queue: the metadata mode, the filter and selection, one entry's fields, the batch
// editor, the queue tools, retries and removals, and matching the queue against a fresh catalogue.
import { writeItem } from "../native/storage";
import { fetchCatalogue } from "./uploadQueries";
import { applyBatch, applyQueueTool, editItem, matchesFilter, retryFailed, toggleAll, type QueueTool, type UploadEditField } from "./uploadEditRules";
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

export function setUploadMode(mode: UploadMetadataMode): void {
  writeItem(UPLOAD_MODE_KEY, mode);
  set({ mode });
}

export function setFilter(filter: UploadQueueFilter): void {
  set({ filter });
}

export function setBatchText(field: "batchSinger" | "batchAlbum", value: string): void {
  set({ [field]: value } as Pick<UploadState, "batchSinger">);
}

export function editUploadItem(id: string, field: UploadEditField, value: string): void {
  updateById(id, (item) => editItem(item, field, value, catalogue()));
}

export function applyBatchEdit(): void {
  const { selection, batchSinger, batchAlbum } = get();
  if (selection.size === 0 || (!batchSinger.trim() && !batchAlbum.trim())) return;
  updateItems((items) => applyBatch(items, selection, batchSinger, batchAlbum, catalogue()), {
    batchSinger: "",
    batchAlbum: "",
    notice: `已更新 ${selection.size} 个队列项目的歌手或专辑。`,
  });
}

export function keepDuplicate(id: string): void {
  updateById(id, (item) => keepDuplicateItem(item, catalogue()));
}

export function applyTool(tool: QueueTool): void {
  updateItems((items) => applyQueueTool(items, tool, get().selection));
}

export function removeSelected(): void {
  const selection = get().selection;
  setItems(
    get().items.filter((item) => !selection.has(item.id)),
    { selection: new Set() },
  );
  set({ selection: new Set() });
}

export function removeItemById(id: string): void {
  updateItems((items) => items.filter((item) => item.id !== id));
}

export function retryItem(id: string): void {
  updateById(id, retryFailed);
  set({ notice: "该项目已恢复为待上传。" });
}

export function retryAllFailed(): void {
  updateItems((items) => items.map(retryFailed), { notice: "失败项已恢复为待上传，点击“上传入库”会自动检查后继续。" });
}

export function clearFailed(): void {
  updateItems((items) => items.filter((item) => item.status !== "failed"), { progress: EMPTY_PROGRESS, notice: "失败项已清空。" });
}

export function clearQueue(): void {
  setItems([], { selection: new Set(), paused: false, progress: EMPTY_PROGRESS, notice: "", error: "" });
}

export function clearCompleted(): void {
  set({ completed: [] });
}

export function toggleSelected(id: string): void {
  const selection = new Set(get().selection);
  if (selection.has(id)) selection.delete(id);
  else selection.add(id);
  set({ selection });
}

export function toggleAllVisible(): void {
  const { items, filter, selection } = get();
  set({ selection: toggleAll(selection, items.filter((item) => matchesFilter(item, filter))) });
}

export async function refreshUploadCatalogue(): Promise<void> {
  const spaceId = get().spaceId;
  if (spaceId <= 0) {
    set({ error: "请先选择一个可用空间。" });
    return;
  }
  clearMessages();
  const session = get().session;
  try {
    const fresh = await fetchCatalogue(uploadQueryClient(), spaceId);
    if (get().session !== session) return;
    updateItems((items) => refreshItems(items, fresh), { notice: "已刷新云端歌手、专辑和歌曲数据，并重新检查当前上传队列。" });
  } catch (failure) {
    if (get().session === session) showFailure(failure);
  }
}
