// A local file's tags as the pages show them: looked up in the page's memory, then the database,
// else read from the file and stored; and the cover addresses made for their pictures.
import { toUint8Array } from "../native";
import { buildLocalMetadataKey, mapWithConcurrency } from "../shared/localFile";
import { markScan, timeScanStep, timeScanWork } from "../shared/scanProfile";
import { beginScanWrites, clearRecords, getRecord, getRecords, putRecord, type DroppedRecords } from "./metadataDatabase";
import { readEmbeddedTags, tagFormatOf } from "./readEmbeddedTags";
import type { TagState } from "./tagState";
import type { EmbeddedTags, LocalFileRef, LocalMetadata, LocalMetadataRecord } from "./types";

/** What one page life keeps of the database's records and the addresses made for their covers. */
export interface KnownRecords {
  /** Cover addresses by record key, made once per record and reused for the life of the page. */
  readonly coverUrls: Map<string, string>;
  /**
   * Addresses of trimmed records. Pages (the local library, the player) may still show them, so
   * they are not revoked when the record goes; they are revoked when the user clears the cache,
   * after which those pages read their tags again.
   */
  readonly retiredCoverUrls: Set<string>;
  /**
   * What this page has read from or written to the database, by record key: a rescan of a library
   * finds its records here instead of reading each one (cover bytes and all) again. An entry goes
   * when its record is trimmed, purged or cleared, and all go when another party deletes or
   * upgrades the database.
   */
  readonly known: Map<string, LocalMetadata>;
}

export function createKnownRecords(): KnownRecords {
  return { coverUrls: new Map(), retiredCoverUrls: new Set(), known: new Map() };
}

/** What the records kept in memory follow of the records that leave the database. */
export function droppedRecordsOf(records: KnownRecords): DroppedRecords {
  return { one: (key, revoke) => forgetCover(records, key, revoke), all: () => records.known.clear() };
}

function knownRecord(tags: TagState, key: string): LocalMetadata | undefined {
  const meta = tags.records.known.get(key);
  return meta ? { ...meta } : undefined;
}

function rememberRecord(tags: TagState, key: string, meta: LocalMetadata): LocalMetadata {
  tags.records.known.set(key, { ...meta });
  return meta;
}

function forgetCover(records: KnownRecords, key: string, revoke: boolean): void {
  records.known.delete(key);
  const url = records.coverUrls.get(key);
  if (url === undefined) return;
  records.coverUrls.delete(key);
  if (revoke) URL.revokeObjectURL(url);
  else records.retiredCoverUrls.add(url);
}

function coverUrlFor(tags: TagState, record: LocalMetadataRecord): string | undefined {
  const { coverUrls, retiredCoverUrls } = tags.records;
  const artwork = record.artwork;
  if (!artwork?.bytes) return undefined;
  const bytes = toUint8Array(artwork.bytes);
  if (bytes.length === 0) return undefined;
  // A file chosen in the browser has no record key: every such file gets its own address (sharing
  // the empty key would show the first chosen file's cover for all of them).
  if (!record.key) {
    const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: artwork.mimeType || "image/jpeg" }));
    retiredCoverUrls.add(url);
    return url;
  }
  let url = coverUrls.get(record.key);
  if (!url) {
    url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: artwork.mimeType || "image/jpeg" }));
    coverUrls.set(record.key, url);
  }
  return url;
}

function toLocalMetadata(tags: TagState, record: LocalMetadataRecord): LocalMetadata {
  const meta: LocalMetadata = {};
  if (record.title !== undefined) meta.title = record.title;
  if (record.singer !== undefined) meta.singer = record.singer;
  if (record.album !== undefined) meta.album = record.album;
  if (record.genre !== undefined) meta.genre = record.genre;
  if (record.lyrics !== undefined) meta.lyrics = record.lyrics;
  if (record.duration) meta.duration = record.duration;
  const coverUrl = coverUrlFor(tags, record);
  if (coverUrl) meta.coverUrl = coverUrl;
  return meta;
}

