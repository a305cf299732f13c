// The upload page's state: the queue of one space, its run and the import workspace. It lives as
// long as the page shows one space; the queue is kept in local storage per space.
import type { QueryClient } from "@tanstack/react-query";
import { create } from "zustand";
import { AlbumApi, SingerApi, UploadApi, formatErrorMessage } from "../api";
import type { Album, Singer, UploadPrecheck } from "../api/records";
import { useSpaceStore } from "../auth/spaceStore";
import { SongApi } from "../api";
import { listItems } from "../api/records";
import { mapWithConcurrency } from "../local/mapWithConcurrency";
import { probeAudioDuration } from "../local/localScan";
import { CLOSE_REQUESTED_EVENT, SHELL_EVENT_DOM_NAME, invokeCommand, isDesktopShell, toAssetUrl } from "../native";
import type { ImportWorkspaceScan, LocalAudioEntry } from "../native/types";
import { usePlayerStore } from "../player/store";
import { useLibrarySelectionStore, useUploadIntentStore } from "../shared/selection";
import { readItem, removeItem, writeItem } from "../shared/storage";
import { artworkToFile, lyricsToBytes, readEmbeddedTags } from "../tags";
import type { PageChange, PageId } from "../layout/navigation";
import { readLocalImageFile, readUploadAudio, readUploadLyric } from "./uploadFiles";
import { cachedCatalogue, fetchCatalogue, fetchSongsForRun, RUN_INVALIDATED_FAMILIES } from "./uploadQueries";
import {
  addedNotice,
  applyBatch,
  applyQueueTool,
  applyUploadTags,
  CHECKING_NOTICE,
  editItem,
  EMPTY_PROGRESS,
  fileExtension,
  keepDuplicateItem,
  matchesFilter,
  NO_CANDIDATES_TEXT,
  NONE_ALLOWED_TEXT,
  parseStoredUploadQueue,
  parseUploadMode,
  planUploadEntries,
  pruneSelection,
  recheckItems,
  refreshItems,
  retryFailed,
  runCandidates,
  runSummary,
  sameText,
  serializeUploadQueue,
  templateErrorText,
  toggleAll,
  UPLOAD_MODE_KEY,
  uploadQueueKey,
  type QueueTool,
  type UploadEditField,
  type UploadEntryInput,
  type UploadMetadataMode,
  type UploadProgress,
  type UploadQueueFilter,
  type UploadQueueItem,
  type UploadSource,
} from "./uploadRules";
import { CatalogueTasks, UPLOAD_WORKERS, guardedService, runWorkers, uploadOneItem, type CatalogueService } from "./uploadRun";

export const SPACE_CHANGED_TEXT = "当前空间已切换，本轮上传已停止。";

class RunStoppedError extends Error {}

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

const set = useUploadStore.setState;
const get = useUploadStore.getState;

let queryClient: QueryClient | null = null;

function client(): QueryClient {
  if (!queryClient) throw new Error("upload store used before the page attached its query cache");
  return queryClient;
}

export function catalogue() {
  return queryClient ? cachedCatalogue(queryClient, get().spaceId) : { singers: [], albums: [], songs: [] };
}

const catalogueService: CatalogueService = {
  listSingers: async (name) => listItems(await SingerApi.list(name)),
  createSinger: (input) => SingerApi.create(input),
  uploadAvatar: (singerId, file) => SingerApi.uploadAvatar(singerId, file),
  listAlbums: async (title, singerId) => listItems(await AlbumApi.list({ keyword: title, singerId })),
  createAlbum: (input) => AlbumApi.create(input),
  uploadCover: (albumId, file) => AlbumApi.uploadCover(albumId, file),
  readImage: (path) => readLocalImageFile(path),
  artworkFile: (artwork) => artworkToFile(artwork),
};

/** Throws once `spaceId` is not the space the page and the sign-in are in: a run of it sends nothing more. */
function assertRunSpace(spaceId: number): void {
  if (get().spaceId !== spaceId || useSpaceStore.getState().currentSpaceId !== spaceId) throw new RunStoppedError(SPACE_CHANGED_TEXT);
}

/** The shared lookups of one page life with one space; each request checks that space first. */
function catalogueTasks(spaceId: number): CatalogueTasks {
  return new CatalogueTasks(
    guardedService(catalogueService, () => assertRunSpace(spaceId)),
    () => get().workspace,
  );
}

