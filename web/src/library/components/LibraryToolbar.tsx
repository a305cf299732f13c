import { Album as AlbumIcon, MicVocal, Music2, Plus, RefreshCw, Search } from "lucide-react";
import type { LibraryTab } from "../libraryRules";

const TABS = [
  ["songs", "歌曲", <Music2 size={15} key="i" />],
  ["singers", "歌手", <MicVocal size={15} key="i" />],
  ["albums", "专辑", <AlbumIcon size={15} key="i" />],
] as const;

export interface LibraryToolbarProps {
  tab: LibraryTab;
  onTab: (tab: LibraryTab) => void;
  refreshing: boolean;
  onRefresh: () => void;
  canEdit: boolean;
  onNewSinger: () => void;
  onNewAlbum: () => void;
  keyword: string;
  onKeyword: (keyword: string) => void;
}

export function LibraryToolbar({
  tab,
  onTab,
  refreshing,
  onRefresh,
  canEdit,
  onNewSinger,
  onNewAlbum,
  keyword,
  onKeyword,
}: LibraryToolbarProps) {
  return (
    <div className="library-toolbar">
      <div className="tabs" role="tablist">
        {TABS.map(([id, label, icon]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            className={tab === id ? "active" : ""}
            onClick={() => onTab(id)}
          >
            {icon}
            {label}
          </button>
        ))}
      </div>
      <div className="library-search-actions">
        <button type="button" className="ghost-button" disabled={refreshing} onClick={onRefresh}>
          <RefreshCw size={15} />
          {refreshing ? "刷新中" : "刷新"}
        </button>
        {canEdit && tab === "singers" && (
          <button type="button" className="primary-button" onClick={onNewSinger}>
            <Plus size={15} />
            新建歌手
          </button>
        )}
        {canEdit && tab === "albums" && (
          <button type="button" className="primary-button" onClick={onNewAlbum}>
            <Plus size={15} />
            新建专辑
          </button>
        )}
        <label className="local-search-box">
          <Search size={15} />
          <input value={keyword} placeholder="筛选当前列表" onChange={(event) => onKeyword(event.target.value)} />
        </label>
      </div>
    </div>
  );
}
