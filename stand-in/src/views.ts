// The records as the service sends them.
import { createHmac, randomBytes } from "node:crypto";
import type { Album, Playlist, Singer, Song, Space, State, User } from "./state.ts";
import { activePlanOf, membershipOf, storageUsed } from "./state.ts";

/** Address of the pictures that the stand-in serves without a token, like a public bucket. */
let publicBase = "";
export function setPublicBase(base: string): void {
  publicBase = base;
}

// Plain picture addresses are signed like pre-signed bucket addresses, so that knowing
// an id is not enough to read another space's pictures.
const MEDIA_SECRET = randomBytes(32);

export function mediaSignature(kind: string, id: number): string {
  return createHmac("sha256", MEDIA_SECRET).update(`${kind}/${id}`).digest("base64url").slice(0, 32);
}

export function mediaUrl(kind: string, id: number): string {
  return `${publicBase}/media/${kind}/${id}?sig=${mediaSignature(kind, id)}`;
}

export function formatBytes(bytes: number): string {
  const units = ["B", "KB", "MB", "GB", "TB"];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const shown = unit === 0 ? String(value) : value.toFixed(2).replace(/\.?0+$/, "");
  return `${shown} ${units[unit]}`;
}

export function usagePercent(used: number, limit: number): number {
  if (limit <= 0) return 0;
  return Math.round((used / limit) * 10000) / 100;
}

export function songView(state: State, song: Song): Record<string, unknown> {
  const singer = state.singers.find((s) => s.id === song.singerId);
  const album = song.albumId ? state.albums.find((a) => a.id === song.albumId) : undefined;
  const hasCover = Boolean(song.cover);
  return {
    id: song.id,
    title: song.title,
    singerId: song.singerId,
    singerName: singer?.name ?? "",
    albumId: album ? album.id : 0,
    albumTitle: album?.title ?? "",
    albumName: album?.title ?? "",
    genre: song.genre,
    language: song.language,
    duration: song.duration,
    fileFormat: song.fileFormat,
    fileSize: song.audio.bytes.length,
    hasLyric: Boolean(song.lyric),
    coverUrl: hasCover ? `songs/${song.id}/cover` : "",
    fullCoverUrl: hasCover ? mediaUrl("songs", song.id) : "",
    spaceId: song.spaceId,
    createTime: song.createTime,
  };
}

export function singerView(state: State, singer: Singer): Record<string, unknown> {
  return {
    id: singer.id,
    name: singer.name,
    genre: singer.genre,
    language: singer.language,
    intro: singer.intro,
    avatarUrl: singer.avatar ? `singers/${singer.id}/avatar` : "",
    fullAvatarUrl: singer.avatar ? mediaUrl("singers", singer.id) : "",
    songCount: state.songs.filter((s) => s.singerId === singer.id).length,
    albumCount: state.albums.filter((a) => a.singerId === singer.id).length,
    createTime: singer.createTime,
  };
}

export function albumView(state: State, album: Album): Record<string, unknown> {
  const singer = state.singers.find((s) => s.id === album.singerId);
  return {
    id: album.id,
    title: album.title,
    singerId: album.singerId,
    singerName: singer?.name ?? "",
    publishYear: album.publishYear,
    company: album.company,
    genre: album.genre,
    language: album.language,
    description: album.description,
    coverUrl: album.cover ? `albums/${album.id}/cover` : "",
    fullCoverUrl: album.cover ? mediaUrl("albums", album.id) : "",
    songCount: state.songs.filter((s) => s.albumId === album.id).length,
    createTime: album.createTime,
  };
}

export function playlistView(state: State, playlist: Playlist, withSongs: boolean): Record<string, unknown> {
  const view: Record<string, unknown> = {
    id: playlist.id,
    name: playlist.name,
    description: playlist.description,
    coverUrl: playlist.cover ? `playlists/${playlist.id}/cover` : playlist.coverUrl,
    fullCoverUrl: playlist.cover ? mediaUrl("playlists", playlist.id) : "",
    songCount: playlist.songIds.length,
    createTime: playlist.createTime,
  };
  if (withSongs) {
    view.songs = playlist.songIds
      .map((id) => state.songs.find((s) => s.id === id))
      .filter((s): s is Song => Boolean(s))
      .map((s) => songView(state, s));
  }
  return view;
}

export function spaceView(state: State, space: Space, userId: number): Record<string, unknown> {
  const used = storageUsed(state, space.id);
  const membership = membershipOf(state, space.id, userId);
  const owner = state.users.find((u) => u.id === space.ownerId);
  return {
    spaceId: space.id,
    name: space.name,
    role: membership?.role ?? "",
    isDefault: state.defaults.get(userId) === space.id ? 1 : 0,
    coverUrl: space.coverKey,
    ownerId: space.ownerId,
    ownerNickname: owner?.nickname ?? "",
    storageLimit: space.storageLimit,
    storageUsed: used,
    storageLimitFormatted: formatBytes(space.storageLimit),
    storageUsedFormatted: formatBytes(used),
    usagePercent: usagePercent(used, space.storageLimit),
    songCount: state.songs.filter((s) => s.spaceId === space.id).length,
    memberCount: state.memberships.filter((m) => m.spaceId === space.id).length,
    createTime: space.createTime,
  };
}

export function spaceUsageView(state: State, space: Space): Record<string, unknown> {
  const used = storageUsed(state, space.id);
  return {
    spaceId: space.id,
    name: space.name,
    storageLimit: space.storageLimit,
    storageUsed: used,
    storageUsedFormatted: formatBytes(used),
    storageLimitFormatted: formatBytes(space.storageLimit),
    usagePercent: usagePercent(used, space.storageLimit),
    overQuota: used > space.storageLimit,
  };
}

export function userMeView(state: State, user: User, spaceId: number): Record<string, unknown> {
  const plan = activePlanOf(state, user.id);
  const space = state.spaces.find((s) => s.id === spaceId);
  const usage = space ? spaceUsageView(state, space) : undefined;
  return {
    userId: user.id,
    phone: user.phone,
    nickname: user.nickname,
    systemRole: user.systemRole,
    planLevel: plan.level,
    spaceId: space?.id ?? 0,
    spaceName: space?.name ?? "",
    role: space ? (membershipOf(state, space.id, user.id)?.role ?? "") : "",
    usagePercent: usage?.usagePercent ?? 0,
    storageUsedFormatted: usage?.storageUsedFormatted ?? formatBytes(0),
    storageLimitFormatted: usage?.storageLimitFormatted ?? formatBytes(0),
    overQuota: usage?.overQuota ?? false,
  };
}

export function userProfileView(user: User): Record<string, unknown> {
  return {
    userId: user.id,
    nickname: user.nickname,
    phone: user.phone,
    avatarUrl: user.avatarUrl,
    createTime: user.createTime,
  };
}
