import { formatErrorMessage } from "../../api";
import { useCurrentSpaceId, useHasAccessToken } from "../../auth";
import { useFavoriteStatus, useToggleFavorite } from "../../favorites/favoriteQueries";
import { downloadNotice } from "../../downloads/downloadRules";
import { useDownloadCloudSong } from "../../downloads/downloadQueries";
import { isFetchableCloudSong } from "../engine/audioSource";
import type { PlayableSong } from "../../shared/songs";

/** The favourite mark and the download of the song in the bar; both only for a cloud song. */
export function useCurrentSongActions(currentSong: PlayableSong | null, showNotice: (text: string) => void) {
  const spaceId = useCurrentSpaceId();
  const toggleFavoriteMark = useToggleFavorite();
  const downloadSong = useDownloadCloudSong();

  const cloudId = isFetchableCloudSong(currentSong) ? currentSong.id : null;
  // A cloud song restored at start asks for its mark once the restored sign-in is there.
  const hasToken = useHasAccessToken();
  const favoriteQuery = useFavoriteStatus(spaceId, cloudId, hasToken);
  const favorited = !!favoriteQuery.data?.favorited;

  const toggleFavorite = async () => {
    if (cloudId === null) return;
    try {
      await toggleFavoriteMark.mutateAsync({ songId: cloudId, favorited });
    } catch {
      // The button stays as it was.
    }
  };

  const download = async () => {
    if (!currentSong || cloudId === null) return;
    try {
      showNotice(downloadNotice(await downloadSong.mutateAsync(currentSong)));
    } catch (error) {
      showNotice(`下载失败：${formatErrorMessage(error)}`);
    }
  };

  return { cloudId, favorited, toggleFavorite, download };
}