function buildRecord(key: string, file: LocalFileRef, tags: EmbeddedTags | undefined): LocalMetadataRecord {
  const record: LocalMetadataRecord = {
    key,
    path: file.path,
    fileSize: file.fileSize ?? 0,
    modifiedAt: file.modifiedAt ?? 0,
    fileFormat: file.fileFormat ?? "",
    updatedAt: Date.now(),
  };
  if (tags) {
    for (const field of ["title", "singer", "album", "genre", "lyrics"] as const) {
      if (tags[field] !== undefined) record[field] = tags[field];
    }
    if (tags.artwork) record.artwork = tags.artwork;
    if (tags.duration) record.duration = tags.duration;
  }
  return record;
}

function hasUsefulTags(tags: EmbeddedTags | undefined): boolean {
  if (!tags) return false;
  return Boolean(tags.title || tags.singer || tags.album || tags.lyrics || tags.artwork);
}

/**
 * What a file without useful tags hands out: its duration alone, when its head told one. No record
 * is kept for it (a record is for tags), so a rescan reads its head again, as before.
 */
function durationOnly(tags: EmbeddedTags | undefined): LocalMetadata | undefined {
  return tags?.duration ? { duration: tags.duration } : undefined;
}

export async function resolveLocalMetadata(tags: TagState, file: LocalFileRef): Promise<LocalMetadata | undefined> {
  if (file.browserFile) {
    const found = await readEmbeddedTags(tags, file).catch(() => undefined);
    return toLocalMetadata(tags, buildRecord("", file, found));
  }
  const key = buildLocalMetadataKey(file);
  const known = knownRecord(tags, key);
  if (known) return known;
  const cached = await getRecord(tags.database, key).catch(() => undefined);
  if (cached) return rememberRecord(tags, key, toLocalMetadata(tags, cached));
  const found = await readEmbeddedTags(tags, file).catch(() => undefined);
  if (!hasUsefulTags(found)) return durationOnly(found);
  const record = buildRecord(key, file, found);
  const meta = toLocalMetadata(tags, record);
  await putRecord(tags.database, record).then(
    () => rememberRecord(tags, key, meta),
    () => undefined,
  );
  return meta;
}

/**
 * `resolveLocalMetadata` for many files at once, as a folder scan needs it: the records the page
 * does not know yet are looked up in one transaction, the files without one are read `concurrency`
 * at a time, and their new records are written once the reads have ended (or, in a large folder,
 * as they pile up), a batch a transaction. Resolves, in the files' order, once every file is
 * resolved; the batches are written after that, since the list need not wait for them (a failed
 * write is ignored, as a single resolve ignores it, and the file is read again next time). A lookup
 * asked for meanwhile queues behind those writes and finds their records. Never rejects.
 */
