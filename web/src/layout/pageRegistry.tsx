// Which component shows each page id. Pages that are still to come show their id.
import type { ReactNode } from "react";
import { CloudLibraryPage } from "../library/CloudLibraryPage";
import { LibraryDetailPage } from "../library/detail/LibraryDetailPage";
import { LocalDownloadsPage } from "../local/LocalDownloadsPage";
import { MyMusicPage } from "../mymusic/MyMusicPage";
import { PlaylistDetailPage } from "../mymusic/PlaylistDetailPage";
import { SearchResultsPage } from "../search/SearchResultsPage";
import { UploadPage } from "../upload/UploadPage";
import { SettingsPage } from "../settings/SettingsPage";
import { SkinManagementPage } from "../skins/SkinManagementPage";
import { SpaceDetailPage } from "../spaces/SpaceDetailPage";
import { SpacesPage } from "../spaces/SpacesPage";
import { UserCenterPage } from "../user/UserCenterPage";
import type { Theme } from "../skins/theme";
import type { PageId } from "./navigation";

export interface PageContext {
  onPageChange: (page: PageId) => void;
  theme: Theme;
  onThemeChange: (theme: Theme) => void;
}

type PageRenderer = (context: PageContext) => ReactNode;

function PagePlaceholder({ page }: { page: string }) {
  return (
    <section className="page-placeholder" data-page={page}>
      <h1>{page}</h1>
      <span>此页面即将推出。</span>
    </section>
  );
}

const placeholder = (page: PageId): PageRenderer => () => <PagePlaceholder page={page} />;

export const pageRegistry: Record<PageId, PageRenderer> = {
  library: ({ onPageChange }) => <CloudLibraryPage onPageChange={onPageChange} />,
  "library-singer-detail": ({ onPageChange }) => <LibraryDetailPage key="singer" type="singer" onPageChange={onPageChange} />,
  "library-album-detail": ({ onPageChange }) => <LibraryDetailPage key="album" type="album" onPageChange={onPageChange} />,
  upload: ({ onPageChange }) => <UploadPage onPageChange={onPageChange} />,
  "my-music": ({ onPageChange }) => <MyMusicPage onPageChange={onPageChange} />,
  "playlist-detail": () => <PlaylistDetailPage />,
  "search-results": ({ onPageChange }) => <SearchResultsPage onPageChange={onPageChange} />,
  "local-downloads": () => <LocalDownloadsPage />,
  subscription: placeholder("subscription"),
  spaces: ({ onPageChange }) => <SpacesPage onPageChange={onPageChange} />,
  "user-center": ({ onPageChange }) => <UserCenterPage onPageChange={onPageChange} />,
  "space-detail": ({ onPageChange }) => <SpaceDetailPage onPageChange={onPageChange} />,
  skins: ({ theme, onThemeChange }) => <SkinManagementPage theme={theme} onThemeChange={onThemeChange} />,
  settings: () => <SettingsPage />,
};

/** The page for an id; an unknown id shows the settings page. */
export function renderPage(page: string, context: PageContext): ReactNode {
  const renderer = (pageRegistry as Record<string, PageRenderer | undefined>)[page] ?? pageRegistry.settings;
  return <div className="page-frame" data-page-id={page}>{renderer(context)}</div>;
}
