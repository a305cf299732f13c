import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { AUTH_EXPIRED_EVENT, createQueryClient, SPACE_ACCESS_LOST_EVENT, SPACE_ROLE_STALE_EVENT, type AccessEventDetail } from "./api";
import { useAuthStore, useSpaceStore } from "./auth";
import { AppShell } from "./layout/AppShell";
import {
  dropWhileBusy,
  handleAuthExpired,
  handleOtherSpaceRefused,
  handleSpaceAccessLost,
  handleSpaceRoleStale,
  type AccessDeps,
  type AccessOutcome,
} from "./layout/accessEvents";
import {
  goBack,
  goForward,
  navigate,
  readSavedPage,
  resetTo,
  startHistory,
  writeSavedPage,
  type History,
  type PageChange,
} from "./shared/navigation";
import { preloadPages } from "./layout/pageRegistry";
import { useTimedText } from "./shared/useTimedText";
import { purgeLocalMetadata } from "./tags";
import { readItem } from "./native/storage";
import { AUTO_CLEAN_CACHE_KEY } from "./settings/settingsKeys";
import { forgetSpace, readSpaceList } from "./spaces/spaceQueries";
import { createPageState, PageStateProvider } from "./layout/pageState";
import { settleOnPageEnd } from "./upload/uploadPersistence";

export const NOTICE_MS = 4200;

function shouldPurgeMetadata(): boolean {
  return readItem(AUTO_CLEAN_CACHE_KEY) !== "false";
}

export function App() {
  const [queryClient] = useState(createQueryClient);
  // What the page keeps of local files' tags, the local scans and the uploads belongs to the page,
  // not to a tab: the upload tab finds its queue and run again.
  const [pageState] = useState(createPageState);
  const [history, setHistory] = useState<History>(() => startHistory(readSavedPage()));
  const [notice, setNotice] = useTimedText(NOTICE_MS);
  const [loginRestored, setLoginRestored] = useState(false);
  const started = useRef(false);

  // In the commit itself, not after the paint: a page that is on screen has stored what it shows,
  // so a write made to storage once the page shows (a test's, another window's) is never
  // overwritten by a late start-up write.
  useLayoutEffect(() => {
    writeSavedPage(history.page);
  }, [history.page]);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    Promise.resolve()
      .then(() => useAuthStore.getState().restore())
      .catch(() => undefined)
      .finally(() => setLoginRestored(true));
    useSpaceStore.getState().restore();
    if (shouldPurgeMetadata()) purgeLocalMetadata(pageState.tags.database, 30).catch(() => undefined);
    // Every other page's code, in the background, so that no first visit waits for its chunk.
    void preloadPages();
  }, [pageState]);

  useEffect(() => settleOnPageEnd(pageState.upload), [pageState]);

  useEffect(() => {
    const deps: AccessDeps = {
      queryClient,
      logout: () => useAuthStore.getState().logout(),
      currentSpaceId: () => useSpaceStore.getState().currentSpaceId,
      loadSpaces: () => readSpaceList(queryClient),
      switchSpace: (spaceId) => useSpaceStore.getState().switchSpace(spaceId, queryClient),
      updateCurrentSpaceRole: (role) => useSpaceStore.getState().updateCurrentSpaceRole(role),
      forgetSpace: (spaceId) => forgetSpace(queryClient, spaceId),
    };
    const apply = (outcome: AccessOutcome | null | undefined) => {
      if (!outcome) return;
      if (outcome.reset && outcome.page) setHistory(resetTo(outcome.page));
      setNotice(outcome.notice);
    };
    const onExpired = () => apply(handleAuthExpired(deps));
    const onLost = dropWhileBusy(() => handleSpaceAccessLost(deps));
    const onStale = dropWhileBusy(() => handleSpaceRoleStale(deps));
    // Only a refusal about the current space means the current space was lost.
    const lost = (event: Event) => {
      if (handleOtherSpaceRefused(deps, (event as CustomEvent<AccessEventDetail | undefined>).detail?.path)) return;
      void onLost().then(apply);
    };
    const stale = () => void onStale().then((outcome) => outcome && setNotice(outcome.notice));
    window.addEventListener(AUTH_EXPIRED_EVENT, onExpired);
    window.addEventListener(SPACE_ACCESS_LOST_EVENT, lost);
    window.addEventListener(SPACE_ROLE_STALE_EVENT, stale);
    return () => {
      window.removeEventListener(AUTH_EXPIRED_EVENT, onExpired);
      window.removeEventListener(SPACE_ACCESS_LOST_EVENT, lost);
      window.removeEventListener(SPACE_ROLE_STALE_EVENT, stale);
    };
  }, [queryClient, setNotice]);

  const onPageChange = useCallback<PageChange>((page, handoff) => setHistory((current) => navigate(current, page, handoff)), []);
  const onGoBack = useCallback(() => setHistory(goBack), []);
  const onGoForward = useCallback(() => setHistory(goForward), []);

  return (
    <QueryClientProvider client={queryClient}>
      <PageStateProvider value={pageState}>
        <AppShell
          page={history.page}
          handoff={history.handoff}
          canGoBack={history.back.length > 0}
          canGoForward={history.forward.length > 0}
          onGoBack={onGoBack}
          onGoForward={onGoForward}
          onPageChange={onPageChange}
          notice={notice}
          onDismissNotice={() => setNotice("")}
          loginRestored={loginRestored}
        />
      </PageStateProvider>
    </QueryClientProvider>
  );
}
