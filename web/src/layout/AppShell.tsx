import { lazy, useEffect, useState } from "react";
import { useAuthStore } from "../auth";
import { LoginPage } from "../auth/components/LoginPage";
import { PlayerBar } from "../player/components/PlayerBar";
import { DesktopLyricsBridge } from "../windows/DesktopLyricsBridge";
import { applyTheme, readTheme, type Theme } from "../shared/theme";
import { OPEN_PAGES, type PageChange, type PageHandoff } from "../shared/navigation";
import { renderPage } from "./pageRegistry";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { WindowToast } from "./Toast";
import { readItem, writeItem } from "../native/storage";

// The immersive view loads the first time it is opened.
const ImmersivePage = lazy(() => import("../immersive/ImmersivePage").then((m) => ({ default: m.ImmersivePage })));

export const SIDEBAR_COLLAPSED_KEY = "music.sidebarCollapsed";

function readCollapsed(): boolean {
  return readItem(SIDEBAR_COLLAPSED_KEY) === "true";
}

export interface AppShellProps {
  page: string;
  canGoBack: boolean;
  canGoForward: boolean;
  onGoBack: () => void;
  onGoForward: () => void;
  onPageChange: PageChange;
  /** What the page shown was opened with. */
  handoff?: PageHandoff;
  notice: string;
  onDismissNotice: () => void;
  loginRestored: boolean;
}

export function AppShell(props: AppShellProps) {
  const { page, handoff, onPageChange, notice, onDismissNotice, loginRestored } = props;
  const isLoggedIn = useAuthStore((state) => state.isLoggedIn);
  const [collapsed, setCollapsed] = useState(readCollapsed);
  const [theme, setTheme] = useState<Theme>(readTheme);

  useEffect(() => {
    // When refused, only the next start forgets the choice.
    writeItem(SIDEBAR_COLLAPSED_KEY, collapsed ? "true" : "false");
  }, [collapsed]);

  useEffect(() => {
    applyTheme(theme);
  }, [theme]);

  let content: React.ReactNode;
  if (OPEN_PAGES.has(page) || isLoggedIn) {
    content = renderPage(page, { onPageChange, handoff: handoff ?? {}, theme, onThemeChange: setTheme });
  } else if (!loginRestored) {
    // A stored sign-in is still being read: show nothing rather than flash the login page.
    content = <div className="content-pending" aria-busy="true" />;
  } else {
    content = <LoginPage />;
  }

  return (
    <div className={`app-shell${collapsed ? " sidebar-collapsed" : ""}`}>
      <Sidebar
        collapsed={collapsed}
        page={page}
        theme={theme}
        onPageChange={onPageChange}
        onToggleCollapsed={() => setCollapsed((was) => !was)}
      />
      <div className="app-main">
        <TopBar
          canGoBack={props.canGoBack}
          canGoForward={props.canGoForward}
          onGoBack={props.onGoBack}
          onGoForward={props.onGoForward}
          onPageChange={onPageChange}
        />
        <main className="content-area">
          <WindowToast className="app-global-notice" text={notice} onClose={onDismissNotice} />
          {content}
        </main>
        <div className="app-player-slot">
          <DesktopLyricsBridge />
          <PlayerBar theme={theme} onPageChange={onPageChange} immersiveView={ImmersivePage} />
        </div>
      </div>
    </div>
  );
}
