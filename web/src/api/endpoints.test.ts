import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setAccessToken, setBaseUrl } from "./client";
import { AlbumApi, AuthApi, FavoriteApi, SearchApi, SongApi, SpaceApi, UploadApi, UserApi, buildSongUploadForm } from "./endpoints";
import { SubscriptionApi } from "./subscriptionEndpoints";
import { listItems, listTotal } from "./records";
import { envelope, scriptFetch, type SentRequest } from "./testing";

beforeEach(() => {
  localStorage.clear();
  setBaseUrl("http://127.0.0.1:9999");
  setAccessToken("tok");
});

afterEach(() => {
  vi.unstubAllGlobals();
  setAccessToken("");
});

const query = (request: SentRequest) => [...request.url.searchParams.entries()];

describe("list queries and their defaults", () => {
  it.each<[string, () => Promise<unknown>, string, Array<[string, string]>]>([
    [
      "songs with only a keyword",
      () => SongApi.list({ keyword: "夜" }),
      "/api/songs",
      [
        ["pageNum", "1"],
        ["pageSize", "20"],
        ["keyword", "夜"],
      ],
    ],
    [
      "songs: empty keyword and null genre dropped",
      () => SongApi.list({ pageNum: 1, keyword: "", genre: null, pageSize: 20 }),
      "/api/songs",
      [
        ["pageNum", "1"],
        ["pageSize", "20"],
      ],
    ],
    [
      "albums: keyword text and singer id",
      () => AlbumApi.list("晴", 4),
      "/api/albums",
      [
        ["keyword", "晴"],
        ["singerId", "4"],
        ["pageNum", "1"],
        ["pageSize", "100"],
      ],
    ],
    [
      "albums: the query's own singer id wins",
      () => AlbumApi.list({ singerId: 9 }, 4),
      "/api/albums",
      [
        ["singerId", "9"],
        ["pageNum", "1"],
        ["pageSize", "100"],
      ],
    ],
    [
      "albums: singer id 0 in the query is kept",
      () => AlbumApi.list({ singerId: 0 }, 4),
      "/api/albums",
      [
        ["singerId", "0"],
        ["pageNum", "1"],
        ["pageSize", "100"],
      ],
    ],
    [
      "favourites defaults",
      () => FavoriteApi.list(),
      "/api/favorites",
      [
        ["pageNum", "1"],
        ["pageSize", "30"],
      ],
    ],
    [
      "activities: ALL and empty dates send only the limit",
      () => SpaceApi.activities(3, 30, { type: "ALL", startDate: "", endDate: "" }),
      "/api/spaces/3/activities",
      [["limit", "30"]],
    ],
    [
      "activities with filters",
      () => SpaceApi.activities(3, 11, { type: "SONG", startDate: "2026-01-01", endDate: "2026-02-01" }),
      "/api/spaces/3/activities",
      [
        ["limit", "11"],
        ["startDate", "2026-01-01"],
        ["endDate", "2026-02-01"],
        ["type", "SONG"],
      ],
    ],
    ["callback logs default limit", () => SubscriptionApi.listPaymentCallbackLogs(), "/api/payment/callback/admin/logs", [["limit", "50"]]],
    [
      "global search default top",
      () => SearchApi.global("a"),
      "/api/search",
      [
        ["keyword", "a"],
        ["top", "5"],
      ],
    ],
    ["reindex default limit", () => SearchApi.reindexLyrics(), "/api/search/lyrics/reindex", [["limit", "200"]]],
  ])("%s", async (_name, call, path, expected) => {
    const { last } = scriptFetch(envelope([]));
    await call();
    expect(last().url.pathname).toBe(path);
    expect(query(last())).toEqual(expected);
  });
});

