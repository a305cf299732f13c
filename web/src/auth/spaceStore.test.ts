import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../api/queryKeys";
import { envelope, scriptFetch } from "../api/testing";
import { installFakeShell } from "../native/testing";
import { cloudSong, localSong } from "../player/store/testing";

// The modules under test, loaded again before each test as a fresh page load would.
let { getAccessToken, setAccessToken, setBaseUrl } = await import("../api/client");
let { usePlayerStore } = await import("../player/store/playerStore");
let { useLibrarySelectionStore, usePlaylistSelectionStore, useSearchKeywordStore, useSpaceSelectionStore, useUploadIntentStore } =
  await import("../shared/selection/selectionStores");
let { useAuthStore } = await import("./authStore");
let { MISSING_SPACE_TOKEN_TEXT, initialSpaceState, useSpaceStore } = await import("./spaceStore");

async function loadPage(): Promise<void> {
  vi.resetModules();
  ({ getAccessToken, setAccessToken, setBaseUrl } = await import("../api/client"));
  ({ usePlayerStore } = await import("../player/store/playerStore"));
  ({ useLibrarySelectionStore, usePlaylistSelectionStore, useSearchKeywordStore, useSpaceSelectionStore, useUploadIntentStore } =
    await import("../shared/selection/selectionStores"));
  ({ useAuthStore } = await import("./authStore"));
  ({ MISSING_SPACE_TOKEN_TEXT, initialSpaceState, useSpaceStore } = await import("./spaceStore"));
}

const spaces = () => useSpaceStore.getState();
let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  localStorage.clear();
  await loadPage();
  setBaseUrl("http://127.0.0.1:9999");
  setAccessToken("old-token");
  useSpaceStore.setState({ ...initialSpaceState });
});

afterEach(() => {
  vi.unstubAllGlobals();
  shell?.remove();
  shell = null;
  setAccessToken("");
});

function fillSelections() {
  useLibrarySelectionStore.getState().openSinger({ id: 1, name: "歌手" });
  usePlaylistSelectionStore.getState().openPlaylist(4);
  useSpaceSelectionStore.getState().openSpace(2);
  useSearchKeywordStore.getState().setKeyword("夜曲");
  useUploadIntentStore.getState().setAlbumIntent({ type: "album", albumId: 1, albumTitle: "a", singerId: 1, singerName: "s" });
}

const SEEDED: Array<[readonly unknown[], boolean]> = [
  // key, kept after a switch
  [queryKeys.cloud.songs({ spaceId: 1, keyword: "", singerId: null, albumId: null, genre: "", language: "", initial: "" }), false],
  [queryKeys.favorites.list({ spaceId: 1, keyword: "" }), false],
  [queryKeys.favorites.userCenterPreview({ spaceId: 1 }), false],
  [queryKeys.playlists.userCenterPreview({ spaceId: 1 }), false],
  [queryKeys.playlists.detail({ spaceId: 1, playlistId: 4 }), false],
  [queryKeys.upload.singerOptions({ spaceId: 1 }), false],
  [queryKeys.searchResults.tab({ tab: "songs", spaceId: 1, keyword: "a" }), false],
  [queryKeys.globalSearch.keyword({ spaceId: 1, keyword: "a" }), false],
  [queryKeys.stats.space({ spaceId: 1 }), false],
  [queryKeys.space.members({ spaceId: 1 }), false],
  [queryKeys.space.current, false],
  [queryKeys.subscription.current, false],
  [queryKeys.subscription.orders, false],
  [queryKeys.userMe.space({ spaceId: 1 }), false],
  [queryKeys.userProfile.space({ spaceId: 1 }), false],
  [queryKeys.subscription.plans, true],
  [queryKeys.subscription.paymentConfig, true],
  [queryKeys.subscription.pendingManualOrders, true],
  [queryKeys.enums.genres, true],
  [queryKeys.paymentCallback.adminLogsAll, true],
  [queryKeys.space.optionsAll, true],
];

function seededClient(): QueryClient {
  const client = new QueryClient();
  for (const [key] of SEEDED) client.setQueryData(key, { seeded: key });
  return client;
}

