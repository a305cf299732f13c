/** Local-storage helpers of the local library and the download history. */
import { readItem, writeItem } from "../shared/storage";

export const STORAGE_FULL_TEXT = "本地存储空间不足，列表只保存在本次运行中，请清理后重试";

export function readJson(key: string): unknown {
  const text = readItem(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/**
 * Writes a record; a refused write (storage full, storage disabled) is reported instead of thrown,
 * so that the list in memory stays usable.
 */
export function writeJson(key: string, value: unknown): string {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return STORAGE_FULL_TEXT;
  }
  return writeItem(key, text) ? "" : STORAGE_FULL_TEXT;
}
