import { toUint8Array } from "../native";
import { buildLocalMetadataKey, mapWithConcurrency } from "../shared/localFile";
import { readEmbeddedTags, tagFormatOf } from "./readEmbeddedTags";
import type { EmbeddedTags, LocalFileRef, LocalMetadata, LocalMetadataRecord, LocalMetadataStats } from "./types";

export const METADATA_DB_NAME = "music-local-media-cache";
const DB_VERSION = 1;
const STORE = "metadata";
const UPDATED_INDEX = "updatedAt";
export const METADATA_RECORD_LIMIT = 1000;
const DAY_MS = 86_400_000;

/** Cover addresses by record key, made once per record and reused for the life of the page. */
const coverUrls = new Map<string, string>();
/**
 * Addresses of trimmed records. Pages (the local library, the player) may still show them, so they
 * are not revoked when the record goes; they are revoked when the user clears the cache, after which
 * those pages read their tags again.
 */
const retiredCoverUrls = new Set<string>();
/**
 * What this page has read from or written to the database, by record key: a rescan of a library
 * finds its records here instead of reading each one (cover bytes and all) again. An entry goes
 * when its record is trimmed, purged or cleared, and all go when another party deletes or
 * upgrades the database.
 */
const knownRecords = new Map<string, LocalMetadata>();

/** For tests: forget what the database held, as a new page load would. */
export function forgetKnownRecords(): void {
  knownRecords.clear();
}

function knownRecord(key: string): LocalMetadata | undefined {
  const meta = knownRecords.get(key);
  return meta ? { ...meta } : undefined;
}

function rememberRecord(key: string, meta: LocalMetadata): LocalMetadata {
  knownRecords.set(key, { ...meta });
  return meta;
}

function openDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(METADATA_DB_NAME, DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) {
        const store = db.createObjectStore(STORE, { keyPath: "key" });
        store.createIndex(UPDATED_INDEX, UPDATED_INDEX, { unique: false });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("无法打开本地缓存数据库"));
    request.onblocked = () => reject(new Error("本地缓存数据库被占用"));
  });
}

/**
 * One connection shared by the operations that overlap or follow closely (a scan of thousands of
 * files would otherwise open and close a connection for every read and write). It is let go as
 * soon as another connection asks to delete or upgrade the database, when the browser closes it,
 * and after a short idle spell, so that the database is never held open for long; the next
 * operation then opens a fresh one. A failed open is not kept: the next operation tries again.
 */
const IDLE_CLOSE_MS = 1000;
let shared: { factory: IDBFactory; db: Promise<IDBDatabase> } | null = null;
let activeOperations = 0;
let idleTimer: ReturnType<typeof setTimeout> | undefined;

function dropShared(db?: IDBDatabase): void {
  const current = shared;
  shared = null;
  if (idleTimer !== undefined) {
    clearTimeout(idleTimer);
    idleTimer = undefined;
  }
  if (db) db.close();
  else void current?.db.then((open) => open.close()).catch(() => undefined);
}

function acquireDatabase(): Promise<IDBDatabase> {
  if (idleTimer !== undefined) {
    clearTimeout(idleTimer);
    idleTimer = undefined;
  }
  if (shared && shared.factory === indexedDB) return shared.db;
  if (shared) dropShared();
  const entry = { factory: indexedDB, db: openDatabase() };
  shared = entry;
  entry.db.then(
    (db) => {
      const release = () => {
        if (shared === entry) shared = null;
        db.close();
      };
      db.onversionchange = () => {
        knownRecords.clear();
        release();
      };
      db.onclose = () => {
        if (shared === entry) shared = null;
      };
    },
    () => {
      if (shared === entry) shared = null;
    },
  );
  return entry.db;
}

function releaseDatabase(): void {
  activeOperations = Math.max(0, activeOperations - 1);
  if (activeOperations > 0 || !shared) return;
  const entry = shared;
  if (idleTimer !== undefined) clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    idleTimer = undefined;
    if (shared === entry && activeOperations === 0) {
      shared = null;
      void entry.db.then((db) => db.close()).catch(() => undefined);
    }
  }, IDLE_CLOSE_MS);
}

