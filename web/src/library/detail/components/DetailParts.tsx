import type { Album, Song } from "../../../api";
import type { ArtworkKind } from "../../../shared/components/ArtworkImage";
import { FallbackArtwork } from "../../../shared/components/FallbackArtwork";
import { formatDuration } from "../../../shared/format";
import { albumCoverImagePath, albumCoverUrl } from "../../libraryRules";
import { SongCover } from "../../../shared/components/SongCover";

export function DetailArtwork({ path, fallbackUrl, title, kind, size }: { path: string; fallbackUrl: string; title: string; kind: ArtworkKind; size: number }) {
  return (
    <span className="library-detail-art" style={{ width: size, height: size }}>
      <FallbackArtwork path={path} fallbackUrl={fallbackUrl} kind={kind} text={title} />
    </span>
  );
}

export function DetailSongTable({ songs, onPlay }: { songs: Song[]; onPlay: (index: number) => void }) {
  if (songs.length === 0) return <div className="empty-panel local-empty">这里还没有歌曲。</div>;
  return (
    <div className="song-table detail-song-table" role="table">
      <div className="song-row catalogue-song-row detail-song-row table-head" role="row">
        <span>封面</span>
        <span>歌曲</span>
        <span>歌手</span>
        <span>专辑</span>
        <span>时长</span>
      </div>
      {songs.map((song, index) => (
        <div key={`${song.id}-${index}`} role="row" className="song-row catalogue-song-row detail-song-row detail-cloud-song-row dblclick-play-row" title="双击播放" onDoubleClick={() => onPlay(index)}>
          <SongCover song={song} />
          <strong className="cell-ellipsis">{song.title}</strong>
          <span className="cell-ellipsis">{song.singerName || "-"}</span>
          <span className="cell-ellipsis">{song.albumTitle || song.albumName || "-"}</span>
          <span>{formatDuration(song.duration)}</span>
        </div>
      ))}
    </div>
  );
}

export function DetailAlbumGrid({ albums, onOpenAlbum }: { albums: Album[]; onOpenAlbum: (album: Album) => void }) {
  if (albums.length === 0) return <div className="empty-panel">这里还没有专辑。</div>;
  return (
    <div className="detail-album-grid">
      {albums.map((album) => (
        <div key={album.id} className="detail-album-card">
          <button type="button" className="detail-album-cover-button" title={album.title} onClick={() => onOpenAlbum(album)}>
            <DetailArtwork path={albumCoverImagePath(album)} fallbackUrl={albumCoverUrl(album)} title={album.title} kind="album" size={180} />
          </button>
          <strong>{album.title}</strong>
        </div>
      ))}
    </div>
  );
}
