// The stored queue of a space: its key, the text it is written as and how that text is read back.
import { fileStem } from "../shared/localFile";
import type { UploadAction, UploadQueueItem, UploadStatus } from "./uploadEntryRules";

export const UPLOAD_QUEUE_KEY_PREFIX = "music.uploadQueue.";

export function uploadQueueKey(spaceId: number): string {
  return `${UPLOAD_QUEUE_KEY_PREFIX}${spaceId}`;
}

export interface StoredUploadQueue {
  items: UploadQueueItem[];
  workspaceDirectory?: string;
}

function storedItem(item: UploadQueueItem): UploadQueueItem {
  const { browserFile: _file, lyricBytes: _bytes, embeddedArtwork: _art, precheck: _pre, ...rest } = item;
  return { ...rest, status: item.status === "uploading" ? "ready" : item.status };
}

/**
 * Each entry's stored text for as long as the entry lives. Entries are replaced, never changed in
 * place, so writing a queue again only turns its new and changed entries into text.
 */
const storedTexts = new WeakMap<UploadQueueItem, string>();

function storedText(item: UploadQueueItem): string {
  let text = storedTexts.get(item);
  if (text === undefined) {
    text = JSON.stringify(storedItem(item));
    storedTexts.set(item, text);
  }
  return text;
}

/** The stored form of a queue: `{"items":[…],"workspaceDirectory":…}`, files chosen in a browser left out. */
export function serializeUploadQueue(items: readonly UploadQueueItem[], workspaceDirectory: string | undefined): string {
  const texts: string[] = [];
  for (const item of items) if (!item.browserFile) texts.push(storedText(item));
  const directory = workspaceDirectory ? `,"workspaceDirectory":${JSON.stringify(workspaceDirectory)}` : "";
  return `{"items":[${texts.join(",")}]${directory}}`;
}

const STATUSES: UploadStatus[] = ["ready", "conflict", "skipped", "uploading", "uploaded", "failed"];
const ACTIONS: UploadAction[] = ["create", "reuse", "skip", "conflict"];

function textField(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function numberField(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** A stored queue as the page takes it back; null when the text cannot be read as one. */
export function parseStoredUploadQueue(text: string): StoredUploadQueue | null {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== "object" || !Array.isArray((raw as { items?: unknown }).items)) return null;
  const record = raw as { items: unknown[]; workspaceDirectory?: unknown };
  const items: UploadQueueItem[] = [];
  for (const value of record.items) {
    if (!value || typeof value !== "object") return null;
    const v = value as Record<string, unknown>;
    if (typeof v.id !== "string" || typeof v.filePath !== "string") return null;
    const status = STATUSES.includes(v.status as UploadStatus) ? (v.status as UploadStatus) : "ready";
    const item: UploadQueueItem = {
      id: v.id,
      filePath: v.filePath,
      fileName: textField(v.fileName) || fileStem(v.filePath),
      fileSize: numberField(v.fileSize),
      modifiedAt: numberField(v.modifiedAt),
      fileFormat: textField(v.fileFormat),
      title: textField(v.title),
      singer: textField(v.singer),
      album: textField(v.album),
      lyricPath: textField(v.lyricPath),
      source: v.source === "package" ? "package" : "songs",
      status: status === "uploading" ? "ready" : status,
      action: ACTIONS.includes(v.action as UploadAction) ? (v.action as UploadAction) : "create",
      actionReason: textField(v.actionReason),
      allowDuplicate: v.allowDuplicate === true,
    };
    if (v.lyricSource === "file" || v.lyricSource === "tags") item.lyricSource = v.lyricSource;
    else if (item.lyricPath) item.lyricSource = "file";
    if (typeof v.uploadError === "string") item.uploadError = v.uploadError;
    if (typeof v.duration === "number" && v.duration > 0) item.duration = v.duration;
    items.push(item);
  }
  const directory = typeof record.workspaceDirectory === "string" && record.workspaceDirectory ? record.workspaceDirectory : undefined;
  return { items, workspaceDirectory: directory };
}
