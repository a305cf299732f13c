import { memo, useRef } from "react";
import type { LyricSearchHit } from "../../api";
import { useProgressiveCount } from "../../shared/useProgressiveCount";
import { highlightKeyword, lyricHitLines, stripLyricTags } from "../searchRules";

function Highlighted({ text, keyword }: { text: string; keyword: string }) {
  return (
    <>
      {highlightKeyword(text, keyword).map((run) => (run.mark ? <mark key={run.key}>{run.text}</mark> : <span key={run.key}>{run.text}</span>))}
    </>
  );
}

/** One hit; it re-renders only when its own hit, keyword or loading state changes. */
const SearchLyricItem = memo(function SearchLyricItem({ hit, keyword, loading, onPlay }: { hit: LyricSearchHit; keyword: string; loading: boolean; onPlay: (hit: LyricSearchHit) => void }) {
  const lines = lyricHitLines(hit);
  return (
    <div
      className="search-lyric-item dblclick-play-row"
      role="button"
      tabIndex={0}
      title="双击播放"
      onDoubleClick={() => onPlay(hit)}
      onKeyDown={(event) => {
        if (event.key === "Enter") onPlay(hit);
      }}
    >
      <div className="search-lyric-title">
        <div>
          <strong>{hit.title}</strong>
          <small>{hit.singerName || "未知歌手"}</small>
        </div>
        <span className="search-lyric-play">{loading ? "加载中" : "双击播放"}</span>
      </div>
      {lines.length > 0 ? (
        <div className="search-lyric-context">
          {lines.map((line) => (
            <div key={line.key} className={`search-lyric-line${line.matched ? " matched" : ""}`}>
              <span className="search-lyric-number">{line.number}</span>
              <span className="search-lyric-text">
                <Highlighted text={line.text} keyword={keyword} />
              </span>
            </div>
          ))}
        </div>
      ) : (
        <div className="search-lyric-snippet">
          <Highlighted text={stripLyricTags(hit.lyricSnippet)} keyword={keyword} />
        </div>
      )}
    </div>
  );
});

export function SearchLyricList({ hits, keyword, loadingSongId, onPlay }: { hits: LyricSearchHit[]; keyword: string; loadingSongId: number | null; onPlay: (hit: LyricSearchHit) => void }) {
  const shown = useProgressiveCount(hits.length, 40);
  // The hits keep one handler for the list's life, so each further batch renders only its own hits.
  const latestPlay = useRef(onPlay);
  latestPlay.current = onPlay;
  const play = useRef((hit: LyricSearchHit) => latestPlay.current(hit)).current;
  if (hits.length === 0) return <div className="empty-panel">没有匹配的歌词。</div>;
  return (
    <div className="search-lyric-list">
      {hits.slice(0, shown).map((hit, index) => (
        <SearchLyricItem key={`${hit.songId}-${index}`} hit={hit} keyword={keyword} loading={loadingSongId === hit.songId} onPlay={play} />
      ))}
    </div>
  );
}
