import type { Album, Song } from "../../../api";
import type { ArtworkKind } from "../../../shared/components/ArtworkImage";
import { FallbackArtwork } from "../../../shared/components/FallbackArtwork";
import { albumCoverImagePath, albumCoverUrl } from "../../../shared/media/artworkPaths";
import { CatalogueSongTable } from "../../../shared/components/CatalogueSongTable";

export function DetailArtwork({
  path,
  fallbackUrl,
  title,
  kind,
  size,
}: {
  path: string;
  fallbackUrl: string;
  title: string;
  kind: ArtworkKind;
  size: number;
}) {
  return (
    <span className="library-detail-art" style={{ width: size, height: size }}>
      <FallbackArtwork path={path} fallbackUrl={fallbackUrl} kind={kind} text={title} />
    </span>
  );
}

export function DetailSongTable({ songs, onPlay }: { songs: Song[]; onPlay: (index: number) => void }) {
  return (
    <CatalogueSongTable songs={songs} onPlay={onPlay} variant="detail" rowClassName="detail-cloud-song-row" emptyText="这里还没有歌曲。" />
  );
}

export function DetailAlbumGrid({ albums, onOpenAlbum }: { albums: Album[]; onOpenAlbum: (album: Album) => void }) {
  if (albums.length === 0) return <div className="empty-panel">这里还没有专辑。</div>;
  return (
    <div className="detail-album-grid">
      {albums.map((album) => (
        <div key={album.id} className="detail-album-card">
          <button type="button" className="detail-album-cover-button" title={album.title} onClick={() => onOpenAlbum(album)}>
            <DetailArtwork
              path={albumCoverImagePath(album)}
              fallbackUrl={albumCoverUrl(album)}
              title={album.title}
              kind="album"
              size={180}
            />
          </button>
          <strong>{album.title}</strong>
        </div>
      ))}
    </div>
  );
}
