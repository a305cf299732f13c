import { readItem } from "../../native/storage";
// Object URLs of authorised images (covers, avatars), one cache per window. Each path is fetched
// once while it stays cached; the cache is bounded by bytes and evicts the least recently shown.

export type FetchBlob = (path: string) => Promise<Blob>;

export const CACHE_LIMIT_KEY = "music.settings.cacheLimit";

const MIB = 1024 * 1024;
const GIB = 1024 * MIB;

/** The byte limit the stored cache setting asks for; null means no limit. */
export function mediaCacheLimit(stored: string | null = readStoredLimit()): number | null {
  switch (stored) {
    case "500mb":
      return 500 * MIB;
    case "2gb":
      return 2 * GIB;
    case "5gb":
      return 5 * GIB;
    case "unlimited":
      return null;
    default:
      return GIB;
  }
}

function readStoredLimit(): string | null {
  return readItem(CACHE_LIMIT_KEY);
}

export interface MediaBlobCacheOptions {
  fetchBlob: FetchBlob;
  now?: () => number;
  createObjectURL?: (blob: Blob) => string;
  revokeObjectURL?: (url: string) => void;
  readLimit?: () => number | null;
}

export class MediaBlobCache {
  private readonly urls = new Map<string, string>();
  private readonly pending = new Map<string, Promise<string>>();
  private readonly sizes = new Map<string, number>();
  // Map iteration order is insertion order, which breaks ties between equal times.
  private readonly lastUse = new Map<string, number>();

  private readonly fetchBlob: FetchBlob;
  private readonly now: () => number;
  private readonly createUrl: (blob: Blob) => string;
  private readonly revokeUrl: (url: string) => void;
  private readonly readLimit: () => number | null;

  constructor(options: MediaBlobCacheOptions) {
    this.fetchBlob = options.fetchBlob;
    this.now = options.now ?? Date.now;
    this.createUrl = options.createObjectURL ?? ((blob) => URL.createObjectURL(blob));
    this.revokeUrl = options.revokeObjectURL ?? ((url) => URL.revokeObjectURL(url));
    this.readLimit = options.readLimit ?? (() => mediaCacheLimit());
  }

  /** The URL already held for a path, marking it as just used; undefined when none. */
  peek(path: string): string | undefined {
    const url = this.urls.get(path);
    if (url !== undefined) this.touch(path);
    return url;
  }

  load(path: string): Promise<string> {
    const cached = this.peek(path);
    if (cached !== undefined) return Promise.resolve(cached);
    const inFlight = this.pending.get(path);
    if (inFlight) return inFlight;

    const request = this.fetchBlob(path).then(
      (blob) => {
        if (this.pending.get(path) === request) this.pending.delete(path);
        const url = this.createUrl(blob);
        // A fetch that was in flight across a clear still adds its result; an older copy of
        // the same path (possible only then) is released first.
        const previous = this.urls.get(path);
        if (previous !== undefined && previous !== url) this.revokeUrl(previous);
        this.urls.set(path, url);
        this.sizes.set(path, blob.size);
        this.touch(path);
        this.trim();
        return url;
      },
      (error: unknown) => {
        if (this.pending.get(path) === request) this.pending.delete(path);
        throw error;
      },
    );
    this.pending.set(path, request);
    return request;
  }

  /** Evicts least recently used entries until the kept bytes fit the current limit. */
  trim(): void {
    const limit = this.readLimit();
    if (limit === null) return;
    let total = 0;
    for (const size of this.sizes.values()) total += size;
    while (total > limit && this.lastUse.size > 0) {
      let oldestPath: string | undefined;
      let oldestTime = Number.POSITIVE_INFINITY;
      for (const [path, time] of this.lastUse) {
        if (time < oldestTime) {
          oldestTime = time;
          oldestPath = path;
        }
      }
      if (oldestPath === undefined) break;
      total -= this.sizes.get(oldestPath) ?? 0;
      this.evict(oldestPath);
    }
  }

  clear(): void {
    for (const url of this.urls.values()) this.revokeUrl(url);
    this.urls.clear();
    this.sizes.clear();
    this.lastUse.clear();
    this.pending.clear();
  }

  has(path: string): boolean {
    return this.urls.has(path);
  }

  get totalBytes(): number {
    let total = 0;
    for (const size of this.sizes.values()) total += size;
    return total;
  }

  private touch(path: string): void {
    // Keep the first insertion position: ties go to the entry that was put in first.
    this.lastUse.set(path, this.now());
  }

  private evict(path: string): void {
    const url = this.urls.get(path);
    if (url !== undefined) this.revokeUrl(url);
    this.urls.delete(path);
    this.sizes.delete(path);
    this.lastUse.delete(path);
  }
}