describe("bodies", () => {
  it.each<[string, () => Promise<unknown>, string, string, string]>([
    ["space switch", () => SpaceApi.switch(2), "POST", "/api/spaces/2/switch", "{}"],
    ["set default", () => SpaceApi.setDefault(2), "PUT", "/api/spaces/2/default", "{}"],
    ["transfer ownership", () => SpaceApi.transferOwnership(2, 8), "PUT", "/api/spaces/2/members/8/owner", "{}"],
    ["favourite", () => FavoriteApi.add(5), "POST", "/api/favorites/5", "{}"],
    ["reindex", () => SearchApi.reindexLyrics(10), "POST", "/api/search/lyrics/reindex", "{}"],
    ["close expired", () => SubscriptionApi.closeExpiredPendingOrders(), "POST", "/api/subscription/admin/orders/close-expired", "{}"],
    ["ignore log", () => SubscriptionApi.ignorePaymentCallbackLog(4), "POST", "/api/payment/callback/admin/logs/4/ignore", "{}"],
    [
      "invitation",
      () => SpaceApi.createInvitation(2, "EDITOR"),
      "POST",
      "/api/spaces/2/invitations",
      '{"role":"EDITOR","maxUses":1,"expireHours":168}',
    ],
    [
      "captcha login",
      () => AuthApi.login("138", "", "123456", "captcha"),
      "POST",
      "/api/auth/login",
      '{"phone":"138","password":"","captchaCode":"123456","loginType":"captcha"}',
    ],
    [
      "password login leaves the code out",
      () => AuthApi.login("138", "pw", "123456"),
      "POST",
      "/api/auth/login",
      '{"phone":"138","password":"pw","loginType":"password"}',
    ],
    [
      "register without nickname",
      () => AuthApi.register("138", "pw", "123456", "pw"),
      "POST",
      "/api/auth/register",
      '{"phone":"138","password":"pw","confirmPassword":"pw","captchaCode":"123456"}',
    ],
    [
      "register with nickname",
      () => AuthApi.register("138", "pw", "1", "pw", "小明"),
      "POST",
      "/api/auth/register",
      '{"phone":"138","nickname":"小明","password":"pw","confirmPassword":"pw","captchaCode":"1"}',
    ],
    [
      "song update sends only given fields",
      () => SongApi.update(3, { title: "新", albumId: null }),
      "PUT",
      "/api/songs/3",
      '{"title":"新","albumId":null}',
    ],
    [
      "album create drops absent optionals",
      () => AlbumApi.create({ title: "A", singerId: 2, company: "" }),
      "POST",
      "/api/albums",
      '{"title":"A","singerId":2,"company":""}',
    ],
    [
      "playlist update never sends an absent cover",
      () => import("./endpoints").then((m) => m.PlaylistApi.update(6, "n")),
      "PUT",
      "/api/playlists/6",
      '{"name":"n"}',
    ],
    [
      "create order default pay method",
      () => SubscriptionApi.createOrder(3),
      "POST",
      "/api/subscription/orders",
      '{"planId":3,"payMethod":"MOCK"}',
    ],
  ])("%s", async (_name, call, method, path, body) => {
    const { last } = scriptFetch(envelope(null));
    await call();
    expect(last().method).toBe(method);
    expect(last().url.pathname).toBe(path);
    expect(last().body).toBe(body);
  });

  it("puts an order number holding a slash into the path encoded", async () => {
    const { last } = scriptFetch(envelope({ orderNo: "A/1" }));
    await SubscriptionApi.getOrder("A/1 x");
    expect(last().url.pathname).toBe("/api/subscription/orders/A%2F1%20x");
  });
});

describe("path builders", () => {
  it.each<[() => string, string]>([
    [() => SongApi.streamPath(4), "/api/songs/4/stream"],
    [() => SongApi.streamUrl(4), "http://127.0.0.1:9999/api/songs/4/stream"],
    [() => SongApi.coverPath(4), "/api/songs/4/cover"],
    [() => SongApi.lyricPath(4), "/api/songs/4/lyric"],
    [() => AlbumApi.coverPath(2), "/api/albums/2/cover"],
    [() => SpaceApi.coverPath(3, "covers/a b.png"), "/api/spaces/3/cover?key=covers%2Fa%20b.png"],
    [() => SpaceApi.coverPath(3, ""), ""],
    [() => UserApi.avatarImagePath("avatars/x?.png"), "/api/user/avatar/image?v=avatars%2Fx%3F.png"],
  ])("%s gives %j", (build, expected) => {
    expect(build()).toBe(expected);
  });
});

