// The cached catalogue lists the upload queue is matched against.
import { queryOptions, useIsFetching, useQuery, type QueryClient } from "@tanstack/react-query";
import { useMemo } from "react";
import { AlbumApi, CATALOGUE_CHANGED_FAMILIES, queryKeys, SingerApi, SongApi } from "../api";
import { listItems, type Album, type Singer, type Song } from "../api/records";
import type { UploadCatalogue } from "./uploadMatchRules";

export const EXISTING_SONGS_PAGE_SIZE = 5000;

export function uploadSingersQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.upload.singerOptions({ spaceId }),
    queryFn: async (): Promise<Singer[]> => listItems(await SingerApi.list()),
    staleTime: 60_000,
    enabled: spaceId > 0,
  });
}

export function uploadAlbumsQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.upload.albumOptions({ spaceId }),
    queryFn: async (): Promise<Album[]> => listItems(await AlbumApi.list()),
    staleTime: 60_000,
    enabled: spaceId > 0,
  });
}

export function uploadSongsQuery(spaceId: number) {
  return queryOptions({
    queryKey: queryKeys.upload.existingSongs({ spaceId }),
    queryFn: async (): Promise<Song[]> => listItems(await SongApi.list({ pageNum: 1, pageSize: EXISTING_SONGS_PAGE_SIZE })),
    staleTime: 30_000,
    enabled: spaceId > 0,
  });
}

const NONE: never[] = [];

/** The catalogue last handed out, kept so that the same lists give the same object. */
export interface CatalogueMemo {
  last: UploadCatalogue | null;
}

/** The catalogue as the cache holds it now; the same object while the lists stay, so its index is built once. */
export function cachedCatalogue(client: QueryClient, spaceId: number, memo: CatalogueMemo): UploadCatalogue {
  const singers = client.getQueryData(uploadSingersQuery(spaceId).queryKey) ?? NONE;
  const albums = client.getQueryData(uploadAlbumsQuery(spaceId).queryKey) ?? NONE;
  const songs = client.getQueryData(uploadSongsQuery(spaceId).queryKey) ?? NONE;
  const last = memo.last;
  if (last && last.singers === singers && last.albums === albums && last.songs === songs) return last;
  const fresh = { singers, albums, songs };
  memo.last = fresh;
  return fresh;
}

/** Fetches the three lists again, together; fails with the first failure. */
export async function fetchCatalogue(client: QueryClient, spaceId: number, memo: CatalogueMemo): Promise<UploadCatalogue> {
  await Promise.all([
    client.fetchQuery({ ...uploadSingersQuery(spaceId), staleTime: 0 }),
    client.fetchQuery({ ...uploadAlbumsQuery(spaceId), staleTime: 0 }),
    client.fetchQuery({ ...uploadSongsQuery(spaceId), staleTime: 0 }),
  ]);
  return cachedCatalogue(client, spaceId, memo);
}

/**
 * The space's songs for the last check before a run. The list held before stands in only when
 * the fetch fails; an empty reply is an empty space, not a failure.
 */
export async function fetchSongsForRun(client: QueryClient, spaceId: number): Promise<readonly Song[]> {
  const before = client.getQueryData(uploadSongsQuery(spaceId).queryKey);
  try {
    return await client.fetchQuery({ ...uploadSongsQuery(spaceId), staleTime: 0 });
  } catch {
    return before ?? [];
  }
}

/** The families whose cached replies an upload run changes: a run changes the catalogue, as the library does. */
export const RUN_INVALIDATED_FAMILIES = CATALOGUE_CHANGED_FAMILIES;

/** The page's lists: the singer and album names the editors offer, and whether any list is loading. */
export function useUploadCatalogueLists(spaceId: number) {
  const singers = useQuery(uploadSingersQuery(spaceId));
  const albums = useQuery(uploadAlbumsQuery(spaceId));
  useQuery(uploadSongsQuery(spaceId));
  const loading = useIsFetching({ queryKey: queryKeys.upload.all }) > 0;
  const singerOptions = useMemo(() => (singers.data ?? []).map((s) => s.name), [singers.data]);
  const albumOptions = useMemo(() => (albums.data ?? []).map((a) => a.title), [albums.data]);
  return { singerOptions, albumOptions, loading };
}