/**
 * Begins a transaction on the shared connection and hands it to `begin` at once, in the same turn,
 * so that its first requests are placed before the engine may commit an idle transaction. A
 * connection found closing is replaced once.
 */
async function openTransaction<T>(mode: IDBTransactionMode, begin: (tx: IDBTransaction) => T): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    const db = await acquireDatabase();
    let tx: IDBTransaction;
    try {
      tx = db.transaction(STORE, mode);
    } catch (error) {
      if (shared) dropShared();
      if (attempt >= 1 || (error as DOMException)?.name !== "InvalidStateError") throw error;
      continue;
    }
    return begin(tx);
  }
}

type StoreWork<T> = (store: IDBObjectStore, done: (value: T) => void) => void;

interface PendingOperation {
  mode: IDBTransactionMode;
  groupable: boolean;
  work: StoreWork<unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

/**
 * Operations wait in one queue and run in the order they were asked for, one transaction at a
 * time. Single record reads and single record writes that queue up behind a running transaction
 * (the four files a scan resolves at a time) share the next transaction, since a transaction costs
 * far more than the record it carries; every other operation has a transaction of its own.
 */
const queue: PendingOperation[] = [];
let pumping = false;

function withStore<T>(mode: IDBTransactionMode, work: StoreWork<T>, groupable = false): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    activeOperations += 1;
    queue.push({
      mode,
      groupable,
      work: work as StoreWork<unknown>,
      resolve: (value) => {
        releaseDatabase();
        resolve(value as T);
      },
      reject: (error) => {
        releaseDatabase();
        reject(error);
      },
    });
    if (!pumping) void pump();
  });
}

async function pump(): Promise<void> {
  pumping = true;
  try {
    while (queue.length > 0) {
      const first = queue[0];
      let count = 1;
      if (first.groupable) {
        while (count < queue.length && queue[count].groupable && queue[count].mode === first.mode) count += 1;
      }
      await runTransaction(queue.splice(0, count));
    }
  } finally {
    pumping = false;
  }
}

/**
 * Runs the operations in one transaction. An operation whose work throws fails alone; a failed or
 * aborted transaction fails every operation in it; each one's value is handed out once the
 * transaction has completed.
 */
async function runTransaction(operations: PendingOperation[]): Promise<void> {
  try {
    // Waits until the transaction has ended; only a failure to begin it lands here.
    await openTransaction(operations[0].mode, (tx) => startOperations(tx, operations));
  } catch (error) {
    for (const operation of operations) operation.reject(error);
  }
}

/** Places the operations' requests; the promise resolves once the transaction has ended. */
function startOperations(tx: IDBTransaction, operations: PendingOperation[]): Promise<void> {
  const store = tx.objectStore(STORE);
  return new Promise<void>((finished) => {
    const results = new Map<PendingOperation, unknown>();
    const running: PendingOperation[] = [];
    let settled = false;
    const settle = (ok: boolean, error?: unknown) => {
      if (settled) return;
      settled = true;
      for (const operation of running) {
        if (ok) operation.resolve(results.get(operation));
        else operation.reject(error);
      }
      finished();
    };
    tx.oncomplete = () => settle(true);
    const fail = () => settle(false, tx.error ?? new Error("本地缓存数据库操作失败"));
    tx.onerror = fail;
    tx.onabort = fail;
    for (const operation of operations) {
      try {
        operation.work(store, (value) => {
          results.set(operation, value);
        });
        running.push(operation);
      } catch (error) {
        operation.reject(error);
      }
    }
    if (running.length === 0) {
      try {
        tx.abort();
      } catch {
        // already finished
      }
      settle(true);
    }
  });
}

