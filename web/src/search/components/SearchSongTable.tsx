import type { Song } from "../../api";
import { CatalogueSongTable } from "../../shared/components/CatalogueSongTable";

export function SearchSongTable({ songs, onPlay }: { songs: Song[]; onPlay: (index: number) => void }) {
  return <CatalogueSongTable songs={songs} onPlay={onPlay} variant="search" emptyText="没有匹配的歌曲。" virtual />;
}
