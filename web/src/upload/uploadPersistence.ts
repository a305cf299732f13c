// The queue kept in local storage, one per space: written with the changes of the page's queue
// (a long queue behind them), settled whenever the page may go away, taken in when the page
// shows a space, and changed in place for a space the page no longer shows.
import { CLOSE_REQUESTED_EVENT, SHELL_EVENT_DOM_NAME } from "../native";
import { readItem, removeItem, writeItem } from "../native/storage";
import type { UploadQueueItem } from "./uploadEntryRules";
import { parseStoredUploadQueue, serializeUploadQueue, uploadQueueKey, type StoredUploadQueue } from "./uploadStoredQueueRules";
import { applyItemUpdates, getUploadState as get, updateItems, useUploadStore, type UploadState } from "./uploadStore";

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
let queueWriteTimer: ReturnType<typeof setTimeout> | undefined;
let lastQueueWrite = Number.NEGATIVE_INFINITY;
/** Whether the queue in memory has changes that are not stored yet. */
let queueUnwritten = false;

/** Adds taking in their entries over several tasks; `finish` takes in the rest at once. */
export const addsInProgress = new Set<{ finish: () => void }>();

function writeQueueNow(): void {
  if (queueWriteTimer !== undefined) clearTimeout(queueWriteTimer);
  queueWriteTimer = undefined;
  queueUnwritten = false;
  lastQueueWrite = Date.now();
  persist(get());
}

export function scheduleQueueWrite(): void {
  queueUnwritten = true;
  if (queueWriteTimer !== undefined) return;
  queueWriteTimer = setTimeout(
    () => {
      queueWriteTimer = undefined;
      // An add still going schedules the write when it ends.
      if (addsInProgress.size === 0) writeQueueNow();
    },
    Math.max(0, lastQueueWrite + QUEUE_WRITE_INTERVAL_MS - Date.now()),
  );
}

/** Everything of the queue in memory goes to storage now: the page may be about to go away. */
export function settleUploadQueue(): void {
  for (const add of [...addsInProgress]) add.finish();
  applyItemUpdates();
  if (queueUnwritten) writeQueueNow();
}

useUploadStore.subscribe((state, before) => {
  if (state.restored !== before.restored) {
    // A queue taken in (or let go) is written as it stands, nothing of the last one pending.
    if (queueWriteTimer !== undefined) clearTimeout(queueWriteTimer);
    queueWriteTimer = undefined;
    queueUnwritten = false;
    persist(state);
  } else if (state.items !== before.items || state.workspaceDirectory !== before.workspaceDirectory) {
    if (state.items.length <= QUEUE_WRITE_AT_ONCE_MAX) writeQueueNow();
    else scheduleQueueWrite();
  }
});

if (typeof window !== "undefined") {
  window.addEventListener("pagehide", settleUploadQueue);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") settleUploadQueue();
  });
  // The desktop window's close button: the page that takes the request destroys the window soon.
  window.addEventListener(SHELL_EVENT_DOM_NAME, (event) => {
    if ((event as CustomEvent<{ event?: string } | null>).detail?.event === CLOSE_REQUESTED_EVENT) settleUploadQueue();
  });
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
export function applyToSpaceQueue(spaceId: number, update: (items: UploadQueueItem[]) => UploadQueueItem[]): void {
  if (get().spaceId === spaceId && get().restored) {
    updateItems(update);
    return;
  }
  const key = uploadQueueKey(spaceId);
  const text = readItem(key);
  const stored = text === null ? null : parseStoredUploadQueue(text);
  if (!stored) return;
  writeItem(key, serializeUploadQueue(update(stored.items), stored.workspaceDirectory));
}

/** Forgets writes still pending, as a fresh page load would. */
export function resetQueueWrites(): void {
  if (queueWriteTimer !== undefined) clearTimeout(queueWriteTimer);
  queueWriteTimer = undefined;
  lastQueueWrite = Number.NEGATIVE_INFINITY;
  queueUnwritten = false;
  addsInProgress.clear();
}