let tasks = catalogueTasks(0);

/**
 * The uploads of the latest run while any is still on its way, with the entries being sent. The
 * run outlives its page: a page shown again shows those entries as uploading, and a new run
 * waits for them to end before it looks at the queue, so that nothing is sent twice and never
 * more than three uploads are open.
 */
let uploadsInFlight: { spaceId: number; ids: Set<string>; done: Promise<unknown> } | null = null;

// ---------------------------------------------------------------------------------------------
// Writing the queue

function setItems(items: UploadQueueItem[], extra: Partial<UploadState> = {}): void {
  set({ items, selection: pruneSelection(get().selection, items), ...extra });
}

function updateItems(update: (items: UploadQueueItem[]) => UploadQueueItem[], extra: Partial<UploadState> = {}): void {
  setItems(update(get().items), extra);
}

function updateById(id: string, update: (item: UploadQueueItem) => UploadQueueItem): void {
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

function applyItemUpdates(): void {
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
function updateByIdSoon(id: string, update: (item: UploadQueueItem) => UploadQueueItem): void {
  const list = itemUpdates.get(id);
  if (list) list.push(update);
  else itemUpdates.set(id, [update]);
  itemUpdateTimer ??= setTimeout(applyItemUpdates, ITEM_UPDATE_DELAY_MS);
}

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
const addsInProgress = new Set<{ finish: () => void }>();

function writeQueueNow(): void {
  if (queueWriteTimer !== undefined) clearTimeout(queueWriteTimer);
  queueWriteTimer = undefined;
  queueUnwritten = false;
  lastQueueWrite = Date.now();
  persist(get());
}

function scheduleQueueWrite(): void {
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

/** The page's life with one space begins: everything of the queue starts afresh from storage. */
export function openUploadSpace(spaceId: number, client: QueryClient): void {
  settleUploadQueue();
  queryClient = client;
  tasks = catalogueTasks(spaceId);
  const session = get().session + 1;
  const { filter, batchSinger, batchAlbum, notice, error, mode } = get();
  set({ ...initialState(), filter, batchSinger, batchAlbum, notice, error, mode, spaceId, session });
  if (spaceId <= 0) return;
  const key = uploadQueueKey(spaceId);
  const text = readItem(key);
  let stored = text === null ? null : parseStoredUploadQueue(text);
  if (text !== null && !stored) removeItem(key);
  stored ??= { items: [] };
  const sending = uploadsInFlight?.spaceId === spaceId ? uploadsInFlight.ids : undefined;
  const items = sending ? stored.items.map((item) => (sending.has(item.id) ? { ...item, status: "uploading" as const } : item)) : stored.items;
  set({ items, workspaceDirectory: stored.workspaceDirectory, restored: true });
  const directory = stored.workspaceDirectory;
  if (directory && isDesktopShell()) {
    invokeCommand("scan_import_workspace", { directory }).then(
      (scan) => {
        if (get().session === session) set({ workspace: scan });
      },
      () => undefined,
    );
  }
}

/** The page goes away: a run still going stops taking entries. */
export function leaveUploadPage(): void {
  settleUploadQueue();
  const state = get();
  set({ session: state.session + 1, cancelRequested: state.running || state.checking ? true : state.cancelRequested });
}

// ---------------------------------------------------------------------------------------------
// Adding entries

function clearMessages(): void {
  set({ notice: "", error: "" });
}

function showFailure(failure: unknown): void {
  set({ error: formatErrorMessage(failure) });
}

/**
 * Entries are planned and put into the queue this many at a time, with a yield to the page between
 * batches: a pick of thousands of files never holds the window in one long task, and the first
 * rows are on screen while the rest are still matched. The entries keep the order they came in.
 */
export const ADD_BATCH_SIZE = 250;

const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Adds entries to the queue and starts reading their durations and tags. A list of more than one
 * batch is taken in over several tasks; settling the queue (the page going away) takes in the
 * rest at once, so that a pick is never cut in half.
 */
export async function addUploadEntries(entries: readonly UploadEntryInput[], source: UploadSource = "songs"): Promise<UploadQueueItem[]> {
  const start = get();
  const intent = useUploadIntentStore.getState().intent;
  const albumIntent = intent?.type === "album" ? intent : null;
  const options = { source, mode: start.mode, intent: albumIntent, catalogue: catalogue(), now: Date.now() };
  const added: UploadQueueItem[] = [];
  let duplicates = 0;
  let next = 0;
  const take = (count: number) => {
    const planned = planUploadEntries(get().items, entries.slice(next, next + count), options);
    next += count;
    duplicates += planned.duplicates;
    if (planned.added.length > 0) {
      added.push(...planned.added);
      setItems([...get().items, ...planned.added]);
    }
  };
  take(ADD_BATCH_SIZE);
  if (next < entries.length) {
    const progress = { finish: () => take(entries.length - next) };
    addsInProgress.add(progress);
    try {
      while (next < entries.length) {
        await yieldToPage();
        if (!addsInProgress.has(progress)) return added;
        if (next < entries.length) take(ADD_BATCH_SIZE);
      }
    } finally {
      addsInProgress.delete(progress);
    }
    if (added.length > 0) scheduleQueueWrite();
  }
  if (get().session !== start.session) return added;
  const notice = addedNotice(source, added.length, duplicates, entries.length, albumIntent);
  if (notice !== null) set({ notice });
  if (added.length > 0) {
    void probeUploadDurations(added);
    if (start.mode === "smart") void readUploadTags(added);
  }
  return added;
}

async function probeOne(item: UploadQueueItem): Promise<number | undefined> {
  if (item.browserFile) {
    const address = URL.createObjectURL(item.browserFile);
    try {
      return await probeAudioDuration(address);
    } finally {
      URL.revokeObjectURL(address);
    }
  }
  if (isDesktopShell() && item.filePath) return probeAudioDuration(toAssetUrl(item.filePath));
  return undefined;
}

/**
 * Probes run a few at a time: a folder of thousands of files would otherwise put thousands of
 * media elements into one task and freeze the window.
 */
const PROBES_AT_ONCE = 6;

async function probeUploadDurations(added: readonly UploadQueueItem[]): Promise<void> {
  const session = get().session;
  await mapWithConcurrency(added, PROBES_AT_ONCE, async (item) => {
    if (get().session !== session) return;
    const seconds = Math.round((await probeOne(item).catch(() => undefined)) ?? 0);
    if (seconds > 0 && get().session === session) updateByIdSoon(item.id, (current) => ({ ...current, duration: seconds }));
  });
}

async function readUploadTags(added: readonly UploadQueueItem[]): Promise<void> {
  const session = get().session;
  await mapWithConcurrency(added, 4, async (item) => {
    const tags = await readEmbeddedTags({
      path: item.filePath,
      fileName: item.fileName,
      fileSize: item.fileSize,
      modifiedAt: item.modifiedAt,
      fileFormat: item.fileFormat,
      browserFile: item.browserFile,
    }).catch(() => undefined);
    if (!tags || get().session !== session || !get().items.some((current) => current.id === item.id)) return;
    const found = { title: tags.title, singer: tags.singer, album: tags.album, lyricBytes: lyricsToBytes(tags.lyrics), artwork: tags.artwork };
    updateByIdSoon(item.id, (current) => applyUploadTags(current, found, catalogue()));
  });
}

// ---------------------------------------------------------------------------------------------
// Pickers and lyrics

export async function pickAudioFiles(): Promise<void> {
  clearMessages();
  set({ picking: true });
  try {
    const entries = await invokeCommand("select_audio_entries", {});
    await addUploadEntries(entries ?? [], "songs");
  } catch (failure) {
    showFailure(failure);
  } finally {
    set({ picking: false });
  }
}

/** Files chosen in the browser's file input. */
export async function addBrowserFiles(files: readonly File[]): Promise<void> {
  set({ picking: true });
  try {
    await addUploadEntries(
      files.map((file) => ({
        path: file.name,
        fileName: file.name,
        fileSize: file.size,
        modifiedAt: file.lastModified || 0,
        fileFormat: fileExtension(file.name),
        browserFile: file,
      })),
      "songs",
    );
  } finally {
    set({ picking: false });
  }
}

export async function pickAudioFolder(): Promise<void> {
  clearMessages();
  if (!isDesktopShell()) {
    set({ error: "文件夹扫描需要在桌面客户端中使用。" });
    return;
  }
  set({ picking: true });
  try {
    const scan = await invokeCommand("select_audio_directory_entries", {});
    if (scan) {
      await addUploadEntries(scan.entries, "songs");
      if (scan.entries.length === 0) set({ notice: "这个文件夹里没有扫描到支持的音频文件。" });
    }
  } catch (failure) {
    showFailure(failure);
  } finally {
    set({ picking: false });
  }
}

export async function mountLyric(id: string): Promise<void> {
  clearMessages();
  if (!isDesktopShell()) {
    set({ notice: "歌词挂载需要在桌面客户端中操作。" });
    return;
  }
  const session = get().session;
  try {
    const path = await invokeCommand("select_lyric_file", {});
    if (!path) return;
    const reply = await invokeCommand("read_local_file_bytes", { path });
    if (get().session !== session || !get().items.some((item) => item.id === id)) return;
    updateById(id, (item) => ({ ...item, lyricPath: path, lyricBytes: reply.bytes, lyricSource: "file" }));
    set({ notice: "歌词文件已挂到当前条目，上传入库时会统一处理编码并保存为 UTF-8。" });
  } catch (failure) {
    showFailure(failure);
  }
}

// ---------------------------------------------------------------------------------------------
// Editing and tools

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
    const fresh = await fetchCatalogue(client(), spaceId);
    if (get().session !== session) return;
    updateItems((items) => refreshItems(items, fresh), { notice: "已刷新云端歌手、专辑和歌曲数据，并重新检查当前上传队列。" });
  } catch (failure) {
    if (get().session === session) showFailure(failure);
  }
}

// ---------------------------------------------------------------------------------------------
// The run

export function pauseUpload(): void {
  set({ pauseRequested: true, notice: "正在暂停，等待当前上传中的歌曲完成..." });
}

export function cancelUpload(): void {
  set({ cancelRequested: true, pauseRequested: false, paused: false, notice: "正在取消，等待当前上传中的歌曲完成..." });
}

/**
 * Applies a change to the run's entries: in the page while it still shows the run's space, else
 * to the queue stored for that space, so that a switch never loses or mixes up what was uploaded.
 */
function applyToRunSpace(spaceId: number, update: (items: UploadQueueItem[]) => UploadQueueItem[]): void {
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

export const WAITING_FOR_EARLIER_TEXT = "正在等待上一轮上传中的歌曲完成...";

/**
 * Steps 1 to 5 of a run: the last check against the space's songs, the candidates and their
 * prechecks. Resolves with the run list, or null when the run ends here (its text is shown).
 */
async function prepareRun(spaceId: number, belongs: () => boolean): Promise<UploadQueueItem[] | null> {
  const earlier = uploadsInFlight;
  if (earlier) {
    set({ notice: WAITING_FOR_EARLIER_TEXT });
    await earlier.done;
    if (!belongs()) return null;
  }
  assertRunSpace(spaceId);
  const songs = await fetchSongsForRun(client(), spaceId);
  if (!belongs()) return null;
  updateItems((items) => recheckItems(items, songs));
  const candidates = runCandidates(get().items);
  if (candidates.length === 0) {
    set({ error: NO_CANDIDATES_TEXT, notice: earlier ? "" : get().notice });
    return null;
  }

  set({ error: "", notice: CHECKING_NOTICE });
  let replies: UploadPrecheck[];
  try {
    replies = await Promise.all(
      candidates.map((item) => {
        assertRunSpace(spaceId);
        return UploadApi.precheck(item.fileName, item.fileSize, item.fileFormat, spaceId);
      }),
    );
  } catch (failure) {
    if (belongs()) set({ error: formatErrorMessage(failure) });
    return null;
  }
  if (!belongs()) return null;
  const prechecks = new Map(candidates.map((item, index) => [item.id, replies[index]]));
  updateItems((items) => items.map((item) => (prechecks.has(item.id) ? { ...item, precheck: prechecks.get(item.id) } : item)));
  const runList = candidates.filter((item) => prechecks.get(item.id)?.allowed === true).map((item) => ({ ...item, precheck: prechecks.get(item.id) }));
  if (runList.length === 0) {
    set({ error: NONE_ALLOWED_TEXT });
    return null;
  }
  return runList;
}

export async function runUpload(): Promise<void> {
  const start = get();
  if (start.running || start.checking || start.spaceId <= 0) return;
  const spaceId = start.spaceId;
  const session = start.session;
  // Only the run of the page life it started in changes the page's run state; a run whose page
  // went away (or showed another space) finishes the uploads it has on their way and ends quietly.
  const belongs = () => get().spaceId === spaceId && get().session === session;
  const assertActive = () => assertRunSpace(spaceId);
  const runTasks = tasks;

  set({ checking: true, error: "" });
  let runList: UploadQueueItem[] | null;
  try {
    runList = await prepareRun(spaceId, belongs);
  } catch (failure) {
    if (belongs()) set({ error: formatErrorMessage(failure) });
    runList = null;
  } finally {
    if (belongs()) set({ checking: false });
  }
  if (!runList) return;

  const progress: UploadProgress = { total: runList.length, completed: 0, success: 0, failed: 0 };
  set({ pauseRequested: false, cancelRequested: false, running: true, paused: false, progress: { ...progress }, notice: "", error: "" });
  const uploaded: UploadQueueItem[] = [];
  const sending = new Set<string>();
  const setStatus = (id: string, change: Partial<UploadQueueItem>) =>
    applyToRunSpace(spaceId, (items) => items.map((item) => (item.id === id ? { ...item, ...change } : item)));

  const workers = runWorkers(runList, UPLOAD_WORKERS, {
    shouldStop: () => get().pauseRequested || get().cancelRequested || !belongs(),
    work: async (copy) => {
      sending.add(copy.id);
      setStatus(copy.id, { status: "uploading", uploadError: undefined });
      try {
        await uploadOneItem(copy, {
          tasks: runTasks,
          readAudio: readUploadAudio,
          readLyric: readUploadLyric,
          artworkFile: artworkToFile,
          uploadSong: (form) => {
            assertActive();
            return UploadApi.uploadSong(form);
          },
          assertActive,
        });
        progress.success++;
        uploaded.push({ ...copy, status: "uploaded" });
        setStatus(copy.id, { status: "uploaded" });
      } catch (failure) {
        if (failure instanceof RunStoppedError) {
          // Not sent: it waits in its own space's queue for the next run there.
          setStatus(copy.id, { status: copy.status });
          return;
        }
        progress.failed++;
        setStatus(copy.id, { status: "failed", uploadError: formatErrorMessage(failure) });
      } finally {
        sending.delete(copy.id);
      }
      progress.completed++;
      if (belongs()) set({ progress: { ...progress } });
    },
  });
  const flight = { spaceId, ids: sending, done: workers.catch(() => undefined) };
  uploadsInFlight = flight;
  await flight.done;
  if (uploadsInFlight === flight) uploadsInFlight = null;

  const uploadedIds = new Set(uploaded.map((item) => item.id));
  applyToRunSpace(spaceId, (items) => items.filter((item) => !uploadedIds.has(item.id)));
  if (!belongs()) return;

  await Promise.all(RUN_INVALIDATED_FAMILIES.map((queryKey) => client().invalidateQueries({ queryKey }).catch(() => undefined)));
  if (!belongs()) return;

  const state = get();
  const end = state.cancelRequested ? "cancelled" : state.pauseRequested ? "paused" : "finished";
  set({
    completed: [...uploaded, ...state.completed],
    notice: runSummary(end, progress),
    paused: end === "paused",
    filter: progress.failed > 0 ? "failed" : state.filter,
    running: false,
    pauseRequested: false,
    cancelRequested: false,
  });
}

// ---------------------------------------------------------------------------------------------
// The import workspace

async function workspaceAction(action: () => Promise<void>): Promise<void> {
  clearMessages();
  set({ workspaceBusy: true });
  const session = get().session;
  try {
    await action();
  } catch (failure) {
    if (get().session === session) showFailure(failure);
  } finally {
    if (get().session === session) set({ workspaceBusy: false });
  }
}

function takeScan(scan: ImportWorkspaceScan): void {
  set({ workspace: scan, workspaceDirectory: scan.directory });
}

export function chooseWorkspace(): Promise<void> {
  if (!isDesktopShell()) {
    clearMessages();
    set({ error: "资料包工作区需要在桌面客户端中使用。" });
    return Promise.resolve();
  }
  return workspaceAction(async () => {
    const session = get().session;
    const directory = await invokeCommand("select_import_workspace", {});
    if (!directory) return;
    const scan = await invokeCommand("scan_import_workspace", { directory });
    if (get().session !== session) return;
    takeScan(scan);
    set({ notice: scan.initialized ? "已识别资料包工作区。" : "已选择文件夹，可以初始化或补齐资料包结构。" });
  });
}

export function initializeWorkspace(): Promise<void> {
  const directory = get().workspace?.directory;
  if (!directory) return Promise.resolve();
  return workspaceAction(async () => {
    const session = get().session;
    const scan = await invokeCommand("initialize_import_workspace", { directory });
    if (get().session !== session) return;
    takeScan(scan);
    set({ notice: "资料包结构已初始化或补齐，不会覆盖已存在的 Excel 和文件。" });
  });
}

export function scanWorkspace(): Promise<void> {
  const directory = get().workspace?.directory;
  if (!directory) return Promise.resolve();
  return workspaceAction(async () => {
    const session = get().session;
    const scan = await invokeCommand("scan_import_workspace", { directory });
    if (get().session !== session) return;
    takeScan(scan);
    await addUploadEntries(scan.entries as LocalAudioEntry[], "package");
    if (get().session !== session) return;
    if (scan.templateErrors.length > 0) set({ error: templateErrorText(scan.templateErrors) });
    if (scan.entries.length === 0) set({ notice: "资料包里还没有扫描到支持的音频文件。" });
  });
}

export async function openWorkspaceFolder(): Promise<void> {
  const directory = get().workspace?.directory;
  if (!directory) return;
  set({ error: "" });
  try {
    await invokeCommand("open_path", { path: directory });
  } catch (failure) {
    showFailure(failure);
  }
}

// ---------------------------------------------------------------------------------------------
// The completed list

export async function playCompleted(item: UploadQueueItem): Promise<void> {
  set({ error: "" });
  const title = item.title.trim();
  if (!title) return;
  try {
    const reply = await SongApi.list({ keyword: title, pageNum: 1, pageSize: 100 });
    const song = listItems(reply).find(
      (s) =>
        sameText(s.title, title) &&
        (!item.singer.trim() || sameText(s.singerName ?? "", item.singer)) &&
        (!item.album.trim() || sameText(s.albumTitle || s.albumName || "", item.album)),
    );
    if (!song) {
      set({ error: `没有找到歌曲“${title}”，请刷新音乐库后重试。` });
      return;
    }
    usePlayerStore.getState().setQueueAndPlay([{ ...song, sourceType: "cloud" }], 0);
    set({ notice: `正在播放《${song.title}》。` });
  } catch (failure) {
    showFailure(failure);
  }
}

export async function openCompletedSinger(name: string, onPageChange: (page: PageId) => void): Promise<void> {
  set({ error: "" });
  const trimmed = name.trim();
  try {
    const singer: Singer | undefined = listItems(await SingerApi.list(trimmed)).find((s) => sameText(s.name, trimmed));
    if (!singer) {
      set({ error: `没有找到歌手“${trimmed}”，请刷新音乐库后重试。` });
      return;
    }
    useLibrarySelectionStore.getState().openSinger(singer);
    onPageChange("library-singer-detail");
  } catch (failure) {
    showFailure(failure);
  }
}

export async function openCompletedAlbum(title: string, singer: string, onPageChange: (page: PageId) => void): Promise<void> {
  set({ error: "" });
  const trimmed = title.trim();
  try {
    const album: Album | undefined = listItems(await AlbumApi.list(trimmed)).find(
      (a) => sameText(a.title, trimmed) && (!singer.trim() || sameText(a.singerName ?? "", singer)),
    );
    if (!album) {
      set({ error: `没有找到专辑“${trimmed}”，请刷新音乐库后重试。` });
      return;
    }
    useLibrarySelectionStore.getState().openAlbum(album);
    onPageChange("library-album-detail");
  } catch (failure) {
    showFailure(failure);
  }
}

export function openLibraryTab(tab: "songs" | "singers", onPageChange: PageChange): void {
  onPageChange("library", { libraryTab: tab });
}

/** For tests: the store as a fresh page load has it. */
export function resetUploadStore(): void {
  if (queueWriteTimer !== undefined) clearTimeout(queueWriteTimer);
  queueWriteTimer = undefined;
  lastQueueWrite = Number.NEGATIVE_INFINITY;
  queueUnwritten = false;
  addsInProgress.clear();
  dropItemUpdates();
  tasks = catalogueTasks(0);
  uploadsInFlight = null;
  queryClient = null;
  set(initialState());
}