export async function resolveLocalMetadataMany(
  tags: TagState,
  files: readonly LocalFileRef[],
  concurrency: number,
): Promise<(LocalMetadata | undefined)[]> {
  const results = new Array<LocalMetadata | undefined>(files.length);
  const keys = files.map((file) => (file.browserFile ? "" : buildLocalMetadataKey(file)));
  const unknown: number[] = [];
  files.forEach((file, i) => {
    if (file.browserFile) return;
    const known = knownRecord(tags, keys[i]);
    if (known) results[i] = known;
    else unknown.push(i);
  });
  const stored =
    unknown.length > 0
      ? await timeScanStep("cache lookup", () => getRecords(tags.database, [...new Set(unknown.map((i) => keys[i]))])).catch(
          () => new Map<string, LocalMetadataRecord>(),
        )
      : new Map<string, LocalMetadataRecord>();
  const toRead: number[] = [];
  for (const i of files.keys()) {
    if (files[i].browserFile) {
      toRead.push(i);
      continue;
    }
    if (results[i]) continue;
    const record = stored.get(keys[i]);
    if (record) results[i] = knownRecord(tags, keys[i]) ?? rememberRecord(tags, keys[i], toLocalMetadata(tags, record));
    else toRead.push(i);
  }

  const writes = beginScanWrites(tags.database);
  // The same file twice in one list is read once.
  const reading = new Map<string, Promise<LocalMetadata | undefined>>();
  const resolveOne = async (i: number): Promise<LocalMetadata | undefined> => {
    const file = files[i];
    if (file.browserFile) return resolveLocalMetadata(tags, file);
    const found = await readEmbeddedTags(tags, file).catch(() => undefined);
    if (!hasUsefulTags(found)) return durationOnly(found);
    const record = buildRecord(keys[i], file, found);
    const meta = timeScanWork("cover address", () => toLocalMetadata(tags, record));
    writes.add(record, () => rememberRecord(tags, keys[i], meta));
    return { ...meta };
  };
  await mapWithConcurrency(toRead, concurrency, async (i) => {
    const key = keys[i];
    let pending = key ? reading.get(key) : undefined;
    if (!pending) {
      pending = timeScanStep("one file's tags (read, parse, cover)", () => resolveOne(i)).catch(() => undefined);
      if (key) reading.set(key, pending);
    }
    const meta = await pending;
    results[i] = meta && { ...meta };
  });
  writes.end();
  markScan("files resolved");
  return results;
}

export async function getCachedLocalMetadata(tags: TagState, file: LocalFileRef): Promise<LocalMetadata | undefined> {
  if (file.browserFile) return undefined;
  const key = buildLocalMetadataKey(file);
  const known = knownRecord(tags, key);
  if (known) return known;
  const record = await getRecord(tags.database, key).catch(() => undefined);
  return record ? rememberRecord(tags, key, toLocalMetadata(tags, record)) : undefined;
}

function tagsOf(source: LocalMetadataRecord | LocalMetadata): EmbeddedTags {
  const found: EmbeddedTags = {};
  for (const field of ["title", "singer", "album", "genre", "lyrics"] as const) {
    if (source[field] !== undefined) found[field] = source[field];
  }
  return found;
}

/**
 * The tags of a file with the picture's bytes, for sending them on (the upload queue): the cached
 * record when there is one, else the file's tags, stored as `resolveLocalMetadata` stores them, so
 * that a file the local page has read, or one read before a reload, is not read again. Rejects,
 * as `readEmbeddedTags` does, only when the file has to be read and the read fails.
 */
export async function resolveLocalTags(tags: TagState, file: LocalFileRef): Promise<EmbeddedTags | undefined> {
  // Other formats have no tags here: no database lookup for them either.
  const format = tagFormatOf(file);
  if (format !== "mp3" && format !== "flac") return undefined;
  if (file.browserFile) return readEmbeddedTags(tags, file);
  const key = buildLocalMetadataKey(file);
  // A record known to have no picture is all there in memory; a picture's bytes are only in the database.
  const known = tags.records.known.get(key);
  if (known && !known.coverUrl) return tagsOf(known);
  const record = await getRecord(tags.database, key).catch(() => undefined);
  if (record) {
    const found = tagsOf(record);
    if (record.artwork) found.artwork = record.artwork;
    return found;
  }
  const found = await readEmbeddedTags(tags, file);
  if (hasUsefulTags(found)) await putRecord(tags.database, buildRecord(key, file, found)).catch(() => undefined);
  return found;
}

export async function clearLocalMetadata(tags: TagState): Promise<void> {
  const records = tags.records;
  records.known.clear();
  for (const key of [...records.coverUrls.keys()]) forgetCover(records, key, true);
  for (const url of records.retiredCoverUrls) URL.revokeObjectURL(url);
  records.retiredCoverUrls.clear();
  try {
    await clearRecords(tags.database);
  } finally {
    // A scan's writes queued before the clear have ended by now and remembered their records:
    // those records are gone with the rest.
    records.known.clear();
  }
}
