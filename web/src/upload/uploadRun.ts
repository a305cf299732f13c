// The upload run's machinery: workers sharing one cursor, the shared singer and album lookups,
// and the steps of one entry's upload. The queue's run drives it (uploadQueueRun.ts).
import type { Album, Singer, SongUploadForm, UploadPrecheck } from "../api/records";
import type { ImportAlbum, ImportArtist } from "../native/types";
import type { EmbeddedArtwork } from "../tags/types";
import { sameText, type UploadQueueItem, type UploadSource } from "./uploadEntryRules";
import { albumTaskKey, singerTaskKey } from "./uploadRunRules";

export const UPLOAD_WORKERS = 3;

export interface WorkerHooks<T> {
  /** Read before each entry is taken: a pause, a cancel or a change of space. */
  shouldStop(): boolean;
  work(item: T, index: number): Promise<void>;
}

/**
 * Runs `work` over the list with at most `limit` workers. They share one position, so each entry
 * goes to exactly one worker and entries are taken in list order; a worker stops before taking
 * the next entry once `shouldStop` says so. Resolves when every worker has stopped.
 */
export async function runWorkers<T>(list: readonly T[], limit: number, hooks: WorkerHooks<T>): Promise<{ taken: number }> {
  let cursor = 0;
  const count = Math.min(limit, list.length);
  const worker = async () => {
    while (!hooks.shouldStop() && cursor < list.length) {
      const index = cursor++;
      await hooks.work(list[index], index);
    }
  };
  await Promise.all(Array.from({ length: count }, worker));
  return { taken: cursor };
}

export function hasSingerAvatar(singer: Singer): boolean {
  return Boolean(singer.avatarUrl || singer.fullAvatarUrl);
}

export function hasAlbumCover(album: Album): boolean {
  return Boolean(album.coverUrl || album.fullCoverUrl);
}

export interface CatalogueService {
  listSingers(name: string): Promise<Singer[]>;
  createSinger(input: { name: string; language?: string; genre?: string; intro?: string }): Promise<Singer>;
  uploadAvatar(singerId: number, file: File): Promise<unknown>;
  listAlbums(title: string, singerId: number): Promise<Album[]>;
  createAlbum(input: {
    title: string;
    singerId: number;
    publishYear?: number;
    company?: string;
    genre?: string;
    description?: string;
  }): Promise<Album>;
  uploadCover(albumId: number, file: File): Promise<unknown>;
  readImage(path: string): Promise<File>;
  artworkFile(artwork: EmbeddedArtwork): File | undefined;
}

/**
 * The service as one run may use it: `check` runs before every request and throws once the run
 * may no longer send (its space is not the current one), so that no lookup, record or picture
 * goes out with another space's sign-in.
 */
export function guardedService(service: CatalogueService, check: () => void): CatalogueService {
  const guarded = {} as Record<string, unknown>;
  for (const [name, call] of Object.entries(service) as [string, (...args: unknown[]) => unknown][]) {
    guarded[name] = (...args: unknown[]) => {
      check();
      return call(...args);
    };
  }
  return guarded as unknown as CatalogueService;
}

export interface WorkspaceData {
  artists: readonly ImportArtist[];
  albums: readonly ImportAlbum[];
}

function present(value: string | null | undefined): string | undefined {
  const trimmed = (value ?? "").trim();
  return trimmed ? trimmed : undefined;
}

/**
 * The singers and albums of one page life: one lookup-or-create task per key, so that entries
 * naming the same new singer or album create it once even when several workers need it together.
 * Covers and avatars missing on a record are uploaded once; later entries count them as there.
 */
export class CatalogueTasks {
  private singers = new Map<string, Promise<Singer>>();
  private albums = new Map<string, Promise<Album>>();
  private covers = new Map<number, Promise<void>>();
  private covered = new Set<number>();

  constructor(
    private service: CatalogueService,
    private workspace: () => WorkspaceData | null,
  ) {}

  clear(): void {
    this.singers.clear();
    this.albums.clear();
    this.covers.clear();
    this.covered.clear();
  }

  ensureSinger(name: string, fromWorkspace: boolean): Promise<Singer> {
    const trimmed = name.trim();
    const source: UploadSource = fromWorkspace ? "package" : "songs";
    const key = singerTaskKey(source, trimmed);
    const existing = this.singers.get(key);
    if (existing) return existing;
    const task = this.findOrCreateSinger(trimmed, fromWorkspace);
    this.singers.set(key, task);
    task.catch(() => {
      if (this.singers.get(key) === task) this.singers.delete(key);
    });
    return task;
  }