describe("switchSpace", () => {
  it("takes the new token, stores the space and drops exactly the space-bound replies", async () => {
    shell = installFakeShell();
    const client = seededClient();
    const { last } = scriptFetch(envelope({ accessToken: "new-token", spaceId: 3, spaceName: "乐队", role: "VIEWER" }));
    await spaces().switchSpace(3, client);
    expect(last().url.pathname).toBe("/api/spaces/3/switch");
    expect(last().headers.get("Authorization")).toBe("Bearer old-token");
    expect(getAccessToken()).toBe("new-token");
    expect(spaces()).toMatchObject({ currentSpaceId: 3, currentSpaceName: "乐队", role: "VIEWER" });
    expect(["music.spaceId", "music.spaceName", "music.spaceRole"].map((key) => localStorage.getItem(key))).toEqual([
      "3",
      "乐队",
      "VIEWER",
    ]);
    expect(shell.secrets.get("music.accessToken")).toBe("new-token");
    const kept = SEEDED.filter(([key]) => client.getQueryData(key) !== undefined).map(([key]) => key);
    expect(kept).toEqual(SEEDED.filter(([, keep]) => keep).map(([key]) => key));
    expect(client.getQueryState(queryKeys.space.optionsAll)?.isInvalidated).toBe(true);
    expect(client.getQueryState(queryKeys.subscription.plans)?.isInvalidated).toBe(false);
  });

  it("a mounted list of spaces is fetched again after the switch", async () => {
    const client = new QueryClient();
    const queryFn = vi.fn(async () => [{ spaceId: 1, name: "a" }]);
    const observer = new QueryObserver(client, { queryKey: queryKeys.space.optionsAll, queryFn, staleTime: 30_000 });
    const unsubscribe = observer.subscribe(() => undefined);
    await vi.waitFor(() => expect(queryFn).toHaveBeenCalledTimes(1));
    scriptFetch(envelope({ accessToken: "new-token", spaceId: 3 }));
    await spaces().switchSpace(3, client);
    await vi.waitFor(() => expect(queryFn).toHaveBeenCalledTimes(2));
    unsubscribe();
  });

  it("clears four selections, keeps the upload intent and the local songs", async () => {
    fillSelections();
    usePlayerStore.getState().setQueueAndPlay([localSong("/m/a.mp3"), cloudSong(7)], 1);
    scriptFetch(envelope({ accessToken: "new-token", spaceId: 3, spaceName: "乐队" }));
    await spaces().switchSpace(3, new QueryClient());
    expect(useLibrarySelectionStore.getState().singer).toBeNull();
    expect(usePlaylistSelectionStore.getState().playlistId).toBeNull();
    expect(useSpaceSelectionStore.getState().spaceId).toBeNull();
    expect(useSearchKeywordStore.getState().keyword).toBe("");
    expect(localStorage.getItem("music.searchKeyword")).toBeNull();
    expect(useUploadIntentStore.getState().intent).not.toBeNull();
    expect(usePlayerStore.getState().queue.map((song) => song.id)).toEqual(["/m/a.mp3"]);
  });

  it("a reply without a role gives an empty role", async () => {
    scriptFetch(envelope({ accessToken: "new-token", spaceId: 3 }));
    await spaces().switchSpace(3, new QueryClient());
    expect(spaces()).toMatchObject({ role: "", currentSpaceName: "" });
    expect(localStorage.getItem("music.spaceRole")).toBe("");
  });

  it.each<[string, Parameters<typeof scriptFetch>[0], string]>([
    ["a refused switch", { status: 403, body: JSON.stringify({ message: "无权访问该空间" }) }, "HTTP 403: 无权访问该空间"],
    ["a reply without a token", envelope({ spaceId: 3, spaceName: "乐队" }), MISSING_SPACE_TOKEN_TEXT],
  ])("%s leaves everything as it was", async (_name, reply, text) => {
    useSpaceStore.setState({ currentSpaceId: 1, currentSpaceName: "我的", role: "OWNER" });
    fillSelections();
    const client = seededClient();
    scriptFetch(reply);
    await expect(spaces().switchSpace(3, client)).rejects.toThrow(text);
    expect(getAccessToken()).toBe("old-token");
    expect(spaces()).toMatchObject({ currentSpaceId: 1, currentSpaceName: "我的", role: "OWNER" });
    expect(useSearchKeywordStore.getState().keyword).toBe("夜曲");
    expect(SEEDED.every(([key]) => client.getQueryData(key) !== undefined)).toBe(true);
  });
});

describe("space from a sign-in", () => {
  it.each<[string, Record<string, unknown>, [number, string, string]]>([
    ["with every field", { spaceId: 2, spaceName: "家", role: "EDITOR" }, [2, "家", "EDITOR"]],
    ["without a role: OWNER", { spaceId: 2, spaceName: "家" }, [2, "家", "OWNER"]],
    ["without a name", { spaceId: 2 }, [2, "", "OWNER"]],
  ])("%s", (_name, reply, [id, name, role]) => {
    fillSelections();
    spaces().applyAuthSpace({ accessToken: "t", ...reply });
    expect(spaces()).toMatchObject({ currentSpaceId: id, currentSpaceName: name, role });
    expect(localStorage.getItem("music.spaceRole")).toBe(role);
    expect(usePlaylistSelectionStore.getState().playlistId).toBeNull();
  });
});

