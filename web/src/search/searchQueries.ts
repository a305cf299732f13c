// Searches of the catalogue of the current space.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { queryKeys, SearchApi } from "../api";

/** The hits shown under the top bar's search box while typing. */
export const QUICK_SEARCH_TOP = 5;

export function quickSearchQuery(spaceId: number, keyword: string, enabled: boolean) {
  return queryOptions({
    queryKey: queryKeys.globalSearch.keyword({ spaceId, keyword }),
    queryFn: () => SearchApi.global(keyword, QUICK_SEARCH_TOP),
    enabled: enabled && keyword !== "",
  });
}

/** The top bar's hits for a settled keyword; nothing is asked for an empty one or when signed out. */
export function useQuickSearch(spaceId: number, keyword: string, enabled: boolean) {
  return useQuery(quickSearchQuery(spaceId, keyword, enabled));
}
