import { useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ChevronLeft, ChevronRight, Crown, LogOut, Maximize2, Minimize2, Minus, Search, UserRound, Users, X } from "lucide-react";
import { useAuthStore, useSpaceStore } from "../auth";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";
import { useOutsidePress } from "../shared/useOutsidePress";
import { useUserProfile } from "../user/userQueries";
import { CloseChoiceDialog } from "./CloseChoiceDialog";
import type { PageId } from "../shared/navigation";
import { TopbarSearchPanel } from "./TopbarSearchPanel";
import { useTopBarSearch } from "./useTopBarSearch";
import { useWindowButtons } from "./useWindowButtons";
import { minimizeWindow, NO_HANDLE_SELECTOR, startWindowDrag, toggleMaximizeWindow } from "../native/windowControls";

/** The pages the user menu leads to, in menu order. */
const USER_MENU_PAGES: ReadonlyArray<{ page: PageId; label: string; Icon: typeof UserRound }> = [
  { page: "user-center", label: "用户中心", Icon: UserRound },
  { page: "spaces", label: "空间", Icon: Users },
  { page: "subscription", label: "订阅中心", Icon: Crown },
];

export interface TopBarProps {
  canGoBack: boolean;
  canGoForward: boolean;
  onGoBack: () => void;
  onGoForward: () => void;
  onPageChange: (page: PageId) => void;
}

export function TopBar({ canGoBack, canGoForward, onGoBack, onGoForward, onPageChange }: TopBarProps) {
  const queryClient = useQueryClient();
  const isLoggedIn = useAuthStore((state) => state.isLoggedIn);
  const phone = useAuthStore((state) => state.phone);
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const search = useTopBarSearch(onPageChange);
  const windowButtons = useWindowButtons();
  const { inShell, fullscreen, closeDialog } = windowButtons;

  const [menuOpen, setMenuOpen] = useState(false);
  const userRef = useRef<HTMLDivElement>(null);
  useOutsidePress(menuOpen, [userRef], () => setMenuOpen(false));

  const profileQuery = useUserProfile(currentSpaceId, isLoggedIn);
  const profile = isLoggedIn ? profileQuery.data : undefined;
  const displayName = profile?.nickname?.trim() || phone || "用户";
  const avatarLetter = Array.from(displayName)[0] ?? "用";
  const avatarRef = profile?.avatarUrl ?? "";
  const cachedAvatar = useCachedMediaUrl(
    avatarRef ? `/api/user/avatar/image?v=${encodeURIComponent(avatarRef)}` : "",
    isLoggedIn && avatarRef !== "",
  );
  const avatarSrc = cachedAvatar || avatarRef;
  const [failedAvatar, setFailedAvatar] = useState("");

  const signOut = () => {
    useAuthStore.getState().logout();
    queryClient.clear();
    setMenuOpen(false);
  };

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

      <div ref={search.searchRef} className={`topbar-search${search.showPanel ? " open" : ""}`}>
        <form
          className="topbar-search-box"
          role="search"
          onSubmit={(event) => {
            event.preventDefault();
            search.submitSearch();
          }}
        >
          <button type="submit" title="搜索" aria-label="搜索" disabled={!isLoggedIn || search.trimmed === ""}>
            <Search size={15} aria-hidden />
          </button>
          <input
            type="search"
            value={search.text}
            disabled={!isLoggedIn}
            placeholder={isLoggedIn ? "搜索音乐、歌手、专辑、歌单" : "登录后搜索云端音乐"}
            aria-label="全局搜索"
            onChange={(event) => search.type(event.target.value)}
            onFocus={search.openPanel}
          />
        </form>
        {search.showPanel && (
          <TopbarSearchPanel
            loading={search.loading}
            keyword={search.keyword || search.trimmed}
            error={search.error}
            songs={search.songs}
            singers={search.result?.singers ?? []}
            albums={search.result?.albums ?? []}
            playlists={search.result?.playlists ?? []}
            lyricSongs={search.result?.lyricSongs ?? []}
            onPlaySong={search.playSong}
            onOpenSinger={search.openSinger}
            onOpenAlbum={search.openAlbum}
            onOpenPlaylist={search.openPlaylist}
            onSubmitSearch={search.submitSearch}
          />
        )}
      </div>

      {/* The bar's free surface: the shell moves the window from here and maximises it on a double click. */}
      <div className="top-bar-drag" data-shell-drag-region />

      <div className="top-bar-right">
        {isLoggedIn && (
          <div ref={userRef} className="user-chip-wrap">
            <button
              type="button"
              className="user-chip"
              title="用户中心"
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              onClick={() => setMenuOpen((open) => !open)}
            >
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
            <button
              type="button"
              title={fullscreen ? "退出全屏" : "全屏"}
              aria-label={fullscreen ? "退出全屏" : "全屏"}
              onClick={() => void windowButtons.switchFullscreen()}
            >
              {fullscreen ? <Minimize2 size={15} aria-hidden /> : <Maximize2 size={15} aria-hidden />}
            </button>
            <button type="button" className="window-close" title="关闭" aria-label="关闭" onClick={windowButtons.close}>
              <X size={16} aria-hidden />
            </button>
          </div>
        )}
      </div>

      {closeDialog.open && (
        <CloseChoiceDialog
          remember={closeDialog.remember}
          onRememberChange={closeDialog.setRemember}
          onChoose={closeDialog.choose}
          onDismiss={closeDialog.dismiss}
        />
      )}
    </header>
  );
}
