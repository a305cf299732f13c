// The list as the local table shows it: the search over the library, a step behind while typing.
import { useCallback, useDeferredValue, useMemo, useRef } from "react";
import { filterSongs, playIndex, searchQuery } from "./localRules";
import type { LocalSong } from "./localSong";
import { timeScanWork } from "../shared/scanProfile";

const NO_SONGS: LocalSong[] = [];

/**
 * The list as the table shows it. The table follows the list and the search a step behind,
 * so that a library of thousands of songs replaced by a scan or a background pass does not hold
 * up typing in the search; the table puts on screen only the rows in view.
 */
export function useShownSongs(songs: LocalSong[], search: string, onPlay: (list: LocalSong[], index: number) => void) {
  const query = searchQuery(search);
  const filtered = useMemo(() => timeScanWork("shown list: the search", () => filterSongs(songs, query)), [songs, query]);
  const shownSongs = useDeferredValue(songs, NO_SONGS);
  const shownQuery = useDeferredValue(query);
  const shown = useMemo(() => timeScanWork("shown list: the search", () => filterSongs(shownSongs, shownQuery)), [shownSongs, shownQuery]);
  const settled = shownSongs === songs && shownQuery === query;
  const filteredRef = useRef(filtered);
  filteredRef.current = filtered;
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const onPlayRef = useRef(onPlay);
  onPlayRef.current = onPlay;
  // A double click plays the current filtered list from the song of that row.
  const playShownAt = useCallback((index: number) => {
    const list = filteredRef.current;
    const at = playIndex(list, shownRef.current[index]);
    if (at >= 0) onPlayRef.current(list, at);
  }, []);

  return { query, filtered, rows: shown, anyShown: shown.length > 0, settled, playShownAt };
}

export type ShownSongs = ReturnType<typeof useShownSongs>;
