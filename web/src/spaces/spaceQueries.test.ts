import { createElement, type ReactNode } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import { queryKeys, setBaseUrl } from "../api";
import { envelope, scriptFetch } from "../api/testing";
import { initialSpaceState, useSpaceStore } from "../auth";
import { useSpaceSelectionStore } from "../shared/selection";
import { forgetSpace, readSpaceList, useHeldSpaceList } from "./spaceQueries";

describe("forgetSpace", () => {
  const keys = [
    queryKeys.space.members({ spaceId: 2 }),
    queryKeys.space.invitations({ spaceId: 2 }),
    queryKeys.space.activities({ spaceId: 2, startDate: "", endDate: "", type: "ALL", shownCount: 30 }),
    queryKeys.space.recentSongs({ spaceId: 2 }),
    queryKeys.stats.space({ spaceId: 2 }),
    queryKeys.space.members({ spaceId: 1 }),
    queryKeys.space.activities({ spaceId: 1, startDate: "", endDate: "", type: "ALL", shownCount: 30 }),
    queryKeys.stats.space({ spaceId: 1 }),
    queryKeys.space.options({ spaceId: 2 }),
    queryKeys.space.optionsAll,
    queryKeys.cloud.songs({ spaceId: 2, keyword: "", singerId: null, albumId: null, genre: "", language: "", initial: "" }),
  ];

  function cacheWithEveryKey() {
    const client = new QueryClient();
    for (const key of keys) client.setQueryData(key, []);
    return client;
  }

  it("drops only that space's own replies and marks the lists of spaces stale", () => {
    const client = cacheWithEveryKey();
    forgetSpace(client, 2);
    const left = client.getQueryCache().getAll();
    expect(left.map((query) => query.queryKey)).toEqual([
      queryKeys.space.members({ spaceId: 1 }),
      queryKeys.space.activities({ spaceId: 1, startDate: "", endDate: "", type: "ALL", shownCount: 30 }),
      queryKeys.stats.space({ spaceId: 1 }),
      queryKeys.space.options({ spaceId: 2 }),
      queryKeys.space.optionsAll,
      queryKeys.cloud.songs({ spaceId: 2, keyword: "", singerId: null, albumId: null, genre: "", language: "", initial: "" }),
    ]);
    expect(left.filter((query) => query.isStale()).map((query) => query.queryKey)).toEqual([
      queryKeys.space.options({ spaceId: 2 }),
      queryKeys.space.optionsAll,
    ]);
  });

  it.each<[number | null, number | null]>([
    [2, null],
    [3, 3],
    [null, null],
  ])("a held space %s gives way when it is the one forgotten (then held: %s)", (held, expected) => {
    if (held === null) useSpaceSelectionStore.getState().clear();
    else useSpaceSelectionStore.getState().openSpace(held);
    forgetSpace(new QueryClient(), 2);
    expect(useSpaceSelectionStore.getState().spaceId).toBe(expected);
  });
});

describe("the held list of spaces", () => {
  const list = [
    { spaceId: 1, name: "空间1", role: "EDITOR" },
    { spaceId: 2, name: "空间2", role: "OWNER" },
  ];

  beforeEach(() => {
    localStorage.clear();
    setBaseUrl("http://127.0.0.1:9999");
    useSpaceStore.setState({ ...initialSpaceState, currentSpaceId: 1, role: "VIEWER" });
  });

  afterEach(() => {
    vi.unstubAllGlobals();
  });

  function renderHeld(client: QueryClient) {
    const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
    return renderHook(() => useHeldSpaceList(), { wrapper });
  }

  it("asks for nothing itself and is empty until a list is read", () => {
    const { sent } = scriptFetch(envelope(list));
    const held = renderHeld(new QueryClient());
    expect([held.result.current, sent.length]).toEqual([[], 0]);
    held.unmount();
  });

  it("a list read outside a query is the one every waiting page shows, and its role is taken up", async () => {
    const { sent } = scriptFetch(envelope(list));
    const client = new QueryClient();
    const held = renderHeld(client);
    await act(async () => {
      await expect(readSpaceList(client)).resolves.toEqual(list);
    });
    await waitFor(() => expect(held.result.current).toEqual(list));
    expect(client.getQueryData(queryKeys.space.optionsAll)).toEqual(list);
    expect(useSpaceStore.getState().role).toBe("EDITOR");
    expect(sent.map((request) => request.url.pathname)).toEqual(["/api/spaces"]);
    held.unmount();
  });

  it("a refused read keeps the list held before", async () => {
    scriptFetch({ status: 500, body: JSON.stringify({ message: "boom" }) });
    const client = new QueryClient();
    client.setQueryData(queryKeys.space.optionsAll, list);
    await expect(readSpaceList(client)).rejects.toThrow("boom");
    expect(client.getQueryData(queryKeys.space.optionsAll)).toEqual(list);
  });
});
