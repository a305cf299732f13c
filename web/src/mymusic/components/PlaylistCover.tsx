import type { Playlist } from "../../api";
import { ArtworkImage } from "../../shared/components/ArtworkImage";

export function PlaylistCover({ playlist, preview }: { playlist: Playlist; preview?: string }) {
  return (
    <span className="playlist-cover">
      <ArtworkImage src={preview || playlist.fullCoverUrl || playlist.coverUrl || ""} kind="album" text={playlist.name} />
    </span>
  );
}
