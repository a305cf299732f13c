import { formatErrorMessage } from "../api";
import { useCurrentSpaceId, useHasAccessToken } from "../auth";
import { useFavoriteStatus, useToggleFavorite } from "../favorites/favoriteQueries";
import { downloadNotice } from "../downloads/downloadRules";
import { useDownloadCloudSong } from "../downloads/downloadQueries";
import type { PlayableSong } from "../shared/songs";
import { useTimedText } from "../shared/useTimedText";
import { useAddToPlaylist, useImmersivePlaylists } from "./immersiveQueries";
import { ACTION_MESSAGE_MS, isImmersiveCloudSong } from "./immersiveRules";

/** What the bar offers for a cloud song (favourite, add to a playlist, download) and the short message they leave. */
export function useImmersiveSongActions(song: PlayableSong | null, playlistPickerOpen: boolean) {
  const spaceId = useCurrentSpaceId();
  const hasToken = useHasAccessToken();
  const [message, showMessage] = useTimedText(ACTION_MESSAGE_MS);

  const cloudId = isImmersiveCloudSong(song) ? song.id : null;
  const favorite = useFavoriteStatus(spaceId, cloudId, hasToken);
  const favorited = !!favorite.data?.favorited;
  const playlists = useImmersivePlaylists(spaceId, cloudId !== null && playlistPickerOpen);
  const toggleFavorite = useToggleFavorite();
  const downloadSong = useDownloadCloudSong();
  const addToPlaylist = useAddToPlaylist();

  const download = async () => {
    if (cloudId === null || !song) return;
    try {
      showMessage(downloadNotice(await downloadSong.mutateAsync(song)));
    } catch (error) {
      showMessage(`下载失败：${formatErrorMessage(error)}`);
    }
  };

  return { cloudId, favorited, playlists, toggleFavorite, addToPlaylist, download, message, showMessage };
}
