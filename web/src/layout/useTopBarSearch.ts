// The top bar's search box: the typed text, the keyword it settles to after a pause, the panel
// of hits under the box, and what choosing a hit does.
import { useEffect, useRef, useState } from "react";
import { formatErrorMessage, type Album, type Playlist, type Singer, type Song } from "../api";
import { useAuthStore, useSpaceStore } from "../auth";
import { usePlayerStore } from "../player/store";
import { useQuickSearch } from "../search/searchQueries";
import { useLibrarySelectionStore, usePlaylistSelectionStore, useSearchKeywordStore } from "../shared/selection";
import { useOutsidePress } from "../shared/useOutsidePress";
import { quickSearchQueue } from "./frameRules";
import type { PageId } from "../shared/navigation";

export const SEARCH_DEBOUNCE_MS = 220;

export function useTopBarSearch(onPageChange: (page: PageId) => void) {
  const isLoggedIn = useAuthStore((state) => state.isLoggedIn);
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const [text, setText] = useState("");
  const [keyword, setKeywordState] = useState("");
  const [panelOpen, setPanelOpen] = useState(false);
  const searchRef = useRef<HTMLDivElement>(null);

  const trimmed = text.trim();

  useEffect(() => {
    const timer = window.setTimeout(() => setKeywordState(trimmed), SEARCH_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
    // Every change of the text (even one that trims the same) restarts the wait.
  }, [text]); // eslint-disable-line react-hooks/exhaustive-deps

  useOutsidePress(panelOpen, [searchRef], () => setPanelOpen(false));

  const searchQuery = useQuickSearch(currentSpaceId, keyword, isLoggedIn);

  const submitSearch = () => {
    const value = text.trim();
    if (!value || !isLoggedIn) return;
    useSearchKeywordStore.getState().setKeyword(value);
    setPanelOpen(false);
    onPageChange("search-results");
  };

  const result = keyword !== "" ? searchQuery.data : undefined;
  const songs = result?.songs ?? [];
  // While the wait after typing runs, the panel is searching for what is typed.
  const debouncing = trimmed !== keyword;
  const loading = debouncing || (searchQuery.isLoading && keyword !== "");

  const playSong = (song: Song) => {
    const { queue, index } = quickSearchQueue(songs, song);
    usePlayerStore.getState().setQueueAndPlay(queue, index);
    setPanelOpen(false);
  };
  const openSinger = (singer: Singer) => {
    useLibrarySelectionStore.getState().openSinger(singer);
    setPanelOpen(false);
    onPageChange("library-singer-detail");
  };
  const openAlbum = (album: Album) => {
    useLibrarySelectionStore.getState().openAlbum(album);
    setPanelOpen(false);
    onPageChange("library-album-detail");
  };
  const openPlaylist = (playlist: Playlist) => {
    usePlaylistSelectionStore.getState().openPlaylist(playlist.id);
    setPanelOpen(false);
    onPageChange("playlist-detail");
  };

  return {
    text,
    trimmed,
    keyword,
    type: (value: string) => {
      setText(value);
      setPanelOpen(true);
    },
    openPanel: () => setPanelOpen(true),
    searchRef,
    showPanel: panelOpen && isLoggedIn && trimmed !== "",
    loading,
    error: !debouncing && searchQuery.isError ? formatErrorMessage(searchQuery.error) : "",
    result,
    songs,
    submitSearch,
    playSong,
    openSinger,
    openAlbum,
    openPlaylist,
  };
}
