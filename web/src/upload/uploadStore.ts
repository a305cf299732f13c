// The upload page's state: the queue of one space, its run's state and the import workspace,
// and the ways the queue is written. The page's life with a space, the stored queue, the run and
// the adding of entries live in modules of their own (uploadSpace, uploadPersistence,
// uploadQueueRun, uploadIntake) and change the queue through what this module exports. All of it
// belongs to one page life's upload state (uploadState.ts), which every function here is given.
import { createStore, type StoreApi } from "zustand/vanilla";
import { formatErrorMessage } from "../api";
import type { ImportWorkspaceScan } from "../native/types";
import { readItem } from "../native/storage";
import { pruneSelection } from "./uploadEditRules";
import {
  parseUploadMode,
  UPLOAD_MODE_KEY,
  type UploadMetadataMode,
  type UploadQueueFilter,
  type UploadQueueItem,
} from "./uploadEntryRules";
import { EMPTY_PROGRESS, type UploadProgress } from "./uploadTextRules";

export interface UploadState {
  /** The space the queue belongs to; 0 when none. */
  spaceId: number;
  /** Bumped whenever the page starts afresh; a run from an earlier life stops. */
  session: number;
  /** Whether the stored queue of `spaceId` has been taken in (nothing is written before). */
  restored: boolean;
  items: UploadQueueItem[];
  selection: Set<string>;
  filter: UploadQueueFilter;
  batchSinger: string;
  batchAlbum: string;
  notice: string;
  error: string;
  mode: UploadMetadataMode;
  picking: boolean;
  completed: UploadQueueItem[];
  checking: boolean;
  running: boolean;
  paused: boolean;
  pauseRequested: boolean;
  cancelRequested: boolean;
  progress: UploadProgress;
  workspace: ImportWorkspaceScan | null;
  workspaceDirectory: string | undefined;
  workspaceBusy: boolean;
}

function initialState(): UploadState {
  return {
    spaceId: 0,
    session: 0,
    restored: false,
    items: [],
    selection: new Set(),
    filter: "all",
    batchSinger: "",
    batchAlbum: "",
    notice: "",
    error: "",
    mode: parseUploadMode(readItem(UPLOAD_MODE_KEY)),
    picking: false,
    completed: [],
    checking: false,
    running: false,
    paused: false,
    pauseRequested: false,
    cancelRequested: false,
    progress: EMPTY_PROGRESS,
    workspace: null,
    workspaceDirectory: undefined,
    workspaceBusy: false,
  };
}

type ItemUpdate = (item: UploadQueueItem) => UploadQueueItem;

/** Results that arrived entry by entry and wait for the next batch (below). */
export interface ItemUpdates {
  updates: Map<string, ItemUpdate[]>;
  timer: ReturnType<typeof setTimeout> | undefined;
}

/** The queue's store and the results gathered for it: what the functions of this module are given. */
export interface UploadQueueState {
  readonly store: StoreApi<UploadState>;
  readonly itemUpdates: ItemUpdates;
}

/** The store as a page load starts it (the metadata mode read from storage). */
export function createUploadStore(): StoreApi<UploadState> {
  return createStore<UploadState>()(() => initialState());
}

export function createItemUpdates(): ItemUpdates {
  return { updates: new Map(), timer: undefined };
}

export function getUploadState(upload: UploadQueueState): UploadState {
  return upload.store.getState();
}

export function setUploadState(upload: UploadQueueState, change: Partial<UploadState>): void {
  upload.store.setState(change);
}

/** A new life with a space: the state starts afresh, keeping what the user last saw of messages, filter and batch texts (a page that is left drops them first). */
export function restartUploadState(upload: UploadQueueState, spaceId: number, session: number): void {
  const { filter, batchSinger, batchAlbum, notice, error, mode } = getUploadState(upload);
  setUploadState(upload, { ...initialState(), filter, batchSinger, batchAlbum, notice, error, mode, spaceId, session });
}

// ---------------------------------------------------------------------------------------------
// Writing the queue

export function setItems(upload: UploadQueueState, items: UploadQueueItem[], extra: Partial<UploadState> = {}): void {
  setUploadState(upload, { items, selection: pruneSelection(getUploadState(upload).selection, items), ...extra });
}

export function updateItems(
  upload: UploadQueueState,
  update: (items: UploadQueueItem[]) => UploadQueueItem[],
  extra: Partial<UploadState> = {},
): void {
  setItems(upload, update(getUploadState(upload).items), extra);
}

export function updateById(upload: UploadQueueState, id: string, update: ItemUpdate): void {
  updateItems(upload, (items) => items.map((item) => (item.id === id ? update(item) : item)));
}

/**
 * Results that arrive entry by entry (durations, tags) are gathered and applied to the queue
 * together a few times a second: one pass over the queue and one render for many entries, not
 * one for each of thousands.
 */
const ITEM_UPDATE_DELAY_MS = 100;

export function applyItemUpdates(upload: UploadQueueState): void {
  const pending = upload.itemUpdates;
  if (pending.timer !== undefined) clearTimeout(pending.timer);
  pending.timer = undefined;
  const updates = pending.updates;
  if (updates.size === 0) return;
  pending.updates = new Map();
  updateItems(upload, (items) =>
    items.map((item) => {
      const list = updates.get(item.id);
      return list ? list.reduce((current, update) => update(current), item) : item;
    }),
  );
}

/** Updates one entry with the next batch of results; an entry gone by then stays gone. */
export function updateByIdSoon(upload: UploadQueueState, id: string, update: ItemUpdate): void {
  const pending = upload.itemUpdates;
  const list = pending.updates.get(id);
  if (list) list.push(update);
  else pending.updates.set(id, [update]);
  pending.timer ??= setTimeout(() => applyItemUpdates(upload), ITEM_UPDATE_DELAY_MS);
}

export function clearMessages(upload: UploadQueueState): void {
  setUploadState(upload, { notice: "", error: "" });
}

export function showFailure(upload: UploadQueueState, failure: unknown): void {
  setUploadState(upload, { error: formatErrorMessage(failure) });
}
