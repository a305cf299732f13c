// The queue kept in local storage, one per space: written with the changes of the page's queue
// (a long queue behind them), settled whenever the page may go away, taken in when the page
// shows a space, and changed in place for a space the page no longer shows.
import { onPageEnd } from "../shared/pageEnd";
import { readItem, removeItem, writeItem } from "../native/storage";
import type { UploadQueueItem } from "./uploadEntryRules";
import { parseStoredUploadQueue, serializeUploadQueue, uploadQueueKey, type StoredUploadQueue } from "./uploadStoredQueueRules";
import { applyItemUpdates, getUploadState as get, updateItems, type UploadQueueState, type UploadState } from "./uploadStore";

function persist(state: UploadState): void {
  if (!state.restored || state.spaceId <= 0) return;
  writeItem(uploadQueueKey(state.spaceId), serializeUploadQueue(state.items, state.workspaceDirectory));
}

/**
 * A long stored queue is written behind the changes: turning thousands of entries into text and
 * storing it takes tens of milliseconds, too long to repeat inside every change (a pick, each tag
 * read, each duration). Such a change is written in a task of its own right after it, and while
 * changes keep coming at most once per interval; while files are still being added the write
 * waits for the last of them. Whenever the page may go away (hidden, closed, left, another space
 * shown) the queue is settled at once: adds still going are finished, gathered results applied
 * and the queue written. A short queue costs next to nothing to write and is written with each
 * change.
 */
const QUEUE_WRITE_AT_ONCE_MAX = 200;
const QUEUE_WRITE_INTERVAL_MS = 500;

/** The writes of the stored queue in one page life. */
export interface QueueWrites {
  timer: ReturnType<typeof setTimeout> | undefined;
  last: number;
  /** Whether the queue in memory has changes that are not stored yet. */
  unwritten: boolean;
  /** Adds taking in their entries over several tasks; `finish` takes in the rest at once. */
  readonly adds: Set<{ finish: () => void }>;
}

export function createQueueWrites(): QueueWrites {
  return { timer: undefined, last: Number.NEGATIVE_INFINITY, unwritten: false, adds: new Set() };
}

type PersistedUpload = UploadQueueState & { readonly queueWrites: QueueWrites };

function dropPendingWrite(writes: QueueWrites): void {
  if (writes.timer !== undefined) clearTimeout(writes.timer);
  writes.timer = undefined;
  writes.unwritten = false;
}

function writeQueueNow(upload: PersistedUpload): void {
  const writes = upload.queueWrites;
  dropPendingWrite(writes);
  writes.last = Date.now();
  persist(get(upload));
}

export function scheduleQueueWrite(upload: PersistedUpload): void {
  const writes = upload.queueWrites;
  writes.unwritten = true;
  if (writes.timer !== undefined) return;
  writes.timer = setTimeout(
    () => {
      writes.timer = undefined;
      // An add still going schedules the write when it ends.
      if (writes.adds.size === 0) writeQueueNow(upload);
    },
    Math.max(0, writes.last + QUEUE_WRITE_INTERVAL_MS - Date.now()),
  );
}

/** Everything of the queue in memory goes to storage now: the page may be about to go away. */
export function settleUploadQueue(upload: PersistedUpload): void {
  for (const add of [...upload.queueWrites.adds]) add.finish();
  applyItemUpdates(upload);
  if (upload.queueWrites.unwritten) writeQueueNow(upload);
}

/** Writes the queue with its changes from now on; returns the way to stop. */
export function watchQueueWrites(upload: PersistedUpload): () => void {
  return upload.store.subscribe((state, before) => {
    if (state.restored !== before.restored) {
      // A queue taken in (or let go) is written as it stands, nothing of the last one pending.
      dropPendingWrite(upload.queueWrites);
      persist(state);
    } else if (state.items !== before.items || state.workspaceDirectory !== before.workspaceDirectory) {
      if (state.items.length <= QUEUE_WRITE_AT_ONCE_MAX) writeQueueNow(upload);
      else scheduleQueueWrite(upload);
    }
  });
}

/** Settles the queue whenever the page may go away from now on; returns the way to stop. */
export function settleOnPageEnd(upload: PersistedUpload): () => void {
  return onPageEnd(() => settleUploadQueue(upload));
}

/** The queue stored for a space; an unreadable one is dropped and counts as empty. */
export function takeStoredQueue(spaceId: number): StoredUploadQueue {
  const key = uploadQueueKey(spaceId);
  const text = readItem(key);
  const stored = text === null ? null : parseStoredUploadQueue(text);
  if (text !== null && !stored) removeItem(key);
  return stored ?? { items: [] };
}

/**
 * Applies a change to a space's entries: in the page while it still shows that space, else
 * to the queue stored for that space, so that a switch never loses or mixes up what was uploaded.
 */
export function applyToSpaceQueue(
  upload: UploadQueueState,
  spaceId: number,
  update: (items: UploadQueueItem[]) => UploadQueueItem[],
): void {
  if (get(upload).spaceId === spaceId && get(upload).restored) {
    updateItems(upload, update);
    return;
  }
  const key = uploadQueueKey(spaceId);
  const text = readItem(key);
  const stored = text === null ? null : parseStoredUploadQueue(text);
  if (!stored) return;
  writeItem(key, serializeUploadQueue(update(stored.items), stored.workspaceDirectory));
}