function forgetCover(key: string, revoke: boolean): void {
  knownRecords.delete(key);
  const url = coverUrls.get(key);
  if (url === undefined) return;
  coverUrls.delete(key);
  if (revoke) URL.revokeObjectURL(url);
  else retiredCoverUrls.add(url);
}

function coverUrlFor(record: LocalMetadataRecord): string | undefined {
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

function toLocalMetadata(record: LocalMetadataRecord): LocalMetadata {
  const meta: LocalMetadata = {};
  if (record.title !== undefined) meta.title = record.title;
  if (record.singer !== undefined) meta.singer = record.singer;
  if (record.album !== undefined) meta.album = record.album;
  if (record.genre !== undefined) meta.genre = record.genre;
  if (record.lyrics !== undefined) meta.lyrics = record.lyrics;
  const coverUrl = coverUrlFor(record);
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
  }
  return record;
}

function hasUsefulTags(tags: EmbeddedTags | undefined): boolean {
  if (!tags) return false;
  return Boolean(tags.title || tags.singer || tags.album || tags.lyrics || tags.artwork);
}

function getRecord(key: string): Promise<LocalMetadataRecord | undefined> {
  return withStore<LocalMetadataRecord | undefined>(
    "readonly",
    (store, done) => {
      const request = store.get(key);
      request.onsuccess = () => done(request.result as LocalMetadataRecord | undefined);
    },
    true,
  );
}

/** Keeps at most the limit of records, deleting the oldest written first. */
export function trimLocalMetadata(limit = METADATA_RECORD_LIMIT): Promise<void> {
  return withStore<void>("readwrite", (store) => {
    const countRequest = store.count();
    countRequest.onsuccess = () => {
      let excess = countRequest.result - limit;
      if (excess <= 0) return;
      const cursorRequest = store.index(UPDATED_INDEX).openCursor();
      cursorRequest.onsuccess = () => {
        const cursor = cursorRequest.result;
        if (!cursor || excess <= 0) return;
        const key = (cursor.value as LocalMetadataRecord).key;
        cursor.delete();
        forgetCover(key, false);
        excess -= 1;
        cursor.continue();
      };
    };
  });
}

/**
 * Trims run one after another. A write that completes while a trim waits to begin leaves it to
 * that trim, which will see the write; one that completes while a trim runs queues one more. So
 * every write is followed by a trim that counts it, without a trim per write in a scan.
 */
let lastTrim: Promise<void> = Promise.resolve();
let trimWaiting = false;
function requestTrim(): void {
  if (trimWaiting) return;
  trimWaiting = true;
  lastTrim = lastTrim.then(() => {
    trimWaiting = false;
    return trimLocalMetadata().catch(() => undefined);
  });
}

/** The trim that follows the last write; tests wait for it. */
export function pendingTrim(): Promise<void> {
  return lastTrim;
}

async function putRecord(record: LocalMetadataRecord): Promise<void> {
  await withStore<void>(
    "readwrite",
    (store) => {
      store.put(record);
    },
    true,
  );
  requestTrim();
}

export async function resolveLocalMetadata(file: LocalFileRef): Promise<LocalMetadata | undefined> {
  if (file.browserFile) {
    const tags = await readEmbeddedTags(file).catch(() => undefined);
    return toLocalMetadata(buildRecord("", file, tags));
  }
  const key = buildLocalMetadataKey(file);
  const known = knownRecord(key);
  if (known) return known;
  const cached = await getRecord(key).catch(() => undefined);
  if (cached) return rememberRecord(key, toLocalMetadata(cached));
  const tags = await readEmbeddedTags(file).catch(() => undefined);
  if (!hasUsefulTags(tags)) return undefined;
  const record = buildRecord(key, file, tags);
  const meta = toLocalMetadata(record);
  await putRecord(record).then(
    () => rememberRecord(key, meta),
    () => undefined,
  );
  return meta;
}

