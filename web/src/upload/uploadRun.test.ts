import { describe, expect, it } from "vitest";
import type { Album, Singer, SongUploadForm } from "../api/records";
import { CatalogueTasks, guardedService, runWorkers, uploadOneItem, type CatalogueService, type OneUploadDeps } from "./uploadRun";
import type { UploadQueueItem } from "./uploadEntryRules";
import { item } from "./testing";

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe("workers on one cursor", () => {
  it.each([
    [1, 1],
    [2, 2],
    [10, 3],
  ])("%d entries run with at most %d at once, each once and in list order", async (n, most) => {
    const list = Array.from({ length: n }, (_, i) => i);
    const started: number[] = [];
    let running = 0;
    let peak = 0;
    await runWorkers(list, 3, {
      shouldStop: () => false,
      work: async (value) => {
        started.push(value);
        running++;
        peak = Math.max(peak, running);
        await new Promise((r) => setTimeout(r, 1 + (value % 3)));
        running--;
      },
    });
    expect(started).toEqual(list);
    expect(peak).toBe(most);
  });

  it("a stop request lets the entries in flight finish and takes no more", async () => {
    const gates = Array.from({ length: 10 }, deferred);
    let stop = false;
    const finished: number[] = [];
    const run = runWorkers(gates, 3, {
      shouldStop: () => stop,
      work: async (gate, index) => {
        await gate.promise;
        finished.push(index);
      },
    });
    gates[0].resolve();
    await tick();
    // The worker that finished the first has taken the fourth.
    stop = true;
    for (const gate of gates) gate.resolve();
    const { taken } = await run;
    expect(taken).toBe(4);
    expect(finished.sort()).toEqual([0, 1, 2, 3]);
  });
});

function service(overrides: Partial<CatalogueService> = {}) {
  const calls: string[] = [];
  const singers: Singer[] = [];
  const albums: Album[] = [];
  let id = 100;
  const svc: CatalogueService = {
    listSingers: async (name) => {
      calls.push(`listSingers ${name}`);
      await tick();
      return singers.filter((s) => s.name.toLowerCase().includes(name.toLowerCase()));
    },
    createSinger: async (input) => {
      calls.push(`createSinger ${JSON.stringify(input)}`);
      await tick();
      const s = { id: ++id, name: input.name };
      singers.push(s);
      return s;
    },
    uploadAvatar: async (singerId, file) => void calls.push(`avatar ${singerId} ${file.name}`),
    listAlbums: async (title, singerId) => {
      calls.push(`listAlbums ${title} ${singerId}`);
      await tick();
      return albums.filter((a) => a.title.toLowerCase().includes(title.toLowerCase()) && a.singerId === singerId);
    },
    createAlbum: async (input) => {
      calls.push(`createAlbum ${JSON.stringify(input)}`);
      await tick();
      const a = { id: ++id, title: input.title, singerId: input.singerId };
      albums.push(a);
      return a;
    },
    uploadCover: async (albumId, file) => {
      calls.push(`cover ${albumId} ${file.name}`);
      await tick();
    },
    readImage: async (path) => new File([new Uint8Array([1])], path.split("/").pop()!),
    artworkFile: (art) => new File([art.bytes as BlobPart], art.fileName),
    ...overrides,
  };
  return { svc, calls, singers, albums };
}

const artwork = { bytes: new Uint8Array([9]), mimeType: "image/jpeg", fileName: "art.jpg" };

