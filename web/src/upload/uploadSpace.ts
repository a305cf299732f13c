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
import { applyToSpaceQueue, settleUploadQueue, takeStoredQueue } from "./uploadPersistence";
import { cachedCatalogue, fetchSongsForRun, RUN_INVALIDATED_FAMILIES, type CatalogueMemo } from "./uploadQueries";
import { entriesInFlight, RunStoppedError, runUploadQueue, SPACE_CHANGED_TEXT } from "./uploadQueueRun";
import type { UploadCatalogue } from "./uploadMatchRules";
import { CatalogueTasks, guardedService, type CatalogueService } from "./uploadRun";
import { getUploadState as get, restartUploadState, setUploadState as set, updateItems, type UploadQueueState } from "./uploadStore";
import type { UploadPageState } from "./uploadState";

/** The page's life with one space: the query cache it attached and the shared lookups of that space. */
export interface UploadSpaceLife {
  queryClient: QueryClient | null;
  tasks: CatalogueTasks;
  readonly catalogue: CatalogueMemo;
}

export function createSpaceLife(upload: UploadQueueState): UploadSpaceLife {
  return { queryClient: null, tasks: catalogueTasks(upload, 0), catalogue: { last: null } };
}

/** The query cache of the page showing the queue. */
export function uploadQueryClient(upload: UploadPageState): QueryClient {
  const client = upload.space.queryClient;
  if (!client) throw new Error("upload store used before the page attached its query cache");
  return client;
}

/** The catalogue of the page's space as the query cache holds it now. */
export function catalogue(upload: UploadPageState): UploadCatalogue {
  const client = upload.space.queryClient;
  return client ? cachedCatalogue(client, get(upload).spaceId, upload.space.catalogue) : { singers: [], albums: [], songs: [] };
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
function assertRunSpace(upload: UploadQueueState, spaceId: number): void {
  if (get(upload).spaceId !== spaceId || useSpaceStore.getState().currentSpaceId !== spaceId) throw new RunStoppedError(SPACE_CHANGED_TEXT);
}

/** The shared lookups of one page life with one space; each request checks that space first. */
function catalogueTasks(upload: UploadQueueState, spaceId: number): CatalogueTasks {
  return new CatalogueTasks(
    guardedService(catalogueService, () => assertRunSpace(upload, spaceId)),
    () => get(upload).workspace,
  );
}

/** The page's life with one space begins: everything of the queue starts afresh from storage. */
export function openUploadSpace(upload: UploadPageState, spaceId: number, client: QueryClient): void {
  settleUploadQueue(upload);
  upload.space.queryClient = client;
  upload.space.tasks = catalogueTasks(upload, spaceId);
  const session = get(upload).session + 1;
  restartUploadState(upload, spaceId, session);
  if (spaceId <= 0) return;
  const stored = takeStoredQueue(spaceId);
  const sending = entriesInFlight(upload.inFlight, spaceId);
  const items = sending
    ? stored.items.map((item) => (sending.has(item.id) ? { ...item, status: "uploading" as const } : item))
    : stored.items;
  set(upload, { items, workspaceDirectory: stored.workspaceDirectory, restored: true });
  const directory = stored.workspaceDirectory;
  if (directory && isDesktopShell()) {
    invokeCommand("scan_import_workspace", { directory }).then(
      (scan) => {
        if (get(upload).session === session) set(upload, { workspace: scan });
      },
      () => undefined,
    );
  }
}

/** The page goes away: a run still going stops taking entries. */
export function leaveUploadPage(upload: UploadPageState): void {
  settleUploadQueue(upload);
  const state = get(upload);
  // What the page showed goes with it: the page shown again has no message, shows every entry and
  // has empty batch texts. The queue itself stays in storage.
  set(upload, {
    session: state.session + 1,
    cancelRequested: state.running || state.checking ? true : state.cancelRequested,
    notice: "",
    error: "",
    filter: "all",
    batchSinger: "",
    batchAlbum: "",
  });
}

export async function runUpload(upload: UploadPageState): Promise<void> {
  const start = get(upload);
  if (start.running || start.checking || start.spaceId <= 0) return;
  const spaceId = start.spaceId;
  const session = start.session;
  const assertActive = () => assertRunSpace(upload, spaceId);
  await runUploadQueue({
    spaceId,
    inFlight: upload.inFlight,
    belongs: () => get(upload).spaceId === spaceId && get(upload).session === session,
    assertActive,
    state: () => get(upload),
    set: (change) => set(upload, change),
    updateItems: (update) => updateItems(upload, update),
    updateRunItems: (update) => applyToSpaceQueue(upload, spaceId, update),
    fetchSongs: () => fetchSongsForRun(uploadQueryClient(upload), spaceId),
    precheck: (item) => UploadApi.precheck(item.fileName, item.fileSize, item.fileFormat, spaceId),
    invalidate: () =>
      Promise.all(
        RUN_INVALIDATED_FAMILIES.map((queryKey) =>
          uploadQueryClient(upload)
            .invalidateQueries({ queryKey })
            .catch(() => undefined),
        ),
      ),
    tasks: upload.space.tasks,
    readAudio: readUploadAudio,
    readLyric: (item) => readUploadLyric(upload.tags, item),
    artworkFile: artworkToFile,
    uploadSong: (form) => UploadApi.uploadSong(form),
  });
}

export function pauseUpload(upload: UploadPageState): void {
  set(upload, { pauseRequested: true, notice: "正在暂停，等待当前上传中的歌曲完成..." });
}

export function cancelUpload(upload: UploadPageState): void {
  set(upload, { cancelRequested: true, pauseRequested: false, paused: false, notice: "正在取消，等待当前上传中的歌曲完成..." });
}