describe("restore and local updates", () => {
  it("restores the three keys with their defaults", () => {
    spaces().restore();
    expect(spaces()).toMatchObject({ currentSpaceId: 0, currentSpaceName: "", role: "OWNER" });
    localStorage.setItem("music.spaceId", "5");
    localStorage.setItem("music.spaceName", "工作室");
    localStorage.setItem("music.spaceRole", "VIEWER");
    spaces().restore();
    expect(spaces()).toMatchObject({ currentSpaceId: 5, currentSpaceName: "工作室", role: "VIEWER" });
  });

  it("loadSpaces returns the list", async () => {
    const list = [
      { spaceId: 1, name: "a", isDefault: 1 },
      { spaceId: 2, name: "b", isDefault: 0 },
    ];
    scriptFetch(envelope(list));
    await expect(spaces().loadSpaces()).resolves.toEqual(list);
  });

  it("renames the current space, an empty name too", () => {
    useSpaceStore.setState({ currentSpaceId: 2, currentSpaceName: "b" });
    spaces().updateCurrentSpaceName("新名");
    expect([spaces().currentSpaceName, localStorage.getItem("music.spaceName")]).toEqual(["新名", "新名"]);
    spaces().updateCurrentSpaceName("");
    expect([spaces().currentSpaceName, localStorage.getItem("music.spaceName")]).toEqual(["", ""]);
  });

  it("updateCurrentSpaceRole stores the role or the empty text", () => {
    spaces().updateCurrentSpaceRole("EDITOR");
    expect(localStorage.getItem("music.spaceRole")).toBe("EDITOR");
    spaces().updateCurrentSpaceRole(undefined);
    expect(spaces().role).toBe("");
  });

  it("clearCurrentSpace leaves no current space and drops the space-bound replies", () => {
    localStorage.setItem("music.spaceId", "2");
    useSpaceStore.setState({ currentSpaceId: 2, currentSpaceName: "b", role: "OWNER" });
    const client = seededClient();
    spaces().clearCurrentSpace(client);
    expect(spaces()).toMatchObject({ currentSpaceId: 0, currentSpaceName: "", role: "" });
    expect(localStorage.getItem("music.spaceId")).toBeNull();
    expect(client.getQueryData(queryKeys.stats.space({ spaceId: 1 }))).toBeUndefined();
    expect(client.getQueryData(queryKeys.enums.genres)).toBeDefined();
  });
});

/** Replaces fetch with answers the test gives, one request at a time and in any order. */
function answerByHand() {
  const waiting: Array<{ path: string; answer: (reply: Response) => void }> = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => new Promise<Response>((answer) => waiting.push({ path: new URL(String(input)).pathname, answer }))),
  );
  /** The earliest request to the path still waiting, or with `latest` the latest one. */
  const request = async (path: string, latest = false) => {
    await vi.waitFor(() => expect(waiting.map((entry) => entry.path)).toContain(path));
    const paths = waiting.map((entry) => entry.path);
    return waiting.splice(latest ? paths.lastIndexOf(path) : paths.indexOf(path), 1)[0]!;
  };
  return {
    waitFor: async (path: string, count: number) =>
      vi.waitFor(() => expect(waiting.filter((entry) => entry.path === path)).toHaveLength(count)),
    ok: async (path: string, data: unknown, latest = false) => (await request(path, latest)).answer(new Response(envelope(data).body)),
    refuse: async (path: string, message: string) =>
      (await request(path)).answer(new Response(JSON.stringify({ message }), { status: 403 })),
  };
}

const switchReply = (spaceId: number, role: string) => ({ accessToken: `token-${spaceId}`, spaceId, spaceName: `空间${spaceId}`, role });

