import type { LocalAudioEntry } from "../native";
import { invokeCommand, isDesktopShell, toAssetUrl } from "../native";
import type { PlayableSong } from "../shared/songs";
import { markScan, timeScanStep } from "../shared/scanProfile";
import { buildLocalMetadataKey, fileExtension, mapWithConcurrency, playableSource, songFilePath, songFileRef } from "../shared/localFile";
import {
  getCachedLocalMetadata,
  readEmbeddedTags,
  resolveLocalMetadata,
  resolveLocalMetadataMany,
  type LocalMetadata,
  type TagState,
} from "../tags";
import { mapInSlices, sliceClock } from "../shared/yieldToFrame";
import { probeAudioDuration } from "../shared/media/probeAudioDuration";
import { decodeLyricBytes } from "./lyricBytes";
import type { DownloadRecord } from "../downloads/downloadHistoryStore";
import { buildLocalSong, DOWNLOAD_FALLBACK_NAME, localTagFields, type LocalSong } from "./localSong";

/** How many files a scan reads at once, and how many songs the metadata pass brings up to date at once. */
const SCAN_CONCURRENCY = 4;
const REFRESH_CONCURRENCY = 4;

/** What the scans and passes of one page life read through and keep. */
export interface LocalScanState {
  /** The page life's tag reader and cache. */
  readonly tags: TagState;
  /**
   * What the tags of a file gave its song in this page, by metadata key: the cover address and
   * lyric text a scan or the metadata pass left on it. A song that still shows exactly these has
   * nothing more to get from the cache until its file changes (the pass would hand it back as it
   * is), so the pass over a list does not look up again every song without a cover or an embedded
   * lyric after each change of the list. It starts empty with each page load: a song restored from
   * storage has lost its cover address and is looked up once.
   */
  readonly settled: Map<string, { coverUrl?: string; lyricText?: string }>;
  /**
   * The lyric file text each song a scan built in this page was built with, by metadata key: with
   * the file unchanged (the same key) and the same text beside it, a new scan would build that song
   * again exactly, so it keeps the one in the list. Empty with each page load, as the list then has
   * lost its runtime fields (covers, lyric texts) and its songs are built anew.
   */
  readonly sidecarTexts: Map<string, string | undefined>;
}

export function createLocalScanState(tags: TagState): LocalScanState {
  return { tags, settled: new Map(), sidecarTexts: new Map() };
}

function settle<T extends PlayableSong>(scan: LocalScanState, key: string, song: T): T {
  scan.settled.set(key, { coverUrl: song.coverUrl, lyricText: song.lyricText });
  return song;
}

function isSettled(scan: LocalScanState, key: string, song: PlayableSong): boolean {
  const settled = scan.settled.get(key);
  return settled !== undefined && settled.coverUrl === song.coverUrl && settled.lyricText === song.lyricText;
}

/**
 * Local songs of a native scan. Tags are resolved once per file, the files the metadata cache does
 * not know read four at a time, their records written to the cache in batches that neither the
 * reads nor the list wait for.
 */
function songOfEntry(
  scan: LocalScanState,
  entry: LocalAudioEntry,
  key: string,
  sidecarLyricText: string | undefined,
  meta: LocalMetadata | undefined,
): LocalSong {
  const song = buildLocalSong({
    fileName: entry.fileName,
    path: entry.path,
    fileSize: entry.fileSize,
    fileFormat: entry.fileFormat,
    modifiedAt: entry.modifiedAt,
    sidecarLyricText,
    metadataKey: key,
    metadata: localTagFields(meta),
  });
  // The lyric text is not stored with the list: its file is, to be read again after a restart.
  if (entry.lyricPath && sidecarLyricText) song.lyricPath = entry.lyricPath;
  if (!hasTagFields(meta)) song.noEmbeddedTags = true;
  scan.sidecarTexts.set(key, sidecarLyricText);
  // The song holds the cached cover and the cached lyric before its sidecar's, as the pass would.
  return settle(scan, key, song);
}

/** The lyric file path a song built from an entry with this lyric text keeps. */
function keptLyricPath(entry: LocalAudioEntry, sidecarLyricText: string | undefined): string | undefined {
  return entry.lyricPath && sidecarLyricText ? entry.lyricPath : undefined;
}

/**
 * The song of `previous` that a scan of this entry would build again as it is: one this page built
 * from the same file (path, size, time and format) with the same lyric file text beside it. It
 * keeps what the passes gave it since (its duration, a cover or lyric brought back).
 */
