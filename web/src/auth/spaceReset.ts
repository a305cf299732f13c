// What a change of the current space drops: page selections, the cloud songs of the
// queues, and the cached replies that belong to the old space.
import type { QueryClient } from "@tanstack/react-query";
import { SPACE_SCOPED_FAMILIES, SPACE_SHARED_KEYS } from "../api/queryKeys";
import { dropCloudSongs } from "./sessionEvents";
import {
  useLibrarySelectionStore,
  usePlaylistSelectionStore,
  useSearchKeywordStore,
  useSpaceSelectionStore,
} from "../shared/selection/selectionStores";

export function resetSpaceSelections(): void {
  useLibrarySelectionStore.getState().clear();
  usePlaylistSelectionStore.getState().clear();
  useSpaceSelectionStore.getState().clear();
  useSearchKeywordStore.getState().clear();
  dropCloudSongs();
}

function startsWith(key: readonly unknown[], prefix: readonly unknown[]): boolean {
  return prefix.every((part, index) => key[index] === part);
}

/**
 * Drops the replies of the old space. The sidebar's list of spaces is the same in
 * every space, so it is kept and only marked stale: a mounted switcher refetches it.
 */
export function clearSpaceScopedQueries(queryClient: QueryClient): void {
  queryClient.removeQueries({
    predicate: (query) =>
      !SPACE_SHARED_KEYS.some((key) => startsWith(query.queryKey, key)) &&
      SPACE_SCOPED_FAMILIES.some((family) => startsWith(query.queryKey, family)),
  });
  for (const key of SPACE_SHARED_KEYS) void queryClient.invalidateQueries({ queryKey: key }).catch(() => undefined);
}
