import { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../api";
import { useSpaceSelectionStore } from "../shared/selection";
import { forgetSpace } from "./spaceQueries";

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
