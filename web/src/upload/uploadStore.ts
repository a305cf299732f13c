// The upload page's state: the queue of one space, its run's state and the import workspace,
// and the ways the queue is written. The page's life with a space, the stored queue, the run and
// the adding of entries live in modules of their own (uploadSpace, uploadPersistence,
// uploadQueueRun, uploadIntake) and change the queue through what this module exports.
import { create } from "zustand";
import { formatErrorMessage } from "../api";
import type { ImportWorkspaceScan } from "../native/types";
import { readItem } from "../native/storage";
import { pruneSelection } from "./uploadEditRules";
import { parseUploadMode, UPLOAD_MODE_KEY, type UploadMetadataMode, type UploadQueueFilter, type UploadQueueItem } from "./uploadEntryRules";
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

export const useUploadStore = create<UploadState>()(() => initialState());

export const setUploadState = useUploadStore.setState;
export const getUploadState = useUploadStore.getState;
const set = setUploadState;
const get = getUploadState;

/** The store as a fresh page load has it. */
export function resetUploadState(): void {
  dropItemUpdates();
  set(initialState());
}

/** A new page life: the state starts afresh, keeping what the user last saw of messages, filter and batch texts. */
export function restartUploadState(spaceId: number, session: number): void {
  const { filter, batchSinger, batchAlbum, notice, error, mode } = get();
  set({ ...initialState(), filter, batchSinger, batchAlbum, notice, error, mode, spaceId, session });
}

// ---------------------------------------------------------------------------------------------
// Writing the queue

export function setItems(items: UploadQueueItem[], extra: Partial<UploadState> = {}): void {
  set({ items, selection: pruneSelection(get().selection, items), ...extra });
}

export function updateItems(update: (items: UploadQueueItem[]) => UploadQueueItem[], extra: Partial<UploadState> = {}): void {
  setItems(update(get().items), extra);
}

export function updateById(id: string, update: (item: UploadQueueItem) => UploadQueueItem): void {
  updateItems((items) => items.map((item) => (item.id === id ? update(item) : item)));
}

/**
 * Results that arrive entry by entry (durations, tags) are gathered and applied to the queue
 * together a few times a second: one pass over the queue and one render for many entries, not
 * one for each of thousands.
 */
const ITEM_UPDATE_DELAY_MS = 100;
let itemUpdates = new Map<string, ((item: UploadQueueItem) => UploadQueueItem)[]>();
let itemUpdateTimer: ReturnType<typeof setTimeout> | undefined;

export function applyItemUpdates(): void {
  if (itemUpdateTimer !== undefined) clearTimeout(itemUpdateTimer);
  itemUpdateTimer = undefined;
  const updates = itemUpdates;
  if (updates.size === 0) return;
  itemUpdates = new Map();
  updateItems((items) =>
    items.map((item) => {
      const list = updates.get(item.id);
      return list ? list.reduce((current, update) => update(current), item) : item;
    }),
  );
}

function dropItemUpdates(): void {
  if (itemUpdateTimer !== undefined) clearTimeout(itemUpdateTimer);
  itemUpdateTimer = undefined;
  itemUpdates = new Map();
}

/** Updates one entry with the next batch of results; an entry gone by then stays gone. */
export function updateByIdSoon(id: string, update: (item: UploadQueueItem) => UploadQueueItem): void {
  const list = itemUpdates.get(id);
  if (list) list.push(update);
  else itemUpdates.set(id, [update]);
  itemUpdateTimer ??= setTimeout(applyItemUpdates, ITEM_UPDATE_DELAY_MS);
}

export function clearMessages(): void {
  set({ notice: "", error: "" });
}

export function showFailure(failure: unknown): void {
  set({ error: formatErrorMessage(failure) });
}
