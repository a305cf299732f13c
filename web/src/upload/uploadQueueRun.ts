// An upload run over the queue: waiting for an earlier run's uploads, the last check against the
// space's songs, the prechecks, the workers and the run's end. The page's state, the space's
// queue and the service are passed in (as uploadRun.ts takes them for one entry).
import { formatErrorMessage } from "../api";
import type { Song, SongUploadForm, UploadPrecheck } from "../api/records";
import type { UploadQueueItem } from "./uploadEntryRules";
import { recheckItems, runCandidates } from "./uploadRunRules";
import { NO_CANDIDATES_TEXT, NONE_ALLOWED_TEXT, CHECKING_NOTICE, runSummary, type UploadProgress } from "./uploadTextRules";
import { UPLOAD_WORKERS, runWorkers, uploadOneItem, type OneUploadDeps } from "./uploadRun";
import type { UploadState } from "./uploadStore";

export const SPACE_CHANGED_TEXT = "当前空间已切换，本轮上传已停止。";
export const WAITING_FOR_EARLIER_TEXT = "正在等待上一轮上传中的歌曲完成...";

/** Thrown once a run may no longer send: its space is not the current one. */
export class RunStoppedError extends Error {}

type ItemsUpdate = (items: UploadQueueItem[]) => UploadQueueItem[];

/**
 * The uploads of the latest run while any is still on its way, with the entries being sent. The
 * run outlives its page: a page shown again shows those entries as uploading, and a new run
 * waits for them to end before it looks at the queue, so that nothing is sent twice and never
 * more than three uploads are open. One per page life, as long as the page.
 */
export interface UploadsInFlight {
  current: { spaceId: number; ids: Set<string>; done: Promise<unknown> } | null;
}

export function createUploadsInFlight(): UploadsInFlight {
  return { current: null };
}

export interface QueueRunDeps extends Pick<OneUploadDeps, "tasks" | "readAudio" | "readLyric" | "artworkFile" | "uploadSong"> {
  spaceId: number;
  /** The page life's runs still on their way. */
  inFlight: UploadsInFlight;
  /** Whether the page still shows the life the run started in: only then does the run change the page's run state. */
  belongs(): boolean;
  /** Throws a `RunStoppedError` once the run's space is not the current one. */
  assertActive(): void;
  state(): UploadState;
  set(change: Partial<UploadState>): void;
  /** Changes the page's queue. */
  updateItems(update: ItemsUpdate): void;
  /** Changes the run's entries wherever they are now: in the page, or in the space's stored queue. */
  updateRunItems(update: ItemsUpdate): void;
  /** The space's songs for the last check. */
  fetchSongs(): Promise<readonly Song[]>;
  precheck(item: UploadQueueItem): Promise<UploadPrecheck>;
  /** Lets the cached replies the run changed go. */
  invalidate(): Promise<unknown>;
}

/** The entries of the space being sent by a run that is still on its way. */
export function entriesInFlight(inFlight: UploadsInFlight, spaceId: number): ReadonlySet<string> | undefined {
  return inFlight.current?.spaceId === spaceId ? inFlight.current.ids : undefined;
}

/**
 * Steps 1 to 5 of a run: the last check against the space's songs, the candidates and their
 * prechecks. Resolves with the run list, or null when the run ends here (its text is shown).
 */
async function prepareRun(deps: QueueRunDeps): Promise<UploadQueueItem[] | null> {
  const { belongs, set } = deps;
  const earlier = deps.inFlight.current;
  if (earlier) {
    set({ notice: WAITING_FOR_EARLIER_TEXT });
    await earlier.done;
    if (!belongs()) return null;
  }
  deps.assertActive();
  const songs = await deps.fetchSongs();
  if (!belongs()) return null;
  deps.updateItems((items) => recheckItems(items, songs));
  const candidates = runCandidates(deps.state().items);
  if (candidates.length === 0) {
    set({ error: NO_CANDIDATES_TEXT, notice: earlier ? "" : deps.state().notice });
    return null;
  }

  set({ error: "", notice: CHECKING_NOTICE });
  let replies: UploadPrecheck[];
  try {
    replies = await Promise.all(
      candidates.map((item) => {
        deps.assertActive();
        return deps.precheck(item);
      }),
    );
  } catch (failure) {
    if (belongs()) set({ error: formatErrorMessage(failure) });
    return null;
  }
  if (!belongs()) return null;
  const prechecks = new Map(candidates.map((item, index) => [item.id, replies[index]]));
  deps.updateItems((items) => items.map((item) => (prechecks.has(item.id) ? { ...item, precheck: prechecks.get(item.id) } : item)));
  const runList = candidates
    .filter((item) => prechecks.get(item.id)?.allowed === true)
    .map((item) => ({ ...item, precheck: prechecks.get(item.id) }));
  if (runList.length === 0) {
    set({ error: NONE_ALLOWED_TEXT });
    return null;
  }
  return runList;
}

/**
 * One run of the queue. Only the run of the page life it started in changes the page's run state;
 * a run whose page went away (or showed another space) finishes the uploads it has on their way
 * and ends quietly.
 */
export async function runUploadQueue(deps: QueueRunDeps): Promise<void> {
  const { belongs, set, state } = deps;
  set({ checking: true, error: "" });
  let runList: UploadQueueItem[] | null;
  try {
    runList = await prepareRun(deps);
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
    deps.updateRunItems((items) => items.map((item) => (item.id === id ? { ...item, ...change } : item)));

  const workers = runWorkers(runList, UPLOAD_WORKERS, {
    shouldStop: () => state().pauseRequested || state().cancelRequested || !belongs(),
    work: async (copy) => {
      sending.add(copy.id);
      setStatus(copy.id, { status: "uploading", uploadError: undefined });
      try {
        await uploadOneItem(copy, {
          tasks: deps.tasks,
          readAudio: deps.readAudio,
          readLyric: deps.readLyric,
          artworkFile: deps.artworkFile,
          uploadSong: (form: SongUploadForm) => {
            deps.assertActive();
            return deps.uploadSong(form);
          },
          assertActive: deps.assertActive,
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
  const flight = { spaceId: deps.spaceId, ids: sending, done: workers.catch(() => undefined) };
  deps.inFlight.current = flight;
  await flight.done;
  if (deps.inFlight.current === flight) deps.inFlight.current = null;

  const uploadedIds = new Set(uploaded.map((item) => item.id));
  deps.updateRunItems((items) => items.filter((item) => !uploadedIds.has(item.id)));
  if (!belongs()) return;

  await deps.invalidate();
  if (!belongs()) return;

  const end = state().cancelRequested ? "cancelled" : state().pauseRequested ? "paused" : "finished";
  set({
    completed: [...uploaded, ...state().completed],
    notice: runSummary(end, progress),
    paused: end === "paused",
    filter: progress.failed > 0 ? "failed" : state().filter,
    running: false,
    pauseRequested: false,
    cancelRequested: false,
  });
}
