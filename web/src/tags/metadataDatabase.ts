// The database of the tags read from local files: one IndexedDB store of records by key, its shared
// connection, the queue of operations that batches single reads and writes, the scan's batched
// writes, and the trim that keeps it at its limit.
import { markScan, timeScanStep, timeScanWork } from "../shared/scanProfile";
import { sliceClock } from "../shared/yieldToFrame";
import type { LocalMetadataRecord, LocalMetadataStats } from "./types";

export const METADATA_DB_NAME = "music-local-media-cache";
const DB_VERSION = 1;
const STORE = "metadata";
const UPDATED_INDEX = "updatedAt";
export const METADATA_RECORD_LIMIT = 1000;
const DAY_MS = 86_400_000;

/**
 * Told of records that leave the database without the page asking for that one record, so that
 * what the page keeps of them (the record it knows, its cover address) goes with them.
 */
export interface DroppedRecords {
  /** A trim or a purge deleted the record; `revoke` says whether its cover address may go too. */
  one(key: string, revoke: boolean): void;
  /** Another party deleted or upgraded the database: any record may be gone. */
  all(): void;
}

/**
 * The database as one page life uses it: the shared connection, the queue of operations, the
 * trims and the scans' writes (each described where it is used below), and who is told of
 * records that leave it.
 */
export interface MetadataDatabase {
  dropped: DroppedRecords | undefined;
  shared: { factory: IDBFactory; db: Promise<IDBDatabase> } | null;
  activeOperations: number;
  idleTimer: ReturnType<typeof setTimeout> | undefined;
  readonly queue: PendingOperation[];
  pumping: boolean;
  lastTrim: Promise<void>;
  trimWaiting: boolean;
  scanWrites: Promise<void>;
}

export function createMetadataDatabase(dropped?: DroppedRecords): MetadataDatabase {
  return {
    dropped,
    shared: null,
    activeOperations: 0,
    idleTimer: undefined,
    queue: [],
    pumping: false,
    lastTrim: Promise.resolve(),
    trimWaiting: false,
    scanWrites: Promise.resolve(),
  };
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

function dropShared(base: MetadataDatabase, db?: IDBDatabase): void {
  const current = base.shared;
  base.shared = null;
  if (base.idleTimer !== undefined) {
    clearTimeout(base.idleTimer);
    base.idleTimer = undefined;
  }
  if (db) db.close();
  else void current?.db.then((open) => open.close()).catch(() => undefined);
}

function acquireDatabase(base: MetadataDatabase): Promise<IDBDatabase> {
  if (base.idleTimer !== undefined) {
    clearTimeout(base.idleTimer);
    base.idleTimer = undefined;
  }
  if (base.shared && base.shared.factory === indexedDB) return base.shared.db;
  if (base.shared) dropShared(base);
  const entry = { factory: indexedDB, db: openDatabase() };
  base.shared = entry;
  entry.db.then(
    (db) => {
      const release = () => {
        if (base.shared === entry) base.shared = null;
        db.close();
      };
      db.onversionchange = () => {
        base.dropped?.all();
        release();
      };
      db.onclose = () => {
        if (base.shared === entry) base.shared = null;
      };
    },
    () => {
      if (base.shared === entry) base.shared = null;
    },
  );
  return entry.db;
}

function releaseDatabase(base: MetadataDatabase): void {
  base.activeOperations = Math.max(0, base.activeOperations - 1);
  if (base.activeOperations > 0 || !base.shared) return;
  const entry = base.shared;
  if (base.idleTimer !== undefined) clearTimeout(base.idleTimer);
  base.idleTimer = setTimeout(() => {
    base.idleTimer = undefined;
    if (base.shared === entry && base.activeOperations === 0) {
      base.shared = null;
      void entry.db.then((db) => db.close()).catch(() => undefined);
    }
  }, IDLE_CLOSE_MS);
}

/**
 * Begins a transaction on the shared connection and hands it to `begin` at once, in the same turn,
 * so that its first requests are placed before the engine may commit an idle transaction. A
 * connection found closing is replaced once.
 */
async function openTransaction<T>(base: MetadataDatabase, mode: IDBTransactionMode, begin: (tx: IDBTransaction) => T): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    const db = await acquireDatabase(base);
    let tx: IDBTransaction;
    try {
      tx = db.transaction(STORE, mode);
    } catch (error) {
      if (base.shared) dropShared(base);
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
function withStore<T>(base: MetadataDatabase, mode: IDBTransactionMode, work: StoreWork<T>, groupable = false): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    base.activeOperations += 1;
    base.queue.push({
      mode,
      groupable,
      work: work as StoreWork<unknown>,
      resolve: (value) => {
        releaseDatabase(base);
        resolve(value as T);
      },
      reject: (error) => {
        releaseDatabase(base);
        reject(error);
      },
    });
    if (!base.pumping) void pump(base);
  });
}