/** Several records in one read-only transaction; a key without a record is absent from the map. */
function getRecords(keys: string[]): Promise<Map<string, LocalMetadataRecord>> {
  return withStore<Map<string, LocalMetadataRecord>>("readonly", (store, done) => {
    const found = new Map<string, LocalMetadataRecord>();
    done(found);
    for (const key of keys) {
      const request = store.get(key);
      request.onsuccess = () => {
        if (request.result) found.set(key, request.result as LocalMetadataRecord);
      };
    }
  });
}

/** How many new records one write transaction of a scan carries. */
const WRITE_BATCH = 32;

/** The batches of new records a scan has handed on to the database and that have not ended yet. */
let scanWrites: Promise<void> = Promise.resolve();

/** Resolves once every batch written so far has ended (written or failed); tests wait for it. */
export function pendingMetadataWrites(): Promise<void> {
  return scanWrites;
}

/**
 * `resolveLocalMetadata` for many files at once, as a folder scan needs it: the records the page
 * does not know yet are looked up in one transaction, the files without one are read `concurrency`
 * at a time, and their new records are written in batches, each batch one transaction that the
 * reads do not wait for. Resolves, in the files' order, once every file is resolved; the last
 * batches go on being written after that, since the list need not wait for them (a failed write is
 * ignored, as a single resolve ignores it, and the file is read again next time). A lookup asked
 * for meanwhile queues behind those writes and finds their records. Never rejects.
 */
export async function resolveLocalMetadataMany(
  files: readonly LocalFileRef[],
  concurrency: number,
): Promise<(LocalMetadata | undefined)[]> {
  const results = new Array<LocalMetadata | undefined>(files.length);
  const keys = files.map((file) => (file.browserFile ? "" : buildLocalMetadataKey(file)));
  const unknown: number[] = [];
  files.forEach((file, i) => {
    if (file.browserFile) return;
    const known = knownRecord(keys[i]);
    if (known) results[i] = known;
    else unknown.push(i);
  });
  const stored =
    unknown.length > 0
      ? await getRecords([...new Set(unknown.map((i) => keys[i]))]).catch(() => new Map<string, LocalMetadataRecord>())
      : new Map<string, LocalMetadataRecord>();
  const toRead: number[] = [];
  for (const i of files.keys()) {
    if (files[i].browserFile) {
      toRead.push(i);
      continue;
    }
    if (results[i]) continue;
    const record = stored.get(keys[i]);
    if (record) results[i] = knownRecord(keys[i]) ?? rememberRecord(keys[i], toLocalMetadata(record));
    else toRead.push(i);
  }

  const writes: Promise<void>[] = [];
  let batch: { key: string; record: LocalMetadataRecord; meta: LocalMetadata }[] = [];
  const flush = () => {
    if (batch.length === 0) return;
    const records = batch;
    batch = [];
    writes.push(
      withStore<void>("readwrite", (store) => {
        for (const { record } of records) store.put(record);
      }).then(
        () => {
          for (const { key, meta } of records) rememberRecord(key, meta);
          requestTrim();
        },
        () => undefined,
      ),
    );
  };
  // The same file twice in one list is read once.
  const reading = new Map<string, Promise<LocalMetadata | undefined>>();
  const resolveOne = async (i: number): Promise<LocalMetadata | undefined> => {
    const file = files[i];
    if (file.browserFile) return resolveLocalMetadata(file);
    const tags = await readEmbeddedTags(file).catch(() => undefined);
    if (!hasUsefulTags(tags)) return undefined;
    const record = buildRecord(keys[i], file, tags);
    const meta = toLocalMetadata(record);
    batch.push({ key: keys[i], record, meta });
    if (batch.length >= WRITE_BATCH) flush();
    return { ...meta };
  };
  await mapWithConcurrency(toRead, concurrency, async (i) => {
    const key = keys[i];
    let pending = key ? reading.get(key) : undefined;
    if (!pending) {
      pending = resolveOne(i).catch(() => undefined);
      if (key) reading.set(key, pending);
    }
    const meta = await pending;
    results[i] = meta && { ...meta };
  });
  flush();
  const previous = scanWrites;
  scanWrites = Promise.all([previous, ...writes]).then(() => undefined);
  return results;
}

