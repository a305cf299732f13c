// Entries coming into the queue: the pickers, files chosen in the browser, a mounted lyric, and
// what is read for new entries in the background (durations, and tags through the tag cache).
import { browserFileRef, mapWithConcurrency } from "../shared/localFile";
import { probeAudioDuration } from "../shared/media/probeAudioDuration";
import { invokeCommand, isDesktopShell, toAssetUrl } from "../native";
import { useUploadIntentStore } from "../shared/selection";
import { lyricsToBytes, resolveLocalTags } from "../tags";
import { scheduleQueueWrite } from "./uploadPersistence";
import { queueItemFileRef, type UploadQueueItem, type UploadSource } from "./uploadEntryRules";
import { applyUploadTags, planUploadEntries, type UploadEntryInput } from "./uploadIntakeRules";
import { addedNotice } from "./uploadTextRules";
import { catalogue } from "./uploadSpace";
import {
  clearMessages,
  getUploadState as get,
  setItems,
  setUploadState as set,
  showFailure,
  updateById,
  updateByIdSoon,
} from "./uploadStore";
import type { UploadPageState } from "./uploadState";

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
export async function addUploadEntries(
  upload: UploadPageState,
  entries: readonly UploadEntryInput[],
  source: UploadSource = "songs",
): Promise<UploadQueueItem[]> {
  const start = get(upload);
  const addsInProgress = upload.queueWrites.adds;
  const intent = useUploadIntentStore.getState().intent;
  const albumIntent = intent?.type === "album" ? intent : null;
  const options = { source, mode: start.mode, intent: albumIntent, catalogue: catalogue(upload), now: Date.now() };
  const added: UploadQueueItem[] = [];
  let duplicates = 0;
  let next = 0;
  const take = (count: number) => {
    const planned = planUploadEntries(get(upload).items, entries.slice(next, next + count), options);
    next += count;
    duplicates += planned.duplicates;
    if (planned.added.length > 0) {
      added.push(...planned.added);
      setItems(upload, [...get(upload).items, ...planned.added]);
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
    if (added.length > 0) scheduleQueueWrite(upload);
  }
  if (get(upload).session !== start.session) return added;
  const notice = addedNotice(source, added.length, duplicates, entries.length, albumIntent);
  if (notice !== null) set(upload, { notice });
  if (added.length > 0) {
    void probeUploadDurations(upload, added);
    if (start.mode === "smart") void readUploadTags(upload, added);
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

async function probeUploadDurations(upload: UploadPageState, added: readonly UploadQueueItem[]): Promise<void> {
  const session = get(upload).session;
  await mapWithConcurrency(added, PROBES_AT_ONCE, async (item) => {
    if (get(upload).session !== session) return;
    const seconds = Math.round((await probeOne(item).catch(() => undefined)) ?? 0);
    if (seconds > 0 && get(upload).session === session) updateByIdSoon(upload, item.id, (current) => ({ ...current, duration: seconds }));
  });
}

async function readUploadTags(upload: UploadPageState, added: readonly UploadQueueItem[]): Promise<void> {
  const session = get(upload).session;
  await mapWithConcurrency(added, 4, async (item) => {
    const tags = await resolveLocalTags(upload.tags, queueItemFileRef(item)).catch(() => undefined);
    if (!tags || get(upload).session !== session || !get(upload).items.some((current) => current.id === item.id)) return;
    const found = {
      title: tags.title,
      singer: tags.singer,
      album: tags.album,
      lyricBytes: lyricsToBytes(tags.lyrics),
      artwork: tags.artwork,
    };
    updateByIdSoon(upload, item.id, (current) => applyUploadTags(current, found, catalogue(upload)));
  });
}

// ---------------------------------------------------------------------------------------------
// Pickers and lyrics

export async function pickAudioFiles(upload: UploadPageState): Promise<void> {
  clearMessages(upload);
  set(upload, { picking: true });
  try {
    const entries = await invokeCommand("select_audio_entries", {});
    await addUploadEntries(upload, entries ?? [], "songs");
  } catch (failure) {
    showFailure(upload, failure);
  } finally {
    set(upload, { picking: false });
  }
}

/** Files chosen in the browser's file input. */
export async function addBrowserFiles(upload: UploadPageState, files: readonly File[]): Promise<void> {
  set(upload, { picking: true });
  try {
    await addUploadEntries(
      upload,
      files.map((file) => browserFileRef(file)),
      "songs",
    );
  } finally {
    set(upload, { picking: false });
  }
}

export async function pickAudioFolder(upload: UploadPageState): Promise<void> {
  clearMessages(upload);
  if (!isDesktopShell()) {
    set(upload, { error: "文件夹扫描需要在桌面客户端中使用。" });
    return;
  }
  set(upload, { picking: true });
  try {
    const scan = await invokeCommand("select_audio_directory_entries", {});
    if (scan) {
      await addUploadEntries(upload, scan.entries, "songs");
      if (scan.entries.length === 0) set(upload, { notice: "这个文件夹里没有扫描到支持的音频文件。" });
    }
  } catch (failure) {
    showFailure(upload, failure);
  } finally {
    set(upload, { picking: false });
  }
}

export async function mountLyric(upload: UploadPageState, id: string): Promise<void> {
  clearMessages(upload);
  if (!isDesktopShell()) {
    set(upload, { notice: "歌词挂载需要在桌面客户端中操作。" });
    return;
  }
  const session = get(upload).session;
  try {
    const path = await invokeCommand("select_lyric_file", {});
    if (!path) return;
    const reply = await invokeCommand("read_local_file_bytes", { path });
    if (get(upload).session !== session || !get(upload).items.some((item) => item.id === id)) return;
    updateById(upload, id, (item) => ({ ...item, lyricPath: path, lyricBytes: reply.bytes, lyricSource: "file" }));
    set(upload, { notice: "歌词文件已挂到当前条目，上传入库时会统一处理编码并保存为 UTF-8。" });
  } catch (failure) {
    showFailure(upload, failure);
  }
}
