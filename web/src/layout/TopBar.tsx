import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronLeft, ChevronRight, Crown, LogOut, Maximize2, Minimize2, Minus, Search, UserRound, Users, X } from "lucide-react";
import { formatErrorMessage, type Album, type Playlist, type Singer, type Song } from "../api";
import { useAuthStore, useSpaceStore } from "../auth";
import { isDesktopShell } from "../native";
import { usePlayerStore, type PlayableSong } from "../player/store";
import { quickSearchQuery } from "../search/searchQueries";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { useLibrarySelectionStore, usePlaylistSelectionStore, useSearchKeywordStore } from "../shared/selection";
import { useOutsidePress } from "../shared/useOutsidePress";
import { userProfileQuery } from "../user/userQueries";
import { CloseChoiceDialog } from "./CloseChoiceDialog";
import { readCloseBehavior, rememberCloseBehavior } from "./closeBehavior";
import type { PageId } from "./navigation";
import { TopbarSearchPanel } from "./TopbarSearchPanel";
import { minimizeWindow, NO_HANDLE_SELECTOR, quitApplication, readFullscreen, startWindowDrag, toggleFullscreen, toggleMaximizeWindow } from "./windowControls";

/** The pages the user menu leads to, in menu order. */
const USER_MENU_PAGES: ReadonlyArray<{ page: PageId; label: string; Icon: typeof UserRound }> = [
  { page: "user-center", label: "用户中心", Icon: UserRound },
  { page: "spaces", label: "空间", Icon: Users },
  { page: "subscription", label: "订阅中心", Icon: Crown },
];

export const SEARCH_DEBOUNCE_MS = 220;

export interface TopBarProps {
  canGoBack: boolean;
  canGoForward: boolean;
  onGoBack: () => void;
  onGoForward: () => void;
  onPageChange: (page: PageId) => void;
}

/** The queue a chosen quick-search song starts: every song of the panel, as cloud songs. */
export function quickSearchQueue(songs: Song[], chosen: Song): { queue: PlayableSong[]; index: number } {
  const list = songs.length > 0 ? songs : [chosen];
  const queue = list.map((song) => ({ ...song, sourceType: "cloud" as const }));
  const index = list.findIndex((song) => song.id === chosen.id);
  return { queue, index: index < 0 ? 0 : index };
}

