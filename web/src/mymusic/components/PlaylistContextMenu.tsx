import { PenLine, Trash2 } from "lucide-react";
import { useFittedMenu } from "../../shared/useFittedMenu";
import type { MyMusicPageModel } from "../useMyMusicPage";

export function PlaylistContextMenu({ page }: { page: MyMusicPageModel }) {
  const { state: menu } = page.menu;
  if (!menu) return null;
  return <OpenPlaylistMenu page={page} menu={menu} />;
}

function OpenPlaylistMenu({ page, menu }: { page: MyMusicPageModel; menu: NonNullable<MyMusicPageModel["menu"]["state"]> }) {
  const { set: setMenu, ref } = page.menu;
  const position = useFittedMenu(ref, menu.x, menu.y);
  return (
    <div ref={ref} className="context-menu playlist-context-menu" role="menu" style={position}>
      <button
        type="button"
        role="menuitem"
        className="context-menu-item"
        onClick={() => {
          const playlist = menu.playlist;
          setMenu(null);
          page.dialog.open({ kind: "edit", playlist });
        }}
      >
        <PenLine size={14} />
        <span>编辑歌单</span>
      </button>
      <button
        type="button"
        role="menuitem"
        className="context-menu-item danger-inline"
        onClick={() => {
          const playlist = menu.playlist;
          setMenu(null);
          page.deletion.ask(playlist);
        }}
      >
        <Trash2 size={14} />
        <span>删除歌单</span>
      </button>
    </div>
  );
}