describe("lyric search", () => {
  it("falls back to the global search when lyric search is missing (404)", async () => {
    const hits = [{ songId: 1, title: "t" }];
    const { sent } = scriptFetch({ status: 404, statusText: "Not Found" }, envelope({ lyricSongs: hits }));
    await expect(SearchApi.lyrics("爱")).resolves.toEqual(hits);
    expect(sent.map((request) => request.url.pathname)).toEqual(["/api/search/lyrics", "/api/search"]);
    expect(query(sent[1])).toEqual([
      ["keyword", "爱"],
      ["top", "30"],
    ]);
  });

  it("gives an empty list when the fallback has no lyric hits", async () => {
    scriptFetch({ status: 404 }, envelope({ songs: [] }));
    await expect(SearchApi.lyrics("爱", 3)).resolves.toEqual([]);
  });

  it("passes a 500 on without a fallback", async () => {
    const { sent } = scriptFetch({ status: 500, body: JSON.stringify({ message: "索引损坏" }) });
    await expect(SearchApi.lyrics("爱")).rejects.toThrow("HTTP 500: 索引损坏");
    expect(sent).toHaveLength(1);
  });
});

describe("song upload form", () => {
  const audio = new Blob(["RIFF"], { type: "audio/mpeg" });
  const names = (form: FormData) => [...form.entries()].map(([name]) => name);

  it("sends only file, title and singer id when nothing else is given", () => {
    const form = buildSongUploadForm({
      file: audio,
      fileName: "a.mp3",
      title: "A",
      singerId: 7,
      albumId: 0,
      genre: "",
      language: "",
      duration: 0,
    });
    expect(names(form)).toEqual(["file", "title", "singerId"]);
    expect((form.get("file") as File).name).toBe("a.mp3");
    expect(form.get("singerId")).toBe("7");
  });

  it("writes every field in the service's order with default file names", () => {
    const form = buildSongUploadForm({
      file: audio,
      fileName: "b.flac",
      lyricFile: new Blob(["[00:01.00]x"]),
      coverFile: new Blob(["jpg"]),
      title: "B",
      singerId: 1,
      albumId: 12,
      genre: "流行",
      language: "国语",
      duration: 215.4,
    });
    expect(names(form)).toEqual(["file", "lyricFile", "coverFile", "title", "singerId", "albumId", "genre", "language", "duration"]);
    expect((form.get("lyricFile") as File).name).toBe("lyric.lrc");
    expect((form.get("coverFile") as File).name).toBe("cover.jpg");
    expect(form.get("duration")).toBe("215");
  });

  it.each<[number | undefined, string | null]>([
    [215.4, "215"],
    [0.6, "1"],
    [0.4, null],
    [0, null],
    [undefined, null],
    [Number.NaN, null],
  ])("a duration of %d s is sent as %j", (duration, sent) => {
    const form = buildSongUploadForm({ file: audio, fileName: "a.mp3", title: "A", singerId: 7, duration });
    expect(form.get("duration")).toBe(sent);
  });

  it("goes out as one multipart upload", async () => {
    const { last } = scriptFetch(envelope(null));
    await UploadApi.uploadSong({ file: audio, fileName: "a.mp3", title: "A", singerId: 7 });
    expect(last().url.pathname).toBe("/api/songs/upload");
    expect(last().body).toBeInstanceOf(FormData);
  });

  it("album cover carries the album id as text after the file", () => {
    const { last } = scriptFetch(envelope(null));
    void AlbumApi.uploadCover(5, audio);
    const form = last().body as FormData;
    expect([...form.entries()].map(([name, value]) => [name, typeof value === "string" ? value : "file"])).toEqual([
      ["file", "file"],
      ["entityId", "5"],
    ]);
  });
});

describe("lists that may come as a page", () => {
  it.each<[string, unknown, number[], number]>([
    ["plain array", [{ id: 1 }, { id: 2 }], [1, 2], 2],
    ["page with total", { list: [{ id: 1 }], total: 40 }, [1], 40],
    ["page without total", { list: [{ id: 3 }] }, [3], 1],
    ["nothing", null, [], 0],
  ])("%s", (_name, reply, ids, total) => {
    const typed = reply as Parameters<typeof listItems<{ id: number }>>[0];
    expect(listItems(typed).map((item) => item.id)).toEqual(ids);
    expect(listTotal(typed)).toBe(total);
  });
});
