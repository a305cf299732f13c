import { queryOptions, useQuery } from "@tanstack/react-query";
import { AlbumApi, listItems, queryKeys, SongApi } from "../../api";
import { DETAIL_ALBUM_PAGE_SIZE, DETAIL_SONG_PAGE_SIZE, type DetailType } from "./detailRules";

export function detailSongsQuery(spaceId: number, type: DetailType, recordId: number | undefined) {
  return queryOptions({
    queryKey: queryKeys.cloud.libraryDetailSongs({ spaceId, type, recordId }),
    queryFn: () =>
      SongApi.list({
        singerId: type === "singer" ? recordId : undefined,
        albumId: type === "album" ? recordId : undefined,
        pageNum: 1,
        pageSize: DETAIL_SONG_PAGE_SIZE,
      }),
    enabled: recordId !== undefined,
  });
}

export function detailAlbumsQuery(spaceId: number, singerId: number | undefined) {
  return queryOptions({
    queryKey: queryKeys.cloud.libraryDetailAlbums({ spaceId, singerId }),
    queryFn: async () => listItems(await AlbumApi.list({ singerId, pageNum: 1, pageSize: DETAIL_ALBUM_PAGE_SIZE })),
    enabled: singerId !== undefined,
  });
}

/** A singer's songs and albums, or an album's songs; an album asks for no albums. */
export function useDetailLists(spaceId: number, type: DetailType, recordId: number | undefined) {
  const songs = useQuery(detailSongsQuery(spaceId, type, recordId));
  const albums = useQuery(detailAlbumsQuery(spaceId, type === "singer" ? recordId : undefined));
  return { songs, albums };
}
