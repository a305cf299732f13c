import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import { queryKeys } from "../api";
import { RUN_INVALIDATED_FAMILIES } from "../upload/uploadQueries";
import { invalidateCatalogue } from "./libraryQueries";

// key, stale after a change of the catalogue
const CACHED: Array<[readonly unknown[], boolean]> = [
  [queryKeys.cloud.songs({ spaceId: 1, keyword: "", singerId: undefined, albumId: undefined, genre: "", language: "", initial: "" }), true],
  [queryKeys.cloud.songs({ spaceId: 2, keyword: "夜", singerId: 3, albumId: undefined, genre: "pop", language: "", initial: "A" }), true],
  [queryKeys.cloud.singers({ spaceId: 1, keyword: "", genre: "", language: "", initial: "" }), true],
  [queryKeys.cloud.albums({ spaceId: 2, keyword: "x", genre: "", initial: "" }), true],
  [queryKeys.cloud.libraryDetailSongs({ spaceId: 1, type: "album", recordId: 4 }), true],
  [queryKeys.cloud.libraryDetailAlbums({ spaceId: 1, singerId: 3 }), true],
  [queryKeys.upload.singerOptions({ spaceId: 1 }), true],
  [queryKeys.upload.existingSongs({ spaceId: 1 }), true],
  [queryKeys.searchResults.tab({ tab: "songs", spaceId: 1, keyword: "夜" }), true],
  [queryKeys.globalSearch.keyword({ spaceId: 1, keyword: "夜" }), true],
  [queryKeys.stats.space({ spaceId: 1 }), true],
  [queryKeys.space.optionsAll, true],
  [queryKeys.space.recentSongs({ spaceId: 1 }), true],
  [queryKeys.subscription.current, true],
  [queryKeys.userMe.space({ spaceId: 1 }), true],
  [queryKeys.enums.genres, false],
  [queryKeys.favorites.libraryStatus({ spaceId: 1 }), false],
  [queryKeys.playlists.libraryPicker({ spaceId: 1 }), false],
  [queryKeys.subscription.plans, false],
  [queryKeys.userProfile.space({ spaceId: 1 }), false],
];

async function staleAfter(invalidate: (client: QueryClient) => Promise<unknown>) {
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity } } });
  for (const [key] of CACHED) client.setQueryData(key, { list: [] });
  await invalidate(client);
  return CACHED.map(([key]) => [JSON.stringify(key), client.getQueryState(key)?.isInvalidated]);
}

const expected = CACHED.map(([key, stale]) => [JSON.stringify(key), stale]);

describe("a change of the catalogue", () => {
  it("from the library marks every list, search and figure it changes stale, in any space and with any filter, and nothing else", async () => {
    expect(await staleAfter(invalidateCatalogue)).toEqual(expected);
  });

  it("from an upload run marks the same replies stale", async () => {
    const run = (client: QueryClient) => Promise.all(RUN_INVALIDATED_FAMILIES.map((queryKey) => client.invalidateQueries({ queryKey })));
    expect(await staleAfter(run)).toEqual(expected);
  });
});