describe("shared singer and album lookups", () => {
  it("entries naming one new singer and album at the same time create each once, and upload one cover", async () => {
    const { svc, calls } = service();
    const tasks = new CatalogueTasks(svc, () => null);
    const results = await Promise.all(
      [0, 1, 2].map(async () => {
        const singer = await tasks.ensureSinger(" New Singer ", false);
        return [singer, await tasks.ensureAlbum("New Album", singer, artwork, false)] as const;
      }),
    );
    expect(new Set(results.map(([s]) => s.id)).size).toBe(1);
    expect(new Set(results.map(([, a]) => a!.id)).size).toBe(1);
    expect(calls.filter((c) => c.startsWith("createSinger"))).toEqual(['createSinger {"name":"New Singer"}']);
    expect(calls.filter((c) => c.startsWith("createAlbum"))).toHaveLength(1);
    expect(calls.filter((c) => c.startsWith("cover"))).toEqual(["cover 102 art.jpg"]);
  });

  it("a songs entry and a workspace entry use different tasks; workspace data fills the new records", async () => {
    const { svc, calls } = service();
    const workspace = {
      artists: [{ name: "W", alias: "", language: "MANDARIN", genre: "", region: "", avatarPath: "/w/artists/w.png", intro: "简介" }],
      albums: [
        {
          title: "WA",
          singer: "w",
          publishYear: 2020,
          company: "",
          genre: "POP",
          language: "",
          coverPath: "/w/albums/wa.jpg",
          description: "",
        },
      ],
    };
    const tasks = new CatalogueTasks(svc, () => workspace);
    const singer = await tasks.ensureSinger("W", true);
    await tasks.ensureAlbum("WA", singer, artwork, true);
    await tasks.ensureSinger("W", false);
    expect(calls.filter((c) => !c.startsWith("list"))).toEqual([
      'createSinger {"name":"W","language":"MANDARIN","intro":"简介"}',
      "avatar 101 w.png",
      'createAlbum {"title":"WA","singerId":101,"publishYear":2020,"genre":"POP"}',
      "cover 102 wa.jpg",
    ]);
    expect(calls.filter((c) => c.startsWith("listSingers"))).toHaveLength(2);
  });

  it("a found album with a cover gets none; a failed lookup leaves its map so the next entry tries again", async () => {
    let fail = true;
    const { svc, calls, singers, albums } = service({});
    singers.push({ id: 1, name: "Lin" });
    albums.push({ id: 2, title: "Has Cover", singerId: 1, coverUrl: "albums/2/cover" });
    const original = svc.listSingers;
    svc.listSingers = async (name) => {
      if (fail) {
        fail = false;
        throw new Error("HTTP 500");
      }
      return original(name);
    };
    const tasks = new CatalogueTasks(svc, () => null);
    await expect(tasks.ensureSinger("lin", false)).rejects.toThrow("HTTP 500");
    const singer = await tasks.ensureSinger("lin", false);
    expect(singer.id).toBe(1);
    await tasks.ensureAlbum("has cover", singer, artwork, false);
    expect(await tasks.ensureAlbum("  ", singer, artwork, false)).toBeUndefined();
    expect(calls.some((c) => c.startsWith("cover") || c.startsWith("create"))).toBe(false);
  });

  it("a lookup answered after the run's space stopped being current creates nothing", async () => {
    const { svc, calls } = service();
    let current = true;
    const list = svc.listSingers;
    svc.listSingers = async (name) => {
      const found = await list(name);
      current = false;
      return found;
    };
    const tasks = new CatalogueTasks(
      guardedService(svc, () => {
        if (!current) throw new Error("空间已切换，本轮上传已停止。");
      }),
      () => null,
    );
    await expect(tasks.ensureSinger("New", false)).rejects.toThrow("空间已切换");
    expect(calls).toEqual(["listSingers New"]);
  });

  it("a failed cover upload fails that entry only; the next entry uploads it", async () => {
    let failures = 1;
    const { svc, calls } = service();
    const upload = svc.uploadCover;
    svc.uploadCover = async (albumId, file) => {
      if (failures-- > 0) throw new Error("封面上传失败");
      return upload(albumId, file);
    };
    const tasks = new CatalogueTasks(svc, () => null);
    const singer = await tasks.ensureSinger("S", false);
    await expect(tasks.ensureAlbum("A", singer, artwork, false)).rejects.toThrow("封面上传失败");
    await tasks.ensureAlbum("A", singer, artwork, false);
    await tasks.ensureAlbum("A", singer, artwork, false);
    expect(calls.filter((c) => c.startsWith("cover"))).toHaveLength(1);
    expect(calls.filter((c) => c.startsWith("createAlbum"))).toHaveLength(1);
  });
});

/** An entry ready to upload, on top of the folder's shared fixture. */
function entry(overrides: Partial<UploadQueueItem> = {}): UploadQueueItem {
  return item({
    id: "x",
    filePath: "/m/x.mp3",
    fileName: "x.mp3",
    fileSize: 3,
    title: " Song ",
    singer: "S",
    precheck: { allowed: true },
    duration: 61,
    ...overrides,
  });
}

describe("one entry", () => {
  function deps(sent: SongUploadForm[], active = true): OneUploadDeps {
    const { svc } = service();
    return {
      tasks: new CatalogueTasks(svc, () => null),
      readAudio: async (item) => ({ file: new Blob([new Uint8Array(3)]), fileName: item.fileName }),
      readLyric: async () => undefined,
      artworkFile: (art) => new File([art.bytes as BlobPart], art.fileName),
      uploadSong: async (form) => void sent.push(form),
      assertActive: () => {
        if (!active) throw new Error("空间已切换，本轮上传已停止。");
      },
    };
  }

  it.each([
    ["no precheck", { precheck: undefined }, "上传前检查未通过，请查看容量或文件信息。"],
    ["a refused precheck", { precheck: { allowed: false } }, "上传前检查未通过，请查看容量或文件信息。"],
    ["no singer", { singer: "  " }, "请补齐歌曲名和歌手。"],
  ])("fails with %s", async (_name, overrides, text) => {
    const sent: SongUploadForm[] = [];
    await expect(uploadOneItem(entry(overrides as Partial<UploadQueueItem>), deps(sent))).rejects.toThrow(text);
    expect(sent).toHaveLength(0);
  });

  it.each([
    ["without an album the artwork is the song's cover", "", "art.jpg"],
    ["with an album the artwork goes to the album", "Album", undefined],
  ])("%s", async (_name, album, cover) => {
    const sent: SongUploadForm[] = [];
    await uploadOneItem(entry({ album, embeddedArtwork: artwork }), deps(sent));
    expect(sent[0]).toMatchObject({ title: "Song", fileName: "x.mp3", duration: 61 });
    expect((sent[0].coverFile as File | undefined)?.name).toBe(cover);
    expect(Boolean(sent[0].albumId)).toBe(Boolean(album));
  });

  it("sends nothing once the run no longer belongs to the current space", async () => {
    const sent: SongUploadForm[] = [];
    await expect(uploadOneItem(entry(), deps(sent, false))).rejects.toThrow("空间已切换");
    expect(sent).toHaveLength(0);
  });
});
