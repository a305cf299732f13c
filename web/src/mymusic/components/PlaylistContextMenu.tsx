import { PenLine, Trash2 } from "lucide-react";
import type { MyMusicPageModel } from "../useMyMusicPage";

export function PlaylistContextMenu({ page }: { page: MyMusicPageModel }) {
  const { state: menu, set: setMenu, ref } = page.menu;
  if (!menu) return null;
  return (
    <div ref={ref} className="context-menu playlist-context-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
      <button type="button" role="menuitem" className="context-menu-item" onClick={() => {
        const playlist = menu.playlist;
        setMenu(null);
        page.dialog.open({ kind: "edit", playlist });
      }}>
        <PenLine size={14} />
        <span>编辑歌单</span>
      </button>
      <button type="button" role="menuitem" className="context-menu-item danger-inline" onClick={() => {
        const playlist = menu.playlist;
        setMenu(null);
        page.deletion.ask(playlist);
      }}>
        <Trash2 size={14} />
        <span>删除歌单</span>
      </button>
    </div>
  );
}
