import type { KeyboardEvent, MouseEvent } from "react";
import { CircleCheck, HardDrive, Music2, Star } from "lucide-react";
import type { Space } from "../../api";
import { isDefaultSpace, spaceRoleLabel, usageBarPercent, usagePercentText } from "../spaceRules";
import { SpaceCover } from "./SpaceCover";

export interface SpaceCardProps {
  space: Space;
  isCurrent: boolean;
  switching: boolean;
  settingDefault: boolean;
  onOpen: () => void;
  onSwitch: () => void;
  onSetDefault: () => void;
}

/** The buttons of a card act without opening it, by mouse or by keyboard. */
const own = (action: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  action();
};

export function SpaceCard({ space, isCurrent, switching, settingDefault, onOpen, onSwitch, onSetDefault }: SpaceCardProps) {
  const isDefault = isDefaultSpace(space);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onOpen();
    }
  };
  return (
    <div
      className={`user-space-card${isCurrent ? " active" : ""}`}
      role="button"
      tabIndex={0}
      aria-label={space.name}
      data-space-id={space.spaceId}
      onClick={onOpen}
      onKeyDown={onKeyDown}
    >
      <SpaceCover space={space} className="user-space-cover" />
      <div className="user-space-body">
        <strong className="user-space-name">{space.name}</strong>
        <span className="user-space-role">
          {spaceRoleLabel(space.role)}
          {isDefault ? " · 默认空间" : ""}
        </span>
        <div className="user-space-meta">
          <span>
            <Music2 size={14} aria-hidden />
            {space.songCount ?? 0} 首歌曲
          </span>
          <span>
            <HardDrive size={14} aria-hidden />
            {space.storageUsedFormatted ?? ""} / {space.storageLimitFormatted ?? ""}
          </span>
        </div>
        <div className="user-space-usage-bar" aria-hidden>
          <span style={{ width: `${usageBarPercent(space.usagePercent)}%` }} />
        </div>
        <div className="user-space-usage-row">
          <span>空间使用率</span>
          <span>{usagePercentText(space.usagePercent)}</span>
        </div>
      </div>
      <div className="user-space-actions">
        {isDefault ? (
          <span className="user-space-mark">
            <Star size={14} aria-hidden />
            默认空间
          </span>
        ) : (
          <button type="button" disabled={settingDefault} onClick={own(onSetDefault)} onKeyDown={(event) => event.stopPropagation()}>
            设为默认
          </button>
        )}
        {isCurrent ? (
          <span className="user-space-mark">
            <CircleCheck size={14} aria-hidden />
            当前空间
          </span>
        ) : (
          <button type="button" disabled={switching} onClick={own(onSwitch)} onKeyDown={(event) => event.stopPropagation()}>
            {switching ? "切换中..." : "切换空间"}
          </button>
        )}
        <span className="user-space-hint">点击查看详情</span>
      </div>
    </div>
  );
}
