// Rules of the my-music and playlist pages: the stored tab, dragging songs into a new order.
import type { Song } from "../api";
import { MY_MUSIC_TAB_EVENT, MY_MUSIC_TAB_KEY, type MyMusicTab } from "../shared/navigation";

export { MY_MUSIC_TAB_EVENT, MY_MUSIC_TAB_KEY, type MyMusicTab };
export const FAVORITES_PAGE_SIZE = 30;
export const PLAYLISTS_PAGE_SIZE = 50;

/** Anything but "playlists" reads as "favorites". */
export function readMyMusicTab(value: unknown): MyMusicTab {
  return value === "playlists" ? "playlists" : "favorites";
}

/** The tab an event names, or null for any other detail. */
export function tabOfEvent(detail: unknown): MyMusicTab | null {
  return detail === "favorites" || detail === "playlists" ? detail : null;
}

/** Dragging only while no filter is typed, with more than one song, and no order being saved. */
export function canDragSongs(filterText: string, songCount: number, saving: boolean): boolean {
  return filterText.trim() === "" && songCount > 1 && !saving;
}

/**
 * The list with the dragged song moved to the target's place (after it when moving down,
 * before it when moving up). A drop onto itself, or naming a song not in the list, gives
 * null: nothing changes.
 */
export function reorderSongs<T extends { id: number | string }>(songs: readonly T[], draggedId: string, targetId: string): T[] | null {
  if (draggedId === "" || targetId === "" || draggedId === targetId) return null;
  const from = songs.findIndex((s) => String(s.id) === draggedId);
  const to = songs.findIndex((s) => String(s.id) === targetId);
  if (from < 0 || to < 0) return null;
  const next = [...songs];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

/** The numeric ids of the list, in order, as the service takes them. */
export function numericSongIds(songs: readonly Pick<Song, "id">[]): number[] {
  return songs.map((s) => Number(s.id)).filter((id) => Number.isFinite(id));
}

export function isNumericId(id: unknown): id is number {
  return typeof id === "number" && Number.isFinite(id);
}

export function viewerNotice(roleText: string, page: "my-music" | "playlist"): string {
  return page === "my-music"
    ? `当前空间角色为「${roleText}」：你可以浏览、播放、收藏和维护歌单，但不能上传或修改音乐库内容。`
    : `当前空间角色为「${roleText}」：只读限制的是音乐库编辑，你仍可以调整自己的歌单。`;
}
