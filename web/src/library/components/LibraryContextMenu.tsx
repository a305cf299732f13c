import { Download, Flag, ListPlus, Music2, PenLine, Pencil, Play, SkipForward, Trash2 } from "lucide-react";
import type { ReactNode, RefObject } from "react";
import type { Song } from "../../api";
import type { PlayableSong } from "../../shared/songs";
import type { LibraryDialog } from "../dialogs/libraryDialogStore";
import { useFittedMenu } from "../../shared/useFittedMenu";
import { deleteTargetOf, reportTargetOf, type CatalogueTarget } from "../libraryRules";

export type LibraryMenuState =
  { type: "song"; item: Song; queue: PlayableSong[]; index: number; x: number; y: number } | (CatalogueTarget & { x: number; y: number });

export interface LibraryContextMenuProps {
  menu: LibraryMenuState;
  menuRef: RefObject<HTMLDivElement | null>;
  canEdit: boolean;
  /** Closes the menu, then runs the chosen entry. */
  choose: (action: () => void) => () => void;
  onPlay: (queue: PlayableSong[], index: number) => void;
  onPlayNext: (song: Song) => void;
  onDownload: (song: Song) => void;
  onDialog: (dialog: LibraryDialog) => void;
  onOpenDetail: (target: CatalogueTarget) => void;
  onShowSongs: (target: CatalogueTarget) => void;
}

function MenuItem({ icon, label, danger, onClick }: { icon: ReactNode; label: string; danger?: boolean; onClick: () => void }) {
  return (
    <button type="button" role="menuitem" className={`context-menu-item${danger ? " danger-inline" : ""}`} onClick={onClick}>
      {icon}
      <span>{label}</span>
    </button>
  );
}

export function LibraryContextMenu({
  menu,
  menuRef,
  canEdit,
  choose,
  onPlay,
  onPlayNext,
  onDownload,
  onDialog,
  onOpenDetail,
  onShowSongs,
}: LibraryContextMenuProps) {
  const position = useFittedMenu(menuRef, menu.x, menu.y);
  return (
    <div ref={menuRef} className="context-menu" role="menu" style={position} onMouseDown={(event) => event.stopPropagation()}>
      {menu.type === "song" ? (
        <>
          <MenuItem icon={<Play size={14} />} label="播放" onClick={choose(() => onPlay(menu.queue, menu.index))} />
          <MenuItem icon={<SkipForward size={14} />} label="下一曲播放" onClick={choose(() => onPlayNext(menu.item))} />
          <MenuItem icon={<Download size={14} />} label="下载" onClick={choose(() => onDownload(menu.item))} />
          <MenuItem
            icon={<ListPlus size={14} />}
            label="加入歌单"
            onClick={choose(() => onDialog({ kind: "add-to-playlist", song: menu.item }))}
          />
          <MenuItem
            icon={<Flag size={14} />}
            label="举报"
            onClick={choose(() => onDialog({ kind: "report", target: { type: "SONG", id: Number(menu.item.id), name: menu.item.title } }))}
          />
          {canEdit && (
            <>
              <MenuItem icon={<Pencil size={14} />} label="重命名" onClick={choose(() => onDialog({ kind: "rename", song: menu.item }))} />
              <MenuItem
                icon={<PenLine size={14} />}
                label="编辑"
                onClick={choose(() => onDialog({ kind: "edit-song", song: menu.item }))}
              />
              <MenuItem
                icon={<Trash2 size={14} />}
                label="删除歌曲"
                danger
                onClick={choose(() => onDialog({ kind: "delete", target: { type: "song", id: menu.item.id, name: menu.item.title } }))}
              />
            </>
          )}
        </>
      ) : (
        <>
          <MenuItem icon={<Music2 size={14} />} label="进入详情" onClick={choose(() => onOpenDetail(menu))} />
          <MenuItem icon={<Music2 size={14} />} label="查看歌曲" onClick={choose(() => onShowSongs(menu))} />
          <MenuItem
            icon={<Flag size={14} />}
            label="举报"
            onClick={choose(() => onDialog({ kind: "report", target: reportTargetOf(menu) }))}
          />
          {canEdit && (
            <>
              <MenuItem
                icon={<PenLine size={14} />}
                label={menu.type === "singer" ? "编辑歌手" : "编辑专辑"}
                onClick={choose(() =>
                  onDialog(menu.type === "singer" ? { kind: "singer", singer: menu.item } : { kind: "album", album: menu.item }),
                )}
              />
              <MenuItem
                icon={<Trash2 size={14} />}
                label={menu.type === "singer" ? "删除歌手" : "删除专辑"}
                danger
                onClick={choose(() => onDialog({ kind: "delete", target: deleteTargetOf(menu) }))}
              />
            </>
          )}
        </>
      )}
    </div>
  );
}