function unchangedSong(
  scan: LocalScanState,
  entry: LocalAudioEntry,
  key: string,
  sidecarLyricText: string | undefined,
  previous: Map<string, LocalSong>,
): LocalSong | undefined {
  const song = previous.get(key);
  if (!song || song.localPath !== entry.path || !scan.sidecarTexts.has(key)) return undefined;
  if (scan.sidecarTexts.get(key) !== sidecarLyricText || song.lyricPath !== keptLyricPath(entry, sidecarLyricText)) return undefined;
  return song;
}

/**
 * The songs of a scan's entries, in their order. A song of `previous` (the list shown) whose file
 * and lyric file are unchanged is kept as it is, without a look at its tags; only the other entries
 * are resolved.
 */
export async function entriesToLocalSongs(
  scan: LocalScanState,
  entries: LocalAudioEntry[],
  previous: readonly LocalSong[] = [],
): Promise<LocalSong[]> {
  const byKey = new Map<string, LocalSong>();
  for (const song of previous) if (song.localMetadataKey && !song.browserObjectUrl) byKey.set(song.localMetadataKey, song);
  const keys = entries.map((entry) => buildLocalMetadataKey(entry));
  const sidecars = await mapInSlices(entries, (entry) => decodeLyricBytes(entry.lyricBytes));
  const kept = entries.map((entry, i) => unchangedSong(scan, entry, keys[i], sidecars[i], byKey));
  const changed = entries.filter((_, i) => !kept[i]);
  // An entry is a file reference as it stands: the tag reader takes its path, name, size, time and format.
  const metas = await resolveLocalMetadataMany(scan.tags, changed, SCAN_CONCURRENCY).catch(() => changed.map(() => undefined));
  let next = 0;
  // A large folder's songs take longer to build than a frame lasts: they are built in slices.
  const songs = await timeScanStep("songs built", () =>
    mapInSlices(entries, (entry, i) => kept[i] ?? songOfEntry(scan, entry, keys[i], sidecars[i], metas[next++])),
  );
  markScan("songs built");
  return songs;
}

/**
 * A local mp3 or FLAC file's duration from its head, as the tag reader has it (in this page's memory
 * after a scan, else one bounded read): a song whose cached record was written without one (or whose
 * scan found none) gets it without a media element, which for some streams tells no length at all.
 */
async function headDuration(scan: LocalScanState, song: PlayableSong): Promise<number | undefined> {
  if (!song.localPath || song.browserObjectUrl) return undefined;
  const tags = await readEmbeddedTags(scan.tags, songFileRef(song)).catch(() => undefined);
  return tags?.duration;
}

/**
 * Fills in, one song at a time, the durations of songs without one: from the file's head where it
 * tells, else from a media element; the same list when nothing changed.
 */
export async function fillMissingDurations<T extends PlayableSong>(scan: LocalScanState, songs: T[]): Promise<T[]> {
  let changed = false;
  const out = songs.slice();
  const clock = sliceClock();
  for (let i = 0; i < out.length; i++) {
    const song = out[i];
    if (song.duration) continue;
    if (clock.due()) await clock.pause();
    const duration = (await headDuration(scan, song)) ?? (await probeAudioDuration(playableSource(song)));
    if (duration) {
      out[i] = { ...song, duration };
      changed = true;
    }
  }
  return changed ? out : songs;
}

const COMPARED_FIELDS = [
  "title",
  "singerName",
  "albumTitle",
  "coverUrl",
  "lyricText",
  "localMetadataKey",
  "duration",
  "noEmbeddedTags",
] as const;

/** Whether a file's metadata holds anything of its tags (a duration alone is none). */
function hasTagFields(meta: LocalMetadata | undefined): meta is LocalMetadata {
  return Boolean(meta && (meta.title || meta.singer || meta.album || meta.lyrics || meta.coverUrl));
}

/** The text of a song's lyric file, read again; nothing when it is gone or cannot be read. */
async function readLyricFile(path: string): Promise<string | undefined> {
  const reply = await invokeCommand("read_local_file_bytes", { path }).catch(() => null);
  return reply ? decodeLyricBytes(reply.bytes) || undefined : undefined;
}

/** A song without lyric text gets its lyric file's again, when it has one. */
async function withLyricFile<T extends PlayableSong>(song: T): Promise<T> {
  if (song.lyricText || typeof song.lyricPath !== "string" || !song.lyricPath) return song;
  const text = await readLyricFile(song.lyricPath);
  return text ? { ...song, lyricText: text } : song;
}