async function pump(base: MetadataDatabase): Promise<void> {
  const queue = base.queue;
  base.pumping = true;
  try {
    while (queue.length > 0) {
      const first = queue[0];
      let count = 1;
      if (first.groupable) {
        while (count < queue.length && queue[count].groupable && queue[count].mode === first.mode) count += 1;
      }
      await runTransaction(base, queue.splice(0, count));
    }
  } finally {
    base.pumping = false;
  }
}

/**
 * Runs the operations in one transaction. An operation whose work throws fails alone; a failed or
 * aborted transaction fails every operation in it; each one's value is handed out once the
 * transaction has completed.
 */
async function runTransaction(base: MetadataDatabase, operations: PendingOperation[]): Promise<void> {
  try {
    // Waits until the transaction has ended; only a failure to begin it lands here.
    await openTransaction(base, operations[0].mode, (tx) => startOperations(tx, operations));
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

export function getRecord(base: MetadataDatabase, key: string): Promise<LocalMetadataRecord | undefined> {
  return withStore<LocalMetadataRecord | undefined>(
    base,
    "readonly",
    (store, done) => {
      const request = store.get(key);
      request.onsuccess = () => done(request.result as LocalMetadataRecord | undefined);
    },
    true,
  );
}

/** Keeps at most the limit of records, deleting the oldest written first. */
export function trimLocalMetadata(base: MetadataDatabase, limit = METADATA_RECORD_LIMIT): Promise<void> {
  return withStore<void>(base, "readwrite", (store) => {
    const countRequest = store.count();
    countRequest.onsuccess = () => {
      let excess = countRequest.result - limit;
      if (excess <= 0) return;
      // Keys only: a record's value (its cover among it) is never read to be deleted.
      const cursorRequest = store.index(UPDATED_INDEX).openKeyCursor();
      cursorRequest.onsuccess = () => {
        const cursor = cursorRequest.result;
        if (!cursor || excess <= 0) return;
        const key = String(cursor.primaryKey);
        store.delete(cursor.primaryKey);
        base.dropped?.one(key, false);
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
function requestTrim(base: MetadataDatabase): void {
  if (base.trimWaiting) return;
  base.trimWaiting = true;
  base.lastTrim = base.lastTrim.then(() => {
    base.trimWaiting = false;
    return trimLocalMetadata(base).catch(() => undefined);
  });
}

/** The trim that follows the last write; tests wait for it. */
export function pendingTrim(base: MetadataDatabase): Promise<void> {
  return base.lastTrim;
}

export async function putRecord(base: MetadataDatabase, record: LocalMetadataRecord): Promise<void> {
  await withStore<void>(
    base,
    "readwrite",
    (store) => {
      store.put(record);
    },
    true,
  );
  requestTrim(base);
}

/** Several records in one read-only transaction; a key without a record is absent from the map. */
export function getRecords(base: MetadataDatabase, keys: string[]): Promise<Map<string, LocalMetadataRecord>> {
  return withStore<Map<string, LocalMetadataRecord>>(base, "readonly", (store, done) => {
    const found = new Map<string, LocalMetadataRecord>();
    done(found);
    // Thousands of requests take longer to place than a frame lasts: they are placed a slice at a
    // time, the next slice once the last request of this one has its answer (which keeps the
    // transaction open).
    let next = 0;
    const place = (): void =>
      timeScanWork("cache lookup (get calls, page thread)", () => {
        const clock = sliceClock();
        let last: IDBRequest | undefined;
        while (next < keys.length) {
          const key = keys[next++];
          const request = store.get(key);
          last = request;
          request.onsuccess = () => {
            if (request.result) found.set(key, request.result as LocalMetadataRecord);
          };
          if (clock.due()) break;
        }
        if (next < keys.length && last) {
          const answered = last.onsuccess;
          last.onsuccess = (event) => {
            answered?.call(last, event);
            place();
          };
        }
      });
    place();
  });
}

/**
 * How many new records a scan holds back while its reads go on. Written alongside the reads, each
 * transaction's serialisation of covers on the page's thread and the database process's work slow
 * the reads the list waits for, so the records wait for the reads to end; past this many (about
 * 50 MB of covers) the oldest are written anyway, so that a large folder's covers are not all held
 * in memory at once.
 */
const HELD_RECORDS = 256;
/** How many new records one write transaction of a scan carries: few transactions, each cheap to begin. */
const WRITE_BATCH = 128;

/**
 * Resolves once every batch of new records a scan has handed on to the database so far has ended
 * (written or failed); tests wait for it.
 */
export function pendingMetadataWrites(base: MetadataDatabase): Promise<void> {
  return base.scanWrites;
}

/** A scan's new records on their way to the database, each with what to do once it is written. */
export interface ScanWrites {
  add(record: LocalMetadataRecord, written: () => void): void;
  /** Writes what is held; `pendingMetadataWrites` then waits for every batch of this scan too. */
  end(): void;
}

/**
 * Places the records' puts in slices: each put serialises its record (a cover of hundreds of KB)
 * on the page's thread, so a slice that has used its budget places no more and the next one starts
 * from the success of its last put, which keeps the transaction alive meanwhile.
 */
function putInSlices(store: IDBObjectStore, records: readonly LocalMetadataRecord[]): void {
  let next = 0;
  const place = (): void =>
    timeScanWork("cache write (put calls, page thread)", () => {
      const clock = sliceClock();
      let last: IDBRequest | undefined;
      while (next < records.length) {
        last = store.put(records[next++]);
        if (clock.due()) break;
      }
      if (next < records.length && last) last.onsuccess = place;
    });
  place();
}

/**
 * Holds a scan's new records until `end` (see `HELD_RECORDS`), then writes them in transactions of
 * `WRITE_BATCH`. A failed batch is ignored: its files are read again next time.
 */
export function beginScanWrites(base: MetadataDatabase): ScanWrites {
  const writes: Promise<void>[] = [];
  let held: { record: LocalMetadataRecord; written: () => void }[] = [];
  const flush = (count: number) => {
    const batch = held.slice(0, count);
    held = held.slice(count);
    if (batch.length === 0) return;
    writes.push(
      timeScanStep("cache write (transaction)", () =>
        withStore<void>(base, "readwrite", (store) =>
          putInSlices(
            store,
            batch.map(({ record }) => record),
          ),
        ),
      ).then(
        () => {
          for (const { written } of batch) written();
          requestTrim(base);
        },
        () => undefined,
      ),
    );
  };
  return {
    add(record, written) {
      held.push({ record, written });
      if (held.length >= HELD_RECORDS) flush(WRITE_BATCH);
    },
    end() {
      while (held.length > 0) flush(WRITE_BATCH);
      const previous = base.scanWrites;
      base.scanWrites = Promise.all([previous, ...writes]).then(() => markScan("cache written"));
    },
  };
}

/** Deletes the records written more than `days` days ago (at least one day). */
export async function purgeLocalMetadata(base: MetadataDatabase, days = 30): Promise<void> {
  const cutoff = Date.now() - Math.max(1, days) * DAY_MS;
  // Only a database that cannot be opened rejects; a failing step inside ends the purge quietly.
  await acquireDatabase(base);
  await withStore<void>(base, "readwrite", (store) => {
    const request = store.index(UPDATED_INDEX).openKeyCursor(IDBKeyRange.upperBound(cutoff));
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return;
      const key = String(cursor.primaryKey);
      store.delete(cursor.primaryKey);
      base.dropped?.one(key, true);
      cursor.continue();
    };
  }).catch(() => undefined);
}

/** Deletes every record. */
export function clearRecords(base: MetadataDatabase): Promise<void> {
  return withStore<void>(base, "readwrite", (store) => {
    store.clear();
  });
}

const utf8 = new TextEncoder();

export function localMetadataStats(base: MetadataDatabase): Promise<LocalMetadataStats> {
  return withStore<LocalMetadataStats>(base, "readonly", (store, done) => {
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
