/** The write of the local library and the download history, which tells the user a refused one. */
import { writeItem } from "../native/storage";

export const STORAGE_FULL_TEXT = "本地存储空间不足，列表只保存在本次运行中，请清理后重试";

/**
 * Writes a record; a refused write (storage full, storage disabled) is reported instead of thrown,
 * so that the list in memory stays usable.
 */
export function writeJson(key: string, value: unknown): string {
  return writeJsonText(key, () => JSON.stringify(value));
}

/** `writeJson` of a record whose JSON text `encode` makes (a value it cannot encode is refused the same way). */
export function writeJsonText(key: string, encode: () => string): string {
  let text: string;
  try {
    text = encode();
  } catch {
    return STORAGE_FULL_TEXT;
  }
  return writeItem(key, text) ? "" : STORAGE_FULL_TEXT;
}