/** A song with what its file's tags gave: titles, the cover when it had none, lyrics, duration. */
function withTags<T extends PlayableSong>(song: T, key: string, meta: LocalMetadata | undefined): T {
  const next: T = { ...song, localMetadataKey: key };
  if (meta?.duration) next.duration = meta.duration;
  if (!hasTagFields(meta)) return { ...next, noEmbeddedTags: true };
  delete (next as PlayableSong).noEmbeddedTags;
  if (meta.title?.trim()) next.title = meta.title.trim();
  if (meta.singer?.trim()) next.singerName = meta.singer.trim();
  if (meta.album?.trim()) next.albumTitle = meta.album.trim();
  if (!song.coverUrl && meta.coverUrl) next.coverUrl = meta.coverUrl;
  if (meta.lyrics?.trim()) next.lyricText = meta.lyrics.trim();
  return next;
}

async function refreshOne<T extends PlayableSong>(scan: LocalScanState, song: T): Promise<T> {
  const ref = songFileRef(song);
  if (!ref.path || song.browserObjectUrl) return song;
  const key = buildLocalMetadataKey(ref);
  if (key === song.localMetadataKey) {
    if ((song.coverUrl && song.lyricText) || isSettled(scan, key, song)) return song;
    const cached = await getCachedLocalMetadata(scan.tags, ref);
    if (cached) {
      if (!cached.coverUrl && !cached.lyrics) return settle(scan, key, await withLyricFile(song));
      const lyrics = cached.lyrics?.trim();
      return settle(
        scan,
        key,
        await withLyricFile({ ...song, coverUrl: song.coverUrl || cached.coverUrl, lyricText: lyrics || song.lyricText }),
      );
    }
    // The cache has nothing for it. A file known to have no tags has nothing to give; for any other
    // the record was trimmed (the cache keeps the newest 1,000), so the file is read again below and
    // its record written back.
    if (song.noEmbeddedTags) return settle(scan, key, await withLyricFile(song));
  }
  const meta = await resolveLocalMetadata(scan.tags, ref).catch(() => undefined);
  return settle(scan, key, await withLyricFile(withTags(song, key, meta)));
}

/** Brings titles, covers and lyrics of local songs up to date from the metadata cache and the files. */
export async function refreshLocalSongMetadata<T extends PlayableSong>(scan: LocalScanState, songs: T[]): Promise<T[]> {
  // Most songs of a long list are settled and come back at once, without a wait that would give
  // the thread back: the pass yields once a slice has used its budget.
  const clock = sliceClock();
  const next = await mapWithConcurrency(songs, REFRESH_CONCURRENCY, async (song) => {
    if (clock.due()) await clock.pause();
    return refreshOne(scan, song);
  });
  const changed = next.some((song, i) => COMPARED_FIELDS.some((field) => song[field] !== songs[i][field]));
  return changed ? next : songs;
}

/** Whether a song needs the metadata pass: a changed key, or no cover or lyric yet. */
export function needsMetadataRefresh(scan: LocalScanState, song: PlayableSong): boolean {
  if (!song.localPath || song.browserObjectUrl || !songFilePath(song)) return false;
  const key = buildLocalMetadataKey(songFileRef(song));
  if (key !== song.localMetadataKey) return true;
  return !(song.coverUrl && song.lyricText) && !isSettled(scan, key, song);
}

/** A downloaded song as a local song that plays offline from its file. */
export function downloadRecordToSong(record: DownloadRecord): LocalSong {
  const song: LocalSong = {
    id: record.filePath,
    localPath: record.filePath,
    cloudSongId: record.songId,
    title: record.title,
    singerName: record.singerName || DOWNLOAD_FALLBACK_NAME,
    albumTitle: record.albumTitle || DOWNLOAD_FALLBACK_NAME,
    fileSize: record.fileSize,
    fileFormat: record.fileFormat || fileExtension(record.fileName ?? ""),
    sourceType: "local",
  };
  if (isDesktopShell()) song.localAssetUrl = toAssetUrl(record.filePath);
  if (record.coverUrl) song.coverUrl = record.coverUrl;
  if (record.fullCoverUrl) song.fullCoverUrl = record.fullCoverUrl;
  if (record.lyricText) song.lyricText = record.lyricText;
  return song;
}