export async function getCachedLocalMetadata(file: LocalFileRef): Promise<LocalMetadata | undefined> {
  if (file.browserFile) return undefined;
  const key = buildLocalMetadataKey(file);
  const known = knownRecord(key);
  if (known) return known;
  const record = await getRecord(key).catch(() => undefined);
  return record ? rememberRecord(key, toLocalMetadata(record)) : undefined;
}

function tagsOf(source: LocalMetadataRecord | LocalMetadata): EmbeddedTags {
  const tags: EmbeddedTags = {};
  for (const field of ["title", "singer", "album", "genre", "lyrics"] as const) {
    if (source[field] !== undefined) tags[field] = source[field];
  }
  return tags;
}

/**
 * The tags of a file with the picture's bytes, for sending them on (the upload queue): the cached
 * record when there is one, else the file's tags, stored as `resolveLocalMetadata` stores them, so
 * that a file the local page has read, or one read before a reload, is not read again. Rejects,
 * as `readEmbeddedTags` does, only when the file has to be read and the read fails.
 */
export async function resolveLocalTags(file: LocalFileRef): Promise<EmbeddedTags | undefined> {
  // Other formats have no tags here: no database lookup for them either.
  const format = tagFormatOf(file);
  if (format !== "mp3" && format !== "flac") return undefined;
  if (file.browserFile) return readEmbeddedTags(file);
  const key = buildLocalMetadataKey(file);
  // A record known to have no picture is all there in memory; a picture's bytes are only in the database.
  const known = knownRecords.get(key);
  if (known && !known.coverUrl) return tagsOf(known);
  const record = await getRecord(key).catch(() => undefined);
  if (record) {
    const tags = tagsOf(record);
    if (record.artwork) tags.artwork = record.artwork;
    return tags;
  }
  const tags = await readEmbeddedTags(file);
  if (hasUsefulTags(tags)) await putRecord(buildRecord(key, file, tags)).catch(() => undefined);
  return tags;
}

/** Deletes the records written more than `days` days ago (at least one day). */
export async function purgeLocalMetadata(days = 30): Promise<void> {
  const cutoff = Date.now() - Math.max(1, days) * DAY_MS;
  // Only a database that cannot be opened rejects; a failing step inside ends the purge quietly.
  await acquireDatabase();
  await withStore<void>("readwrite", (store) => {
    const request = store.index(UPDATED_INDEX).openCursor(IDBKeyRange.upperBound(cutoff));
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return;
      const key = (cursor.value as LocalMetadataRecord).key;
      cursor.delete();
      forgetCover(key, true);
      cursor.continue();
    };
  }).catch(() => undefined);
}

export async function clearLocalMetadata(): Promise<void> {
  knownRecords.clear();
  for (const key of [...coverUrls.keys()]) forgetCover(key, true);
  for (const url of retiredCoverUrls) URL.revokeObjectURL(url);
  retiredCoverUrls.clear();
  try {
    await withStore<void>("readwrite", (store) => {
      store.clear();
    });
  } finally {
    // A scan's writes queued before the clear have ended by now and remembered their records:
    // those records are gone with the rest.
    knownRecords.clear();
  }
}

const utf8 = new TextEncoder();

export function localMetadataStats(): Promise<LocalMetadataStats> {
  return withStore<LocalMetadataStats>("readonly", (store, done) => {
    const stats: LocalMetadataStats = { count: 0, artworkBytes: 0, lyricBytes: 0, totalBytes: 0 };
    done(stats);
    const request = store.openCursor();
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return;
      const record = cursor.value as LocalMetadataRecord;
      stats.count += 1;
      stats.artworkBytes += record.artwork?.bytes?.length ?? 0;
      stats.lyricBytes += record.lyrics ? utf8.encode(record.lyrics).length : 0;
      stats.totalBytes = stats.artworkBytes + stats.lyricBytes;
      cursor.continue();
    };
  });
}
