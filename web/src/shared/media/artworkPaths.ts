// Where a singer's or an album's picture is read. The stored address rides along as a version, so
// a new picture has a new path.
import { AlbumApi, SingerApi, type Album, type Singer } from "../../api";

export function singerAvatarUrl(singer: Singer): string {
  return singer.fullAvatarUrl || singer.avatarUrl || "";
}

export function albumCoverUrl(album: Album): string {
  return album.fullCoverUrl || album.coverUrl || "";
}

function versioned(path: string, address: string): string {
  return address ? `${path}?v=${encodeURIComponent(address)}` : path;
}

export function singerAvatarImagePath(singer: Singer): string {
  return versioned(SingerApi.avatarPath(singer.id), singerAvatarUrl(singer));
}

export function albumCoverImagePath(album: Album): string {
  return versioned(AlbumApi.coverPath(album.id), albumCoverUrl(album));
}
