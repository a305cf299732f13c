import { ListEnd, Repeat, Repeat1, Shuffle, type LucideIcon } from "lucide-react";
import { SongApi } from "../api/endpoints";

// One rule for "the same song", shared with the player's store.
export { isSameSong } from "./songs";

export type PlayModeName = "list_loop" | "single_loop" | "random" | "sequential";

/** The order in which the mode menus list the play modes. */
export const PLAY_MODE_ORDER: PlayModeName[] = ["list_loop", "single_loop", "random", "sequential"];

export function playModeInfo(mode?: string | null): { label: string; icon: LucideIcon } {
  switch (mode) {
    case "single_loop":
      return { label: "单曲循环", icon: Repeat1 };
    case "random":
      return { label: "随机播放", icon: Shuffle };
    case "sequential":
      return { label: "顺序播放", icon: ListEnd };
    default:
      return { label: "列表循环", icon: Repeat };
  }
}

/** The fields of a song record these helpers read; cloud songs and local entries both fit. */
export interface SongLike {
  id?: number | string | null;
  sourceType?: string | null;
  cloudSongId?: number | string | null;
  singerName?: string | null;
  fullCoverUrl?: string | null;
  coverUrl?: string | null;
}

export function singerDisplayName(song?: SongLike | null): string {
  return song?.singerName || "未知歌手";
}

export function songCoverUrl(song?: SongLike | null): string {
  return song?.fullCoverUrl || song?.coverUrl || "";
}

/** The service path of a song's cover for the authorised media cache, "" when there is none. */
export function songCoverPath(song?: SongLike | null): string {
  if (!song) return "";
  const id = song.sourceType === "cloud" ? song.id : song.cloudSongId;
  if (id === undefined || id === null || id === "") return "";
  return SongApi.coverPath(id);
}
