import type { Album, LyricSearchHit, Playlist, Singer, Song } from "../api";
import { stripMarkupTags } from "./frameRules";

export interface TopbarSearchPanelProps {
  loading: boolean;
  keyword: string;
  error: string;
  songs: Song[];
  singers: Singer[];
  albums: Album[];
  playlists: Playlist[];
  lyricSongs: LyricSearchHit[];
  onPlaySong: (song: Song) => void;
  onOpenSinger: (singer: Singer) => void;
  onOpenAlbum: (album: Album) => void;
  onOpenPlaylist: (playlist: Playlist) => void;
  onSubmitSearch: () => void;
}

function Row({ mark, title, detail, onChoose }: { mark: string; title: string; detail: string; onChoose?: () => void }) {
  const content = (
    <>
      <span className="search-panel-mark" aria-hidden>
        {mark}
      </span>
      <span className="search-panel-text">
        <strong title={title}>{title}</strong>
        <span title={detail}>{detail}</span>
      </span>
    </>
  );
  if (!onChoose) return <div className="search-panel-row">{content}</div>;
  return (
    <button type="button" className="search-panel-row" onClick={onChoose}>
      {content}
    </button>
  );
}

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="search-panel-section" aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

export function TopbarSearchPanel(props: TopbarSearchPanelProps) {
  const { loading, keyword, error, songs, singers, albums, playlists, lyricSongs } = props;
  const hits = songs.length + singers.length + albums.length + playlists.length + lyricSongs.length;

  let body: React.ReactNode;
  if (error) {
    body = <div className="search-panel-state error">{error}</div>;
  } else if (hits === 0) {
    body = <div className="search-panel-state">{loading ? "搜索中..." : `没有找到“${keyword}”相关内容`}</div>;
  } else {
    body = (
      <>
        {songs.length > 0 && (
          <Section title="歌曲">
            {songs.map((song) => (
              <Row
                key={`song-${song.id}`}
                mark="曲"
                title={song.title}
                detail={`${song.singerName || "未知歌手"} / ${song.albumTitle || song.albumName || "未知专辑"}`}
                onChoose={() => props.onPlaySong(song)}
              />
            ))}
          </Section>
        )}
        {singers.length > 0 && (
          <Section title="歌手">
            {singers.map((singer) => (
              <Row
                key={`singer-${singer.id}`}
                mark="人"
                title={singer.name}
                detail={singer.genre || singer.language || "歌手"}
                onChoose={() => props.onOpenSinger(singer)}
              />
            ))}
          </Section>
        )}
        {albums.length > 0 && (
          <Section title="专辑">
            {albums.map((album) => (
              <Row
                key={`album-${album.id}`}
                mark="辑"
                title={album.title}
                detail={album.singerName || "专辑"}
                onChoose={() => props.onOpenAlbum(album)}
              />
            ))}
          </Section>
        )}
        {playlists.length > 0 && (
          <Section title="歌单">
            {playlists.map((playlist) => (
              <Row
                key={`playlist-${playlist.id}`}
                mark="单"
                title={playlist.name}
                detail={`${playlist.songCount ?? 0} 首歌`}
                onChoose={() => props.onOpenPlaylist(playlist)}
              />
            ))}
          </Section>
        )}
        {lyricSongs.length > 0 && (
          <Section title="歌词">
            {lyricSongs.map((hit, index) => (
              <Row
                key={`lyric-${hit.songId}-${index}`}
                mark="词"
                title={hit.title ?? ""}
                detail={stripMarkupTags(hit.lyricSnippet || hit.singerName || "")}
              />
            ))}
          </Section>
        )}
        <button type="button" className="search-panel-all" onClick={props.onSubmitSearch}>
          查看全部搜索结果
        </button>
      </>
    );
  }

  return (
    <div className="topbar-search-panel" role="region" aria-label="搜索结果预览">
      {body}
    </div>
  );
}