  private async findOrCreateSinger(name: string, fromWorkspace: boolean): Promise<Singer> {
    const data = fromWorkspace ? this.workspace()?.artists.find((artist) => sameText(artist.name, name)) : undefined;
    const found = (await this.service.listSingers(name)).find((singer) => sameText(singer.name, name));
    if (found) {
      if (data?.avatarPath && !hasSingerAvatar(found)) {
        await this.service.uploadAvatar(found.id, await this.service.readImage(data.avatarPath));
      }
      return found;
    }
    const created = await this.service.createSinger({
      name,
      language: present(data?.language),
      genre: present(data?.genre),
      intro: present(data?.intro),
    });
    if (data?.avatarPath) await this.service.uploadAvatar(created.id, await this.service.readImage(data.avatarPath));
    return created;
  }

  async ensureAlbum(
    title: string,
    singer: Singer,
    artwork: EmbeddedArtwork | undefined,
    fromWorkspace: boolean,
  ): Promise<Album | undefined> {
    const trimmed = title.trim();
    if (!trimmed) return undefined;
    const source: UploadSource = fromWorkspace ? "package" : "songs";
    const key = albumTaskKey(source, singer.id, trimmed);
    let task = this.albums.get(key);
    if (!task) {
      task = this.findOrCreateAlbum(trimmed, singer, fromWorkspace);
      const started = task;
      this.albums.set(key, started);
      started.catch(() => {
        if (this.albums.get(key) === started) this.albums.delete(key);
      });
    }
    const album = await task;
    if (artwork) {
      const file = this.service.artworkFile(artwork);
      if (file) await this.ensureCover(album, async () => file);
    }
    return album;
  }

  private async findOrCreateAlbum(title: string, singer: Singer, fromWorkspace: boolean): Promise<Album> {
    const data = fromWorkspace
      ? this.workspace()?.albums.find((album) => sameText(album.title, title) && sameText(album.singer, singer.name))
      : undefined;
    const found = (await this.service.listAlbums(title, singer.id)).find((album) => sameText(album.title, title));
    const album =
      found ??
      (await this.service.createAlbum({
        title,
        singerId: singer.id,
        publishYear: data?.publishYear ?? undefined,
        company: present(data?.company),
        genre: present(data?.genre),
        description: present(data?.description),
      }));
    if (data?.coverPath) {
      const path = data.coverPath;
      await this.ensureCover(album, () => this.service.readImage(path));
    }
    return album;
  }

  /** Uploads a cover for an album that has none, once however many entries ask at the same time. */
  private async ensureCover(album: Album, file: () => Promise<File>): Promise<void> {
    for (;;) {
      if (hasAlbumCover(album) || this.covered.has(album.id)) return;
      const pending = this.covers.get(album.id);
      if (!pending) break;
      try {
        await pending;
        return;
      } catch {
        // The entry that tried failed; this one tries again.
      }
    }
    const task = (async () => {
      await this.service.uploadCover(album.id, await file());
      this.covered.add(album.id);
    })();
    this.covers.set(album.id, task);
    try {
      await task;
    } finally {
      if (this.covers.get(album.id) === task) this.covers.delete(album.id);
    }
  }
}

export interface OneUploadDeps {
  tasks: CatalogueTasks;
  readAudio(item: UploadQueueItem): Promise<{ file: Blob; fileName: string }>;
  readLyric(item: UploadQueueItem): Promise<{ file: Blob; fileName: string } | undefined>;
  artworkFile(artwork: EmbeddedArtwork): File | undefined;
  uploadSong(form: SongUploadForm): Promise<unknown>;
  /** Checked before each step: the run may no longer belong to the current space. */
  assertActive(): void;
}

export const PRECHECK_REFUSED_TEXT = "上传前检查未通过，请查看容量或文件信息。";
export const MISSING_FIELDS_TEXT = "请补齐歌曲名和歌手。";

export function precheckAllows(precheck: UploadPrecheck | undefined): boolean {
  return precheck?.allowed === true;
}

export async function uploadOneItem(item: UploadQueueItem, deps: OneUploadDeps): Promise<void> {
  if (!precheckAllows(item.precheck)) throw new Error(PRECHECK_REFUSED_TEXT);
  if (!item.title.trim() || !item.singer.trim()) throw new Error(MISSING_FIELDS_TEXT);
  const fromWorkspace = item.source === "package";
  deps.assertActive();
  const singer = await deps.tasks.ensureSinger(item.singer, fromWorkspace);
  deps.assertActive();
  const album = await deps.tasks.ensureAlbum(item.album, singer, item.embeddedArtwork, fromWorkspace);
  deps.assertActive();
  const audio = await deps.readAudio(item);
  deps.assertActive();
  const lyric = await deps.readLyric(item);
  // With an album the picture went to the album as its cover; the song carries one only without.
  const cover = !album && item.embeddedArtwork ? deps.artworkFile(item.embeddedArtwork) : undefined;
  deps.assertActive();
  await deps.uploadSong({
    file: audio.file,
    fileName: audio.fileName,
    lyricFile: lyric?.file,
    lyricFileName: lyric?.fileName,
    coverFile: cover,
    coverFileName: cover?.name,
    title: item.title.trim(),
    singerId: singer.id,
    albumId: album?.id,
    duration: item.duration,
  });
}
