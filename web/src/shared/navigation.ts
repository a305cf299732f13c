import { readItem, writeItem } from "../native/storage";
// Page ids of the main window and its in-memory back/forward history.

export type PageId =
  | "library"
  | "library-singer-detail"
  | "library-album-detail"
  | "upload"
  | "my-music"
  | "playlist-detail"
  | "search-results"
  | "local-downloads"
  | "subscription"
  | "spaces"
  | "user-center"
  | "space-detail"
  | "skins"
  | "settings";

/** The tabs of the cloud library, which another page may ask it to open on. */
export type LibraryTab = "songs" | "singers" | "albums";

/**
 * The tab of my music to show. Another page opens it on a tab by storing the tab and telling a
 * page already shown through the event.
 */
export type MyMusicTab = "favorites" | "playlists";

export const MY_MUSIC_TAB_KEY = "music.myMusic.activeTab";
export const MY_MUSIC_TAB_EVENT = "music-my-music-tab";

export const CURRENT_PAGE_KEY = "music.currentPage";

/** Pages that may be reopened at start. The subscription centre always starts fresh on "library". */
const RESTORABLE_PAGES: ReadonlySet<string> = new Set<PageId>([
  "library",
  "library-singer-detail",
  "library-album-detail",
  "upload",
  "my-music",
  "playlist-detail",
  "search-results",
  "local-downloads",
  "spaces",
  "skins",
  "settings",
  "space-detail",
  "user-center",
]);

/** Pages that work without a login. */
export const OPEN_PAGES: ReadonlySet<string> = new Set<PageId>(["local-downloads", "settings", "skins"]);

export function savedPage(stored: string | null): PageId {
  return stored !== null && RESTORABLE_PAGES.has(stored) ? (stored as PageId) : "library";
}

export function readSavedPage(): PageId {
  return savedPage(readItem(CURRENT_PAGE_KEY));
}

export function writeSavedPage(page: string): void {
  // A refused write only affects the restore at the next start.
  writeItem(CURRENT_PAGE_KEY, page);
}

/**
 * What a page leaves for the page it opens. It travels with that one step of the history, so the
 * page opened reads it when it starts; going back or forward to a page brings none.
 */
export interface PageHandoff {
  /** The library tab to show instead of the songs. */
  libraryTab?: LibraryTab;
  /** Texts for the spaces list: leaving a space ends on the list, which would otherwise open with empty panels. */
  spacesNotice?: { success: string; error: string };
}

export type PageChange = (page: PageId, handoff?: PageHandoff) => void;

export interface History {
  page: string;
  back: string[];
  forward: string[];
  handoff?: PageHandoff;
}

export function startHistory(page: string): History {
  return { page, back: [], forward: [] };
}

export function navigate(history: History, page: string, handoff?: PageHandoff): History {
  if (page === history.page) return history;
  const next: History = { page, back: [...history.back, history.page], forward: [] };
  if (handoff) next.handoff = handoff;
  return next;
}

export function goBack(history: History): History {
  if (history.back.length === 0) return history;
  const back = history.back.slice(0, -1);
  const page = history.back[history.back.length - 1];
  return { page, back, forward: [history.page, ...history.forward] };
}

export function goForward(history: History): History {
  if (history.forward.length === 0) return history;
  const [page, ...forward] = history.forward;
  return { page, back: [...history.back, history.page], forward };
}

/** Jumps to a page and forgets the history (after the service took access away). */
export function resetTo(page: string): History {
  return startHistory(page);
}
