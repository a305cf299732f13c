// The list of entries uploaded on this page: playing one, and opening its singer, its album or
// the library.
import { AlbumApi, SingerApi, SongApi } from "../api";
import { listItems, type Album, type Singer } from "../api/records";
import type { PageChange, PageId } from "../shared/navigation";
import { usePlayerStore } from "../player/store";
import { useLibrarySelectionStore } from "../shared/selection";
import { sameText, type UploadQueueItem } from "./uploadEntryRules";
import { setUploadState as set, showFailure } from "./uploadStore";
import type { UploadPageState } from "./uploadState";

export async function playCompleted(upload: UploadPageState, item: UploadQueueItem): Promise<void> {
  set(upload, { error: "" });
  const title = item.title.trim();
  if (!title) return;
  try {
    const reply = await SongApi.list({ keyword: title, pageNum: 1, pageSize: 100 });
    const song = listItems(reply).find(
      (s) =>
        sameText(s.title, title) &&
        (!item.singer.trim() || sameText(s.singerName ?? "", item.singer)) &&
        (!item.album.trim() || sameText(s.albumTitle || s.albumName || "", item.album)),
    );
    if (!song) {
      set(upload, { error: `没有找到歌曲“${title}”，请刷新音乐库后重试。` });
      return;
    }
    usePlayerStore.getState().setQueueAndPlay([{ ...song, sourceType: "cloud" }], 0);
    set(upload, { notice: `正在播放《${song.title}》。` });
  } catch (failure) {
    showFailure(upload, failure);
  }
}

export async function openCompletedSinger(upload: UploadPageState, name: string, onPageChange: (page: PageId) => void): Promise<void> {
  set(upload, { error: "" });
  const trimmed = name.trim();
  try {
    const singer: Singer | undefined = listItems(await SingerApi.list(trimmed)).find((s) => sameText(s.name, trimmed));
    if (!singer) {
      set(upload, { error: `没有找到歌手“${trimmed}”，请刷新音乐库后重试。` });
      return;
    }
    useLibrarySelectionStore.getState().openSinger(singer);
    onPageChange("library-singer-detail");
  } catch (failure) {
    showFailure(upload, failure);
  }
}

export async function openCompletedAlbum(
  upload: UploadPageState,
  title: string,
  singer: string,
  onPageChange: (page: PageId) => void,
): Promise<void> {
  set(upload, { error: "" });
  const trimmed = title.trim();
  try {
    const album: Album | undefined = listItems(await AlbumApi.list(trimmed)).find(
      (a) => sameText(a.title, trimmed) && (!singer.trim() || sameText(a.singerName ?? "", singer)),
    );
    if (!album) {
      set(upload, { error: `没有找到专辑“${trimmed}”，请刷新音乐库后重试。` });
      return;
    }
    useLibrarySelectionStore.getState().openAlbum(album);
    onPageChange("library-album-detail");
  } catch (failure) {
    showFailure(upload, failure);
  }
}

export function openLibraryTab(tab: "songs" | "singers", onPageChange: PageChange): void {
  onPageChange("library", { libraryTab: tab });
}
