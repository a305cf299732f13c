// Which component shows each page id. Pages that are still to come show their id.
//
// Only the first screen's page (the library) is in the start script. Every other page is a chunk of
// its own (`lazyPage`), so that pages added later do not slow the start; once the first screen is
// up, `preloadPages` loads them one by one in the background. The chunks are embedded in the
// program with the rest of the page build.
import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { CloudLibraryPage } from "../library/CloudLibraryPage";
import type { Theme } from "../shared/theme";
import type { PageChange, PageHandoff, PageId } from "../shared/navigation";

export interface PageContext {
  onPageChange: PageChange;
  handoff: PageHandoff;
  theme: Theme;
  onThemeChange: (theme: Theme) => void;
}

type PageRenderer = (context: PageContext) => ReactNode;

type Loader = () => Promise<void>;
const loaders: Loader[] = [];

/**
 * A page whose code is a chunk of its own: `load` imports its module. A page whose module is in
 * when it is first shown renders at once; otherwise it suspends until its chunk is in. (React would
 * hold a page that suspended for at least 300 ms after the loading frame to avoid a flash, so every
 * first visit of a page not yet loaded would show an empty frame that long.) React takes a factory
 * result that resolves during `then` as loaded, so the loaded module is handed over that way.
 */
function lazyPage<P extends object>(load: () => Promise<ComponentType<P>>) {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const start = () => {
    loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = undefined; // a failed load is tried again when the page is shown
        throw error;
      },
    );
    return loading;
  };
  loaders.push(() => start().then(() => undefined));
  return lazy(() => {
    const component = loaded;
    if (component) {
      const ready = { then: (resolve: (module: { default: ComponentType<P> }) => void) => resolve({ default: component }) };
      return ready as unknown as Promise<{ default: ComponentType<P> }>;
    }
    return start().then((page) => ({ default: page }));
  });
}

/**
 * Loads every page's chunk, one after another with a pause for the page between them, so that the
 * first visit of each page renders at once. A chunk that fails is left for its first visit.
 */
export async function preloadPages(pause: () => Promise<void> = () => new Promise((resolve) => setTimeout(resolve, 0))): Promise<void> {
  for (const load of loaders) {
    await pause();
    await load().catch(() => undefined);
  }
}

const LibraryDetailPage = lazyPage(() => import("../library/detail/LibraryDetailPage").then((m) => m.LibraryDetailPage));
const LocalDownloadsPage = lazyPage(() => import("../local/LocalDownloadsPage").then((m) => m.LocalDownloadsPage));
const MyMusicPage = lazyPage(() => import("../mymusic/MyMusicPage").then((m) => m.MyMusicPage));
const PlaylistDetailPage = lazyPage(() => import("../mymusic/PlaylistDetailPage").then((m) => m.PlaylistDetailPage));
const SearchResultsPage = lazyPage(() => import("../search/SearchResultsPage").then((m) => m.SearchResultsPage));
const UploadPage = lazyPage(() => import("../upload/UploadPage").then((m) => m.UploadPage));
/** Once the settings page has cleared the metadata cache, the local list lets go of what it took from it. */
const clearLocalListMetadata = () =>
  import("../local/localLibraryStore").then((m) => m.useLocalLibraryStore.getState().clearRuntimeMetadata());
const SettingsPage = lazyPage(() => import("../settings/SettingsPage").then((m) => m.SettingsPage));
const SkinManagementPage = lazyPage(() => import("../skins/SkinManagementPage").then((m) => m.SkinManagementPage));
const SpaceDetailPage = lazyPage(() => import("../spaces/SpaceDetailPage").then((m) => m.SpaceDetailPage));
const SpacesPage = lazyPage(() => import("../spaces/SpacesPage").then((m) => m.SpacesPage));
const SubscriptionPage = lazyPage(() => import("../subscription/SubscriptionPage").then((m) => m.SubscriptionPage));
const UserCenterPage = lazyPage(() => import("../user/UserCenterPage").then((m) => m.UserCenterPage));

export const pageRegistry: Record<PageId, PageRenderer> = {
  library: ({ onPageChange, handoff }) => <CloudLibraryPage initialTab={handoff.libraryTab} onPageChange={onPageChange} />,
  "library-singer-detail": ({ onPageChange }) => <LibraryDetailPage key="singer" type="singer" onPageChange={onPageChange} />,
  "library-album-detail": ({ onPageChange }) => <LibraryDetailPage key="album" type="album" onPageChange={onPageChange} />,
  upload: ({ onPageChange }) => <UploadPage onPageChange={onPageChange} />,
  "my-music": ({ onPageChange }) => <MyMusicPage onPageChange={onPageChange} />,
  "playlist-detail": () => <PlaylistDetailPage />,
  "search-results": ({ onPageChange }) => <SearchResultsPage onPageChange={onPageChange} />,
  "local-downloads": () => <LocalDownloadsPage />,
  subscription: () => <SubscriptionPage />,
  spaces: ({ onPageChange, handoff }) => <SpacesPage notice={handoff.spacesNotice} onPageChange={onPageChange} />,
  "user-center": ({ onPageChange }) => <UserCenterPage onPageChange={onPageChange} />,
  "space-detail": ({ onPageChange }) => <SpaceDetailPage onPageChange={onPageChange} />,
  skins: ({ theme, onThemeChange }) => <SkinManagementPage theme={theme} onThemeChange={onThemeChange} />,
  settings: () => <SettingsPage onLocalMetadataCleared={clearLocalListMetadata} />,
};

/** The page for an id; an unknown id shows the settings page. */
export function renderPage(page: string, context: PageContext): ReactNode {
  const renderer = (pageRegistry as Record<string, PageRenderer | undefined>)[page] ?? pageRegistry.settings;
  return (
    <div className="page-frame" data-page-id={page}>
      <Suspense fallback={<div className="page-loading" aria-busy="true" />}>{renderer(context)}</Suspense>
    </div>
  );
}
