// Rules of the singer and album detail page.
import type { Album, Singer } from "../../api";
import type { AlbumUploadIntent } from "../../shared/selection";
import { albumCoverImagePath, albumCoverUrl, singerAvatarImagePath, singerAvatarUrl } from "../../shared/media/artworkPaths";

export type DetailType = "singer" | "album";

export const DETAIL_SONG_PAGE_SIZE = 80;
export const DETAIL_ALBUM_PAGE_SIZE = 100;

const present = (value: unknown): value is string | number => value !== undefined && value !== null && String(value).trim() !== "";

/** The pill-shaped facts of the header, each only when present. */
export function detailFacts(type: DetailType, record: Singer | Album): string[] {
  const values =
    type === "singer"
      ? [(record as Singer).genre, (record as Singer).language]
      : [(record as Album).singerName, (record as Album).publishYear, (record as Album).genre, (record as Album).company];
  return values.filter(present).map(String);
}

/** The header's picture: the authorised path (versioned like the library page's) and the record's own address. */
export function detailArtwork(type: DetailType, record: Singer | Album): { path: string; fallbackUrl: string } {
  return type === "singer"
    ? { path: singerAvatarImagePath(record as Singer), fallbackUrl: singerAvatarUrl(record as Singer) }
    : { path: albumCoverImagePath(record as Album), fallbackUrl: albumCoverUrl(record as Album) };
}

export function detailTexts(type: DetailType, record: Singer | Album): { title: string; text: string } {
  if (type === "singer") {
    const singer = record as Singer;
    return { title: singer.name ?? "", text: singer.intro?.trim() ? singer.intro : "暂无歌手简介" };
  }
  const album = record as Album;
  return { title: album.title ?? "", text: album.description?.trim() ? album.description : "暂无专辑简介" };
}

/** What "新增歌曲" hands to the upload page. */
export function albumUploadIntent(album: Album): AlbumUploadIntent {
  return {
    type: "album",
    albumId: album.id,
    albumTitle: album.title ?? "",
    singerId: Number(album.singerId ?? 0) || 0,
    singerName: album.singerName ?? "",
  };
}
