import { Plus, RefreshCw, UserPlus } from "lucide-react";
import type { PageChange } from "../shared/navigation";
import { CreateSpaceDialog } from "./components/CreateSpaceDialog";
import { JoinSpaceDialog } from "./components/JoinSpaceDialog";
import { SpaceCard } from "./components/SpaceCard";
import { spacesHeaderFigures } from "./spaceRules";
import { useSpacesPage, type SpacesNotice } from "./useSpacesPage";
import "./spaces.css";
import "./space-detail.css";
import "./space-members.css";

export function SpacesPage({ onPageChange, notice }: { onPageChange: PageChange; notice?: SpacesNotice }) {
  const page = useSpacesPage(onPageChange, notice);
  const { spaces, stats } = page;
  const { usage, songCount } = spacesHeaderFigures(stats, page.statsLoading);
  const errorText = page.listError || page.pageError;

  return (
    <section className="spaces-page compact-user-center">
      <header className="page-header">
        <div>
          <h1>空间</h1>
          <p>管理你有权限访问的音乐空间、成员协作和家庭/团队音乐库。</p>
        </div>
        <div className="header-stats">
          <div>
            <strong>{spaces && spaces.length > 0 ? spaces.length : "-"}</strong>
            <span>可访问空间</span>
          </div>
          <div>
            <strong>{page.current?.name || "-"}</strong>
            <span>当前空间</span>
          </div>
          <div>
            <strong>{songCount}</strong>
            <span>当前歌曲</span>
          </div>
          <div>
            <strong>{usage}</strong>
            <span>容量使用</span>
          </div>
        </div>
      </header>

      {errorText && (
        <div className="error-panel" role="alert">
          {errorText}
        </div>
      )}
      {page.success && (
        <div className="success-panel" role="status">
          {page.success}
        </div>
      )}

      <div className="user-space-toolbar">
        <button type="button" className="ghost-button" disabled={page.refreshing} onClick={() => void page.refresh()}>
          <RefreshCw size={15} aria-hidden />
          {page.refreshing ? "刷新中" : "刷新"}
        </button>
        <button type="button" className="primary-button" onClick={page.create.open}>
          <Plus size={15} aria-hidden />
          新建空间
        </button>
        <button type="button" className="ghost-button" onClick={page.join.open}>
          <UserPlus size={15} aria-hidden />
          加入空间
        </button>
      </div>

      {spaces === undefined ? (
        <div className="empty-panel">加载空间中...</div>
      ) : spaces.length === 0 ? (
        <div className="empty-panel">还没有可访问的空间。</div>
      ) : (
        <div className="user-space-grid">
          {spaces.map((space) => (
            <SpaceCard
              key={space.spaceId}
              space={space}
              isCurrent={space.spaceId === page.currentSpaceId}
              switching={page.switchingId === space.spaceId}
              settingDefault={page.settingDefault}
              onOpen={() => page.open(space.spaceId)}
              onSwitch={() => void page.switchTo(space.spaceId)}
              onSetDefault={() => void page.setDefault(space.spaceId)}
            />
          ))}
        </div>
      )}

      {page.dialog === "create" && (
        <CreateSpaceDialog
          name={page.create.name}
          capacityText={page.create.capacityText}
          capacity={page.capacity}
          error={page.create.error}
          creating={page.create.creating}
          onName={page.create.setName}
          onCapacity={page.create.setCapacityText}
          onSubmit={() => void page.create.submit()}
          onClose={page.closeDialog}
        />
      )}
      {page.dialog === "join" && (
        <JoinSpaceDialog
          code={page.join.code}
          error={page.join.error}
          joining={page.join.joining}
          onCode={page.join.changeCode}
          onSubmit={() => void page.join.submit()}
          onClose={page.closeDialog}
        />
      )}
    </section>
  );
}