export function TopBar({ canGoBack, canGoForward, onGoBack, onGoForward, onPageChange }: TopBarProps) {
  const queryClient = useQueryClient();
  const isLoggedIn = useAuthStore((state) => state.isLoggedIn);
  const phone = useAuthStore((state) => state.phone);
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const inShell = isDesktopShell();

  const [text, setText] = useState("");
  const [keyword, setKeywordState] = useState("");
  const [panelOpen, setPanelOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [remember, setRemember] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);

  const searchRef = useRef<HTMLDivElement>(null);
  const userRef = useRef<HTMLDivElement>(null);

  const trimmed = text.trim();

  useEffect(() => {
    const timer = window.setTimeout(() => setKeywordState(trimmed), SEARCH_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
    // Every change of the text (even one that trims the same) restarts the wait.
  }, [text]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!inShell) return;
    let alive = true;
    readFullscreen().then((value) => {
      if (alive) setFullscreen(value);
    });
    return () => {
      alive = false;
    };
  }, [inShell]);

  useOutsidePress(panelOpen, [searchRef], () => setPanelOpen(false));
  useOutsidePress(menuOpen, [userRef], () => setMenuOpen(false));

  const searchQuery = useQuery(quickSearchQuery(currentSpaceId, keyword, isLoggedIn));
  const profileQuery = useQuery(userProfileQuery(currentSpaceId, isLoggedIn));

  const profile = isLoggedIn ? profileQuery.data : undefined;
  const displayName = profile?.nickname?.trim() || phone || "用户";
  const avatarLetter = Array.from(displayName)[0] ?? "用";
  const avatarRef = profile?.avatarUrl ?? "";
  const cachedAvatar = useCachedMediaUrl(avatarRef ? `/api/user/avatar/image?v=${encodeURIComponent(avatarRef)}` : "", isLoggedIn && avatarRef !== "");
  const avatarSrc = cachedAvatar || avatarRef;
  const [failedAvatar, setFailedAvatar] = useState("");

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

  const onClose = () => {
    const behavior = readCloseBehavior();
    if (behavior === "quit") void quitApplication();
    else if (behavior === "minimize") void minimizeWindow();
    else {
      setRemember(false);
      setDialogOpen(true);
    }
  };

  const onChoose = (choice: "minimize" | "quit") => {
    if (remember) rememberCloseBehavior(choice);
    setDialogOpen(false);
    if (choice === "minimize") void minimizeWindow();
    else void quitApplication();
  };

  const onToggleFullscreen = async () => {
    try {
      setFullscreen(await toggleFullscreen());
    } catch {
      // The shown state follows only a successful switch.
    }
  };

  const signOut = () => {
    useAuthStore.getState().logout();
    queryClient.clear();
    setMenuOpen(false);
  };

  const showPanel = panelOpen && isLoggedIn && trimmed !== "";

  return (
    <header
      className="top-bar"
      onMouseDown={(event) => {
        // The search box with its panel, the right-hand group and the dialog are no handles.
        const target = event.target instanceof Element ? event.target : null;
        if (target?.closest(".topbar-search, .top-bar-right, .close-dialog-backdrop")) return;
        // The shell itself maximises from the drag strip; the bar's other free surface (its
        // edges and the gaps between its parts) does it here, once per double press.
        if (event.button === 0 && event.detail === 2 && target && !target.closest(`${NO_HANDLE_SELECTOR}, [data-shell-drag-region]`)) {
          void toggleMaximizeWindow();
          return;
        }
        startWindowDrag(event);
      }}
    >
      <div className="history-buttons">
        <button type="button" className="history-button" title="后退" aria-label="后退" disabled={!canGoBack} onClick={onGoBack}>
          <ChevronLeft size={18} aria-hidden />
        </button>
        <button type="button" className="history-button" title="前进" aria-label="前进" disabled={!canGoForward} onClick={onGoForward}>
          <ChevronRight size={18} aria-hidden />
        </button>
      </div>

      <div ref={searchRef} className={`topbar-search${showPanel ? " open" : ""}`}>
        <form
          className="topbar-search-box"
          role="search"
          onSubmit={(event) => {
            event.preventDefault();
            submitSearch();
          }}
        >
          <button type="submit" title="搜索" aria-label="搜索" disabled={!isLoggedIn || trimmed === ""}>
            <Search size={15} aria-hidden />
          </button>
          <input
            type="search"
            value={text}
            disabled={!isLoggedIn}
            placeholder={isLoggedIn ? "搜索音乐、歌手、专辑、歌单" : "登录后搜索云端音乐"}
            aria-label="全局搜索"
            onChange={(event) => {
              setText(event.target.value);
              setPanelOpen(true);
            }}
            onFocus={() => setPanelOpen(true)}
          />
        </form>
        {showPanel && (
          <TopbarSearchPanel
            loading={loading}
            keyword={keyword || trimmed}
            error={!debouncing && searchQuery.isError ? formatErrorMessage(searchQuery.error) : ""}
            songs={songs}
            singers={result?.singers ?? []}
            albums={result?.albums ?? []}
            playlists={result?.playlists ?? []}
            lyricSongs={result?.lyricSongs ?? []}
            onPlaySong={playSong}
            onOpenSinger={openSinger}
            onOpenAlbum={openAlbum}
            onOpenPlaylist={openPlaylist}
            onSubmitSearch={submitSearch}
          />
        )}
      </div>

      {/* The bar's free surface: the shell moves the window from here and maximises it on a double click. */}
      <div className="top-bar-drag" data-shell-drag-region />

      <div className="top-bar-right">
        {isLoggedIn && (
          <div ref={userRef} className="user-chip-wrap">
            <button type="button" className="user-chip" title="用户中心" aria-haspopup="menu" aria-expanded={menuOpen} onClick={() => setMenuOpen((open) => !open)}>
              <span className="user-avatar" aria-hidden>
                {avatarLetter}
                {avatarSrc && failedAvatar !== avatarSrc && <img src={avatarSrc} alt="" onError={() => setFailedAvatar(avatarSrc)} />}
              </span>
              <span className="user-name">{displayName}</span>
            </button>
            {menuOpen && (
              <div className="user-menu" role="menu">
                {USER_MENU_PAGES.map(({ page, label, Icon }) => (
                  <button
                    key={page}
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setMenuOpen(false);
                      onPageChange(page);
                    }}
                  >
                    <Icon size={16} aria-hidden />
                    {label}
                  </button>
                ))}
                <button type="button" role="menuitem" className="danger" onClick={signOut}>
                  <LogOut size={16} aria-hidden />
                  退出登录
                </button>
              </div>
            )}
          </div>
        )}
        {inShell && (
          <div className="window-buttons">
            <button type="button" title="最小化" aria-label="最小化" onClick={() => void minimizeWindow()}>
              <Minus size={16} aria-hidden />
            </button>
            <button type="button" title={fullscreen ? "退出全屏" : "全屏"} aria-label={fullscreen ? "退出全屏" : "全屏"} onClick={() => void onToggleFullscreen()}>
              {fullscreen ? <Minimize2 size={15} aria-hidden /> : <Maximize2 size={15} aria-hidden />}
            </button>
            <button type="button" className="window-close" title="关闭" aria-label="关闭" onClick={onClose}>
              <X size={16} aria-hidden />
            </button>
          </div>
        )}
      </div>

      {dialogOpen && (
        <CloseChoiceDialog remember={remember} onRememberChange={setRemember} onChoose={onChoose} onDismiss={() => setDialogOpen(false)} />
      )}
    </header>
  );
}
