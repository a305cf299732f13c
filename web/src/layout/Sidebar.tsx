import { ChevronsLeft, ChevronsRight, Cloud, CloudUpload, Download, Heart, Palette, Settings, type LucideIcon } from "lucide-react";
import { useSpaceStore } from "../auth";
import { themeName, type Theme } from "../shared/theme";
import type { PageId } from "../shared/navigation";
import { SidebarSpaceSwitcher } from "./SidebarSpaceSwitcher";
import { startWindowDrag } from "../native/windowControls";
import { writeItem } from "../native/storage";
import { SETTINGS_TAB_EVENT, SETTINGS_TAB_KEY } from "../settings/settingsKeys";

export const VIEWER_UPLOAD_TITLE = "当前空间为只读权限，不能上传与整理";

const NAV_ITEMS: { id: PageId; label: string; icon: LucideIcon }[] = [
  { id: "library", label: "云端音乐库", icon: Cloud },
  { id: "my-music", label: "我的音乐", icon: Heart },
  { id: "local-downloads", label: "本地与下载", icon: Download },
  { id: "upload", label: "上传与整理", icon: CloudUpload },
];

/** The navigation item a page highlights: detail pages light up the list they came from. */
export function highlightedNavItem(page: string): PageId | null {
  if (page === "library-singer-detail" || page === "library-album-detail") return "library";
  if (page === "playlist-detail") return "my-music";
  return NAV_ITEMS.some((item) => item.id === page) ? (page as PageId) : null;
}

export interface SidebarProps {
  collapsed: boolean;
  page: string;
  theme: Theme;
  onPageChange: (page: PageId) => void;
  onToggleCollapsed: () => void;
}

export function Sidebar({ collapsed, page, theme, onPageChange, onToggleCollapsed }: SidebarProps) {
  const role = useSpaceStore((state) => state.role);
  const highlighted = highlightedNavItem(page);
  const readOnly = role === "VIEWER";

  const openSettings = () => {
    // When refused, the settings page opens on its default tab.
    writeItem(SETTINGS_TAB_KEY, "server");
    window.dispatchEvent(new CustomEvent(SETTINGS_TAB_EVENT, { detail: "server" }));
    onPageChange("settings");
  };

  return (
    <aside className="sidebar" aria-label="侧栏">
      <div className="sidebar-brand" data-shell-drag-region onMouseDown={startWindowDrag}>
        <div className="brand-mark" aria-hidden>
          <span className="brand-cloud" />
          <span className="brand-note">♪</span>
        </div>
        {!collapsed && (
          <div className="brand-text">
            <span className="brand-title">Orvale</span>
            <span className="brand-subtitle">Music Cloud</span>
          </div>
        )}
      </div>

      {collapsed ? (
        <div>
          <button type="button" className="space-collapsed-button" title="空间" aria-label="空间" onClick={() => onPageChange("spaces")}>
            <Cloud size={18} />
          </button>
        </div>
      ) : (
        <SidebarSpaceSwitcher onPageChange={onPageChange} />
      )}

      <nav className="sidebar-nav" aria-label="主导航">
        {NAV_ITEMS.map((item) => {
          const disabled = item.id === "upload" && readOnly;
          const Icon = item.icon;
          return (
            <button
              type="button"
              key={item.id}
              className={`sidebar-nav-item${highlighted === item.id ? " active" : ""}`}
              aria-current={highlighted === item.id ? "page" : undefined}
              aria-label={collapsed ? item.label : undefined}
              disabled={disabled}
              title={disabled ? VIEWER_UPLOAD_TITLE : collapsed ? item.label : undefined}
              onClick={() => {
                if (!disabled) onPageChange(item.id);
              }}
            >
              <Icon size={18} aria-hidden />
              <span className="nav-label">{item.label}</span>
            </button>
          );
        })}
      </nav>

      <div className="sidebar-footer">
        <button
          type="button"
          className={`sidebar-footer-button${page === "skins" ? " active" : ""}`}
          title={`皮肤管理（当前：${themeName(theme)}）`}
          aria-label={collapsed ? "皮肤管理" : undefined}
          onClick={() => onPageChange("skins")}
        >
          <Palette size={18} aria-hidden />
          <span className="nav-label">皮肤管理</span>
        </button>
        <button
          type="button"
          className={`sidebar-footer-button${page === "settings" ? " active" : ""}`}
          title={collapsed ? "设置" : undefined}
          aria-label={collapsed ? "设置" : undefined}
          onClick={openSettings}
        >
          <Settings size={18} aria-hidden />
          <span className="nav-label">设置</span>
        </button>
        <button
          type="button"
          className="sidebar-footer-button"
          title={collapsed ? "展开侧栏" : "收起侧栏"}
          aria-label={collapsed ? "展开侧栏" : "收起侧栏"}
          onClick={onToggleCollapsed}
        >
          {collapsed ? <ChevronsRight size={18} aria-hidden /> : <ChevronsLeft size={18} aria-hidden />}
          <span className="nav-label">{collapsed ? "展开" : "收起侧栏"}</span>
        </button>
      </div>
    </aside>
  );
}
