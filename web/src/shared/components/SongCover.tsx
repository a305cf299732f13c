import { SongApi, type Song } from "../../api";
import { FallbackArtwork } from "./FallbackArtwork";

/** The 36 px cover of a song row: the authorised cover of a cloud song, else its own address. */
export function SongCover({ song }: { song: Pick<Song, "id" | "title" | "coverUrl" | "fullCoverUrl"> }) {
  const path = typeof song.id === "number" ? SongApi.coverPath(song.id) : "";
  return (
    <span className="playlist-song-cover">
      <FallbackArtwork path={path} fallbackUrl={song.fullCoverUrl || song.coverUrl} text={song.title ?? ""} />
    </span>
  );
}
