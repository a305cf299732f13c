import { CircleCheck, PenLine, Star } from "lucide-react";
import type { Space } from "../../api";
import { isDefaultSpace, spaceRoleLabel } from "../spaceRules";
import { SpaceCover } from "./SpaceCover";

export interface SpaceDetailHeroProps {
  space: Space;
  isCurrent: boolean;
  owner: boolean;
  cacheBust: number;
  refreshing: boolean;
  switching: boolean;
  settingDefault: boolean;
  leaving: boolean;
  onEdit: () => void;
  onRefresh: () => void;
  onBack: () => void;
  onSwitch: () => void;
  onSetDefault: () => void;
  onLeave: () => void;
}

export function SpaceDetailHero(props: SpaceDetailHeroProps) {
  const { space, isCurrent } = props;
  return (
    <header className="space-detail-hero">
      <SpaceCover space={space} cacheBust={props.cacheBust} className="space-detail-cover" />
      <div className="space-detail-text">
        <div className="space-detail-title-row">
          <h1 className="space-detail-title">{space.name}</h1>
          {props.owner && (
            <button type="button" className="space-detail-edit" aria-label="编辑空间资料" title="编辑空间资料" onClick={props.onEdit}>
              <PenLine size={16} aria-hidden />
            </button>
          )}
          {isCurrent && (
            <span className="space-detail-mark">
              <CircleCheck size={14} aria-hidden />
              当前空间
            </span>
          )}
        </div>
        <span className="space-detail-role">
          {spaceRoleLabel(space.role)}
          {isDefaultSpace(space) ? " · 默认空间" : ""}
        </span>
        <div className="space-detail-actions">
          <button type="button" className="ghost-button" disabled={props.refreshing} onClick={props.onRefresh}>
            {props.refreshing ? "刷新中" : "刷新"}
          </button>
          <button type="button" className="ghost-button" onClick={props.onBack}>
            返回空间列表
          </button>
          <button type="button" className="primary-button" disabled={isCurrent || props.switching} onClick={props.onSwitch}>
            {isCurrent ? "正在使用" : props.switching ? "切换中..." : "切换到此空间"}
          </button>
          {!isDefaultSpace(space) && (
            <button type="button" className="ghost-button" disabled={props.settingDefault} onClick={props.onSetDefault}>
              <Star size={15} aria-hidden />
              {props.settingDefault ? "设置中..." : "设为默认"}
            </button>
          )}
          {!props.owner && (
            <button type="button" className="ghost-button danger" disabled={props.leaving} onClick={props.onLeave}>
              {props.leaving ? "退出中..." : "退出空间"}
            </button>
          )}
        </div>
      </div>
    </header>
  );
}
