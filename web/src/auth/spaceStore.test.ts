import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getAccessToken, setAccessToken, setBaseUrl } from "../api/client";
import { queryKeys } from "../api/queryKeys";
import { envelope, scriptFetch } from "../api/testing";
import { installFakeShell } from "../native/testing";
import { reloadPlayerStore, usePlayerStore } from "../player/store/playerStore";
import { cloudSong, localSong } from "../player/store/testing";
import {
  useLibrarySelectionStore,
  usePlaylistSelectionStore,
  useSearchKeywordStore,
  useSpaceSelectionStore,
  useUploadIntentStore,
} from "../shared/selection/selectionStores";
import { MISSING_SPACE_TOKEN_TEXT, initialSpaceState, useSpaceStore } from "./spaceStore";

const spaces = () => useSpaceStore.getState();
let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(() => {
  localStorage.clear();
  setBaseUrl("http://127.0.0.1:9999");
  setAccessToken("old-token");
  useSpaceStore.setState({ ...initialSpaceState });
  reloadPlayerStore();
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
    expect(["music.spaceId", "music.spaceName", "music.spaceRole"].map((key) => localStorage.getItem(key))).toEqual(["3", "乐队", "VIEWER"]);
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

  it("loadSpaces keeps and returns the list", async () => {
    const list = [{ spaceId: 1, name: "a", isDefault: 1 }, { spaceId: 2, name: "b", isDefault: 0 }];
    scriptFetch(envelope(list));
    await expect(spaces().loadSpaces()).resolves.toEqual(list);
    expect(spaces().spaces).toEqual(list);
  });

  it("renames the current space, but an empty name keeps the listed one", () => {
    useSpaceStore.setState({ currentSpaceId: 2, spaces: [{ spaceId: 1, name: "a" }, { spaceId: 2, name: "b" }] });
    spaces().updateCurrentSpaceName("新名");
    expect(spaces().spaces.map((space) => space.name)).toEqual(["a", "新名"]);
    spaces().updateCurrentSpaceName("");
    expect(spaces().currentSpaceName).toBe("");
    expect(localStorage.getItem("music.spaceName")).toBe("");
    expect(spaces().spaces.map((space) => space.name)).toEqual(["a", "新名"]);
  });

  it("moves the default mark and stores nothing", () => {
    useSpaceStore.setState({ spaces: [{ spaceId: 1, name: "a", isDefault: true }, { spaceId: 2, name: "b", isDefault: 0 }] });
    spaces().updateDefaultSpace(2);
    expect(spaces().spaces.map((space) => space.isDefault)).toEqual([0, 1]);
    expect(localStorage.length).toBe(1);
  });

  it("updateCurrentSpaceRole stores the role or the empty text", () => {
    spaces().updateCurrentSpaceRole("EDITOR");
    expect(localStorage.getItem("music.spaceRole")).toBe("EDITOR");
    spaces().updateCurrentSpaceRole(undefined);
    expect(spaces().role).toBe("");
  });

  it("clearCurrentSpace leaves no current space and drops the space-bound replies", () => {
    localStorage.setItem("music.spaceId", "2");
    useSpaceStore.setState({ currentSpaceId: 2, currentSpaceName: "b", role: "OWNER", spaces: [{ spaceId: 2, name: "b" }] });
    const client = seededClient();
    spaces().clearCurrentSpace(client);
    expect(spaces()).toMatchObject({ currentSpaceId: 0, currentSpaceName: "", role: "", spaces: [] });
    expect(localStorage.getItem("music.spaceId")).toBeNull();
    expect(client.getQueryData(queryKeys.stats.space({ spaceId: 1 }))).toBeUndefined();
    expect(client.getQueryData(queryKeys.enums.genres)).toBeDefined();
  });
});
