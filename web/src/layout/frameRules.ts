// Rules of the window frame: the space switcher's options, the queue a quick-search song starts,
// and the service's markup in the quick search's lyric lines.
import type { Space, Song } from "../api";
import type { PlayableSong } from "../player/store";
import type { SelectOption } from "../shared/components/CustomSelect";

export function isDefaultFlag(value: Space["isDefault"] | undefined): boolean {
  return Boolean(value);
}

/** The switcher's options: the listed spaces, else the current one alone, else "未登录". */
export function spaceOptions(
  isLoggedIn: boolean,
  spaces: Space[] | undefined,
  currentSpaceId: number,
  currentSpaceName: string,
): SelectOption[] {
  if (!isLoggedIn) return [{ value: "", label: "未登录" }];
  if (!spaces || spaces.length === 0) {
    return [{ value: currentSpaceId ? String(currentSpaceId) : "", label: currentSpaceName || "当前空间" }];
  }
  return spaces.map((space) => ({
    value: String(space.spaceId),
    label: space.spaceId === currentSpaceId && currentSpaceName ? currentSpaceName : space.name || "未命名空间",
  }));
}

/** The queue a chosen quick-search song starts: every song of the panel, as cloud songs. */
export function quickSearchQueue(songs: Song[], chosen: Song): { queue: PlayableSong[]; index: number } {
  const list = songs.length > 0 ? songs : [chosen];
  const queue = list.map((song) => ({ ...song, sourceType: "cloud" as const }));
  const index = list.findIndex((song) => song.id === chosen.id);
  return { queue, index: index < 0 ? 0 : index };
}

/** Removes every markup tag (from "<" to the next ">") of a service text. */
export function stripMarkupTags(text: string): string {
  return text.replace(/<[^>]*>/g, "");
}
