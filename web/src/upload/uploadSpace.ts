// The upload page's life with one space: the query cache the page attached, the catalogue the
// queue is matched against, the shared singer and album lookups, the queue taken in from storage
// and the run started from the page. It lives as long as the page shows one space.
import type { QueryClient } from "@tanstack/react-query";
import { AlbumApi, SingerApi, UploadApi } from "../api";
import { listItems } from "../api/records";
import { useSpaceStore } from "../auth/spaceStore";
import { invokeCommand, isDesktopShell } from "../native";
import { artworkToFile } from "../tags";
import { readLocalImageFile, readUploadAudio, readUploadLyric } from "./uploadFiles";
import { applyToSpaceQueue, resetQueueWrites, settleUploadQueue, takeStoredQueue } from "./uploadPersistence";
import { cachedCatalogue, fetchSongsForRun, RUN_INVALIDATED_FAMILIES } from "./uploadQueries";
import { entriesInFlight, forgetUploadsInFlight, RunStoppedError, runUploadQueue, SPACE_CHANGED_TEXT } from "./uploadQueueRun";
import type { UploadCatalogue } from "./uploadMatchRules";
import { CatalogueTasks, guardedService, type CatalogueService } from "./uploadRun";
import {
  getUploadState as get,
  resetUploadState,
  restartUploadState,
  setUploadState as set,
  updateItems,
} from "./uploadStore";

let queryClient: QueryClient | null = null;

/** The query cache of the page showing the queue. */
export function uploadQueryClient(): QueryClient {
  if (!queryClient) throw new Error("upload store used before the page attached its query cache");
  return queryClient;
}

/** The catalogue of the page's space as the query cache holds it now. */
export function catalogue(): UploadCatalogue {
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

/** The page's life with one space begins: everything of the queue starts afresh from storage. */
export function openUploadSpace(spaceId: number, client: QueryClient): void {
  settleUploadQueue();
  queryClient = client;
  tasks = catalogueTasks(spaceId);
  const session = get().session + 1;
  restartUploadState(spaceId, session);
  if (spaceId <= 0) return;
  const stored = takeStoredQueue(spaceId);
  const sending = entriesInFlight(spaceId);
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

export async function runUpload(): Promise<void> {
  const start = get();
  if (start.running || start.checking || start.spaceId <= 0) return;
  const spaceId = start.spaceId;
  const session = start.session;
  const assertActive = () => assertRunSpace(spaceId);
  await runUploadQueue({
    spaceId,
    belongs: () => get().spaceId === spaceId && get().session === session,
    assertActive,
    state: get,
    set,
    updateItems,
    updateRunItems: (update) => applyToSpaceQueue(spaceId, update),
    fetchSongs: () => fetchSongsForRun(uploadQueryClient(), spaceId),
    precheck: (item) => UploadApi.precheck(item.fileName, item.fileSize, item.fileFormat, spaceId),
    invalidate: () =>
      Promise.all(RUN_INVALIDATED_FAMILIES.map((queryKey) => uploadQueryClient().invalidateQueries({ queryKey }).catch(() => undefined))),
    tasks,
    readAudio: readUploadAudio,
    readLyric: readUploadLyric,
    artworkFile: artworkToFile,
    uploadSong: (form) => UploadApi.uploadSong(form),
  });
}

export function pauseUpload(): void {
  set({ pauseRequested: true, notice: "正在暂停，等待当前上传中的歌曲完成..." });
}

export function cancelUpload(): void {
  set({ cancelRequested: true, pauseRequested: false, paused: false, notice: "正在取消，等待当前上传中的歌曲完成..." });
}

/** For tests: the store as a fresh page load has it. */
export function resetUploadStore(): void {
  resetQueueWrites();
  tasks = catalogueTasks(0);
  forgetUploadsInFlight();
  queryClient = null;
  resetUploadState();
}
