import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import { queryKeys } from "../api";
import { invalidateCatalogue } from "./libraryQueries";

describe("invalidateCatalogue", () => {
  it("marks every songs, singers and albums list stale in any space, and nothing else", async () => {
    const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity } } });
    const keys = [
      queryKeys.cloud.songs(1, "", undefined, undefined, "", "", ""),
      queryKeys.cloud.songs(2, "夜", 3, undefined, "pop", "", "A"),
      queryKeys.cloud.singers(1, "", "", "", ""),
      queryKeys.cloud.albums(2, "x", "", ""),
    ];
    const untouched = [queryKeys.enums.genres, queryKeys.favorites.libraryStatus(1)];
    for (const key of [...keys, ...untouched]) client.setQueryData(key, { list: [] });
    await invalidateCatalogue(client);
    for (const key of keys) expect(client.getQueryState(key)?.isInvalidated, JSON.stringify(key)).toBe(true);
    for (const key of untouched) expect(client.getQueryState(key)?.isInvalidated, JSON.stringify(key)).toBe(false);
  });
});
