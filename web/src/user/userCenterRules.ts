// What the user centre derives from its replies: names, counts, capacity, the recent plays of the
// current space, and the time a song was played.
import type { PageResult, Playlist, Song, SpaceStats, UserMe, UserProfile } from "../api/records";
import { isLocalSong } from "../shared/songs";
import { twoDigits } from "../shared/format";
import type { RecentPlay } from "../player/store/persistence";

export type UserCenterTab = "overview" | "listening" | "favorites" | "playlists";

export const USER_CENTER_TABS: ReadonlyArray<{ id: UserCenterTab; label: string }> = [
  { id: "overview", label: "概览" },
  { id: "listening", label: "听歌" },
  { id: "favorites", label: "收藏" },
  { id: "playlists", label: "歌单" },
];

export const FAVORITES_PREVIEW_SIZE = 5;
export const PLAYLISTS_PREVIEW_SIZE = 6;
export const RECENT_LIST_SIZE = 8;
export const RECENT_OVERVIEW_SIZE = 3;
export const PROFILE_SAVED_TEXT = "个人信息已更新。";
export const AVATAR_SAVED_TEXT = "头像已更新。";
export const NICKNAME_MAX_LENGTH = 50;
export const OVER_QUOTA_TEXT = "当前空间已超出容量，请清理空间或联系管理员调整容量。";

export function displayName(profile: UserProfile | undefined): string {
  return profile?.nickname?.trim() || profile?.phone || "用户";
}

export function nameInitial(name: string): string {
  return ([...name][0] ?? "").toUpperCase();
}

/** The avatar's picture path; the stamp of the last upload makes a new picture load at once. */
export function avatarPath(profile: UserProfile | undefined, stamp: number): string | null {
  const url = profile?.avatarUrl;
  if (!url) return null;
  return `/api/user/avatar/image?v=${encodeURIComponent(url)}&t=${stamp}`;
}

export interface UserCenterSources {
  me?: UserMe;
  stats?: SpaceStats;
  favorites?: PageResult<Song>;
  playlists?: Playlist[];
  storeSpaceName?: string;
}

export interface UserCenterSummary {
  favorites: Song[];
  playlists: Playlist[];
  favoriteCount: number;
  playlistCount: number;
  usagePercent: number;
  usedText: string;
  limitText: string;
  spaceName: string;
  overQuota: boolean;
}

/** Each figure from the first source that has it: statistics, then the user, then the lists. */
export function userCenterSummary({ me, stats, favorites, playlists, storeSpaceName }: UserCenterSources): UserCenterSummary {
  const favoriteList = favorites?.list ?? [];
  const playlistList = playlists ?? [];
  return {
    favorites: favoriteList,
    playlists: playlistList,
    favoriteCount: stats?.favoriteCount ?? favorites?.total ?? favoriteList.length,
    playlistCount: stats?.playlistCount ?? playlistList.length,
    usagePercent: stats?.usagePercent ?? me?.usagePercent ?? 0,
    usedText: stats?.storageUsedFormatted ?? me?.storageUsedFormatted ?? "-",
    limitText: stats?.storageLimitFormatted ?? me?.storageLimitFormatted ?? "-",
    spaceName: stats?.spaceName || me?.spaceName || storeSpaceName || "-",
    overQuota: stats?.overQuota ?? me?.overQuota ?? false,
  };
}

/** The capacity bar never overfills; the text keeps the real figure. */
export function meterWidth(usagePercent: number): number {
  return Math.max(0, Math.min(usagePercent, 100));
}

/** Recent plays of this space (local songs and songs of no space always), newest first. */
export function recentForSpace(recent: RecentPlay[], spaceId: number, limit = RECENT_LIST_SIZE): RecentPlay[] {
  return recent.filter((entry) => isLocalSong(entry.song) || !entry.spaceId || entry.spaceId === spaceId).slice(0, limit);
}

export function playProgress(currentTime: number, duration: number): number {
  if (!(duration > 0)) return 0;
  return Math.max(0, Math.min((currentTime / duration) * 100, 100));
}

/** "今天 HH:mm" for today, else "MM/DD HH:mm"; empty for no time. */
export function formatPlayedAt(playedAt: number | undefined, now: Date = new Date()): string {
  if (!playedAt) return "";
  const at = new Date(playedAt);
  const time = `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
  const today = at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
  return today ? `今天 ${time}` : `${twoDigits(at.getMonth() + 1)}/${twoDigits(at.getDate())} ${time}`;
}

/** Singer, then " · " and the album when the song has one. */
export function songSubtitle(song: { singerName?: string; albumTitle?: string; albumName?: string }): string {
  const singer = song.singerName || "未知歌手";
  const album = song.albumTitle || song.albumName;
  return album ? `${singer} · ${album}` : singer;
}