describe("switches on their way", () => {
  beforeEach(() => {
    useSpaceStore.setState({ currentSpaceId: 1, currentSpaceName: "空间1", role: "OWNER" });
  });

  it.each([
    ["the later pick answers last", [2, 3]],
    ["the earlier pick answers last", [3, 2]],
  ])("the space picked last wins when %s", async (_order, answerOrder) => {
    const fetch = answerByHand();
    const client = new QueryClient();
    const first = spaces().switchSpace(2, client);
    const second = spaces().switchSpace(3, client);
    for (const id of answerOrder) await fetch.ok(`/api/spaces/${id}/switch`, switchReply(id, "EDITOR"));
    expect(await Promise.all([first, second])).toEqual([false, true]);
    expect(spaces()).toMatchObject({ currentSpaceId: 3, currentSpaceName: "空间3" });
    expect(getAccessToken()).toBe("token-3");
    expect(localStorage.getItem("music.spaceId")).toBe("3");
  });

  it("a refusal of a pick made before the last one is no failure and changes nothing", async () => {
    const fetch = answerByHand();
    const client = new QueryClient();
    const first = spaces().switchSpace(2, client);
    const second = spaces().switchSpace(3, client);
    await fetch.ok("/api/spaces/3/switch", switchReply(3, "VIEWER"));
    await second;
    await fetch.refuse("/api/spaces/2/switch", "无权访问该空间");
    await expect(first).resolves.toBe(false);
    expect(spaces()).toMatchObject({ currentSpaceId: 3, role: "VIEWER" });
  });

  it.each<[string, (client: QueryClient) => void, string]>([
    ["the space was left", (client) => spaces().clearCurrentSpace(client), "old-token"],
    ["the user signed out", () => useAuthStore.getState().logout(), ""],
  ])("a switch that answers after %s changes nothing", async (_what, end, token) => {
    const fetch = answerByHand();
    const client = new QueryClient();
    const switching = spaces().switchSpace(2, client);
    end(client);
    await fetch.ok("/api/spaces/2/switch", switchReply(2, "EDITOR"));
    await expect(switching).resolves.toBe(false);
    expect(spaces().currentSpaceId).not.toBe(2);
    expect(getAccessToken()).toBe(token);
    expect(localStorage.getItem("music.spaceId")).not.toBe("2");
  });
});

describe("the role a list of spaces names", () => {
  const list = (role: string) => [
    { spaceId: 1, name: "空间1", role },
    { spaceId: 2, name: "空间2", role: "OWNER" },
  ];

  it.each<[string, string, Record<string, unknown>[]]>([
    ["a promotion", "EDITOR", list("EDITOR")],
    ["a list without the current space", "VIEWER", [{ spaceId: 2, name: "空间2", role: "OWNER" }]],
    ["an entry without a role", "VIEWER", [{ spaceId: 1, name: "空间1" }]],
  ])("%s: the current role becomes %s", async (_what, role, reply) => {
    useSpaceStore.setState({ currentSpaceId: 1, role: "VIEWER" });
    localStorage.setItem("music.spaceRole", "VIEWER");
    scriptFetch(envelope(reply));
    await spaces().loadSpaces();
    expect(spaces().role).toBe(role);
    expect(localStorage.getItem("music.spaceRole")).toBe(role);
  });

  it("without a current space nothing is taken", async () => {
    useSpaceStore.setState({ currentSpaceId: 0, role: "" });
    scriptFetch(envelope(list("EDITOR")));
    await spaces().loadSpaces();
    expect(spaces().role).toBe("");
  });

  it("a list asked for before a switch answered does not undo the switch's role", async () => {
    useSpaceStore.setState({ currentSpaceId: 1, role: "OWNER" });
    const fetch = answerByHand();
    const loading = spaces().loadSpaces();
    const switching = spaces().switchSpace(2, new QueryClient());
    await fetch.ok("/api/spaces/2/switch", switchReply(2, "EDITOR"));
    await switching;
    // The list was read while the user was still an owner there.
    await fetch.ok("/api/spaces", [
      { spaceId: 1, name: "空间1", role: "OWNER" },
      { spaceId: 2, name: "空间2", role: "OWNER" },
    ]);
    await loading;
    expect(spaces()).toMatchObject({ currentSpaceId: 2, role: "EDITOR" });
  });

  it.each([
    ["in the order asked", false],
    ["the later one first", true],
  ])("of two lists on their way, answered %s, the one asked for later decides", async (_order, laterFirst) => {
    useSpaceStore.setState({ currentSpaceId: 1, role: "VIEWER" });
    const fetch = answerByHand();
    // The earlier list was read before the promotion, the later one after it.
    const older = spaces().loadSpaces();
    const newer = spaces().loadSpaces();
    await fetch.waitFor("/api/spaces", 2);
    if (laterFirst) {
      await fetch.ok("/api/spaces", list("EDITOR"), true);
      await newer;
      await fetch.ok("/api/spaces", list("VIEWER"));
    } else {
      await fetch.ok("/api/spaces", list("VIEWER"));
      await older;
      await fetch.ok("/api/spaces", list("EDITOR"));
    }
    await Promise.all([older, newer]);
    expect(spaces().role).toBe("EDITOR");
  });
});
