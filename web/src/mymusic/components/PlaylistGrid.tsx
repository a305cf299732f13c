import type { Playlist } from "../../api";
import { PlaylistCover } from "./PlaylistCover";

export function PlaylistGrid({
  playlists,
  onOpen,
  onMenu,
}: {
  playlists: Playlist[];
  onOpen: (playlist: Playlist) => void;
  onMenu: (menu: { playlist: Playlist; x: number; y: number }) => void;
}) {
  if (playlists.length === 0) return <div className="empty-panel">当前空间还没有歌单。</div>;
  return (
    <div className="playlist-grid">
      {playlists.map((playlist) => (
        <button key={playlist.id} type="button" className="playlist-card" onClick={() => onOpen(playlist)}>
          <span
            className="playlist-card-cover"
            onContextMenu={(event) => {
              event.preventDefault();
              onMenu({ playlist, x: event.clientX, y: event.clientY });
            }}
          >
            <PlaylistCover playlist={playlist} />
          </span>
          <strong>{playlist.name}</strong>
        </button>
      ))}
    </div>
  );
}
