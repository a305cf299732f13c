import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { useCachedMediaUrl } from "../../shared/media/useCachedMediaUrl";
import { songCoverPath, songCoverUrl } from "../../shared/playerHelpers";
import type { Playlist } from "../../api";
import type { PlayableSong } from "../../shared/songs";

export function PreviewSongCover({ song }: { song: PlayableSong }) {
  return (
    <span className="user-preview-cover">
      <ArtworkImage src={song.fullCoverUrl || song.coverUrl} kind="song" />
    </span>
  );
}

export function PreviewPlaylistCover({ playlist }: { playlist: Playlist }) {
  return (
    <span className="user-preview-playlist-cover">
      <ArtworkImage src={playlist.fullCoverUrl || playlist.coverUrl} kind="album" text={playlist.name} />
    </span>
  );
}

export function NowPlayingCover({ song }: { song: PlayableSong }) {
  const path = songCoverPath(song);
  const cached = useCachedMediaUrl(path, path !== "");
  return (
    <span className="user-now-playing-cover">
      <ArtworkImage src={path ? cached : songCoverUrl(song)} kind="song" />
    </span>
  );
}
