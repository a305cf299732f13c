import { MediaBlobCache, mediaCacheLimit } from "./mediaCache";

// Only the byte size matters to the cache; a real Blob of a gigabyte would be wasteful.
function blobOf(size: number): Blob {
  return { size, type: "image/png" } as Blob;
}

function setup(limit: number | null = 100) {
  let clock = 1000;
  let nextUrl = 0;
  const revoked: string[] = [];
  const fetched: string[] = [];
  const sizes = new Map<string, number>();
  const failures = new Set<string>();
  const cache = new MediaBlobCache({
    fetchBlob: async (path) => {
      fetched.push(path);
      if (failures.has(path)) throw new Error("HTTP 500: boom");
      return blobOf(sizes.get(path) ?? 10);
    },
    now: () => clock,
    createObjectURL: () => `blob:${++nextUrl}`,
    revokeObjectURL: (url) => revoked.push(url),
    readLimit: () => limit,
  });
  return {
    cache,
    revoked,
    fetched,
    sizes,
    failures,
    tick: (ms = 1) => (clock += ms),
  };
}

describe("mediaCacheLimit", () => {
  it.each([
    ["500mb", 500 * 1024 ** 2],
    ["1gb", 1024 ** 3],
    [null, 1024 ** 3],
    ["2gb", 2 * 1024 ** 3],
    ["5gb", 5 * 1024 ** 3],
    ["unlimited", null],
    ["10gb", 1024 ** 3],
    ["", 1024 ** 3],
  ])("%s gives %s", (stored, limit) => {
    expect(mediaCacheLimit(stored)).toBe(limit);
  });
});

describe("MediaBlobCache", () => {
  it("shares one fetch between callers asking at once, then answers from memory", async () => {
    const t = setup();
    const [a, b] = await Promise.all([t.cache.load("/api/songs/1/cover"), t.cache.load("/api/songs/1/cover")]);
    expect(a).toBe(b);
    expect(await t.cache.load("/api/songs/1/cover")).toBe(a);
    expect(t.fetched).toEqual(["/api/songs/1/cover"]);
  });

  it("forgets a failed fetch so the next request tries again", async () => {
    const t = setup();
    t.failures.add("/x");
    await expect(t.cache.load("/x")).rejects.toThrow("boom");
    expect(t.cache.has("/x")).toBe(false);
    t.failures.delete("/x");
    await expect(t.cache.load("/x")).resolves.toMatch(/^blob:/);
    expect(t.fetched).toEqual(["/x", "/x"]);
  });

  it("evicts the least recently shown entries first when over the byte limit", async () => {
    const t = setup(100);
    t.sizes.set("/a", 40).set("/b", 40).set("/c", 40);
    const a = await t.cache.load("/a");
    t.tick();
    const b = await t.cache.load("/b");
    t.tick();
    t.cache.peek("/a"); // /a shown again: /b is now the oldest
    t.tick();
    await t.cache.load("/c");
    expect(t.revoked).toEqual([b]);
    expect(t.cache.has("/a")).toBe(true);
    expect(t.cache.has("/b")).toBe(false);
    expect(t.cache.totalBytes).toBe(80);
    // Asking for the evicted path fetches it again.
    await t.cache.load("/b");
    expect(t.fetched.filter((p) => p === "/b")).toHaveLength(2);
    expect(a).not.toBe("");
  });

  it("breaks ties in last use by the order entries were first put in", async () => {
    const t = setup(50);
    t.sizes.set("/first", 20).set("/second", 20).set("/third", 20);
    await t.cache.load("/first");
    await t.cache.load("/second");
    await t.cache.load("/third"); // same clock for all three
    expect(t.cache.has("/first")).toBe(false);
    expect(t.cache.has("/second")).toBe(true);
    expect(t.cache.has("/third")).toBe(true);
  });

  it("evicts even the newest entry when it alone exceeds the limit", async () => {
    const t = setup(10);
    t.sizes.set("/huge", 11);
    const url = await t.cache.load("/huge");
    expect(t.cache.has("/huge")).toBe(false);
    expect(t.revoked).toEqual([url]);
  });

  it("never evicts without a limit", async () => {
    const t = setup(null);
    for (let i = 0; i < 20; i += 1) {
      t.sizes.set(`/p${i}`, 1e9);
      await t.cache.load(`/p${i}`);
    }
    expect(t.revoked).toEqual([]);
    expect(t.cache.totalBytes).toBe(20e9);
  });

  it("reads the limit anew at each new image", async () => {
    let limit: number | null = null;
    let n = 0;
    const cache = new MediaBlobCache({
      fetchBlob: async () => blobOf(30),
      createObjectURL: () => `blob:${++n}`,
      revokeObjectURL: () => {},
      readLimit: () => limit,
      now: () => n,
    });
    await cache.load("/a");
    await cache.load("/b");
    expect(cache.totalBytes).toBe(60);
    limit = 40;
    await cache.load("/c");
    expect(cache.totalBytes).toBe(30);
    expect(cache.has("/c")).toBe(true);
  });

  it("clear revokes every URL and forgets pending fetches", async () => {
    const t = setup();
    const url = await t.cache.load("/a");
    let release!: (b: Blob) => void;
    const slow = new MediaBlobCache({
      fetchBlob: () => new Promise<Blob>((resolve) => (release = resolve)),
      createObjectURL: () => "blob:slow",
      revokeObjectURL: () => {},
      readLimit: () => null,
    });
    const first = slow.load("/s");
    slow.clear();
    const second = slow.load("/s"); // a new fetch, not the forgotten one
    expect(second).not.toBe(first);
    release(blobOf(1));
    t.cache.clear();
    expect(t.revoked).toEqual([url]);
    expect(t.cache.has("/a")).toBe(false);
  });
});
