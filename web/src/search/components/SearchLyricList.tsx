import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useRef } from "react";
import type { LyricSearchHit } from "../../api";
import { highlightKeyword, lyricHitLines, stripLyricTags } from "../searchRules";

function Highlighted({ text, keyword }: { text: string; keyword: string }) {
  return (
    <>
      {highlightKeyword(text, keyword).map((run) =>
        run.mark ? <mark key={run.key}>{run.text}</mark> : <span key={run.key}>{run.text}</span>,
      )}
    </>
  );
}

/** One hit; it re-renders only when its own hit, keyword or loading state changes. */
const SearchLyricItem = memo(function SearchLyricItem({
  hit,
  keyword,
  loading,
  onPlay,
}: {
  hit: LyricSearchHit;
  keyword: string;
  loading: boolean;
  onPlay: (hit: LyricSearchHit) => void;
}) {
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

/** A first guess at a hit's height (three context lines); each hit is measured once shown. */
const ESTIMATED_HIT = 120;

export function SearchLyricList({
  hits,
  keyword,
  loadingSongId,
  onPlay,
}: {
  hits: LyricSearchHit[];
  keyword: string;
  loadingSongId: number | null;
  onPlay: (hit: LyricSearchHit) => void;
}) {
  // The hits keep one handler for the list's life, so a new page render does not render every hit.
  const latestPlay = useRef(onPlay);
  latestPlay.current = onPlay;
  const play = useRef((hit: LyricSearchHit) => latestPlay.current(hit)).current;
  // Only the hits in view (plus a few either side) are on screen, inside the list's own scrolling box.
  const scroller = useRef<HTMLDivElement>(null);
  const list = useVirtualizer({
    count: hits.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ESTIMATED_HIT,
    getItemKey: (index) => `${hits[index]?.songId}-${index}`,
    gap: 8,
    overscan: 4,
    // Before the first layout (and where nothing is laid out) a window's worth of hits is shown.
    initialRect: { width: 1200, height: 720 },
  });
  if (hits.length === 0) return <div className="empty-panel">没有匹配的歌词。</div>;
  return (
    <div className="search-lyric-list" ref={scroller}>
      <div style={{ height: list.getTotalSize(), position: "relative" }}>
        {list.getVirtualItems().map((item) => {
          const hit = hits[item.index]!;
          return (
            <div
              key={item.key}
              data-index={item.index}
              ref={list.measureElement}
              className="search-lyric-slot"
              style={{ transform: `translateY(${item.start}px)` }}
            >
              <SearchLyricItem hit={hit} keyword={keyword} loading={loadingSongId === hit.songId} onPlay={play} />
            </div>
          );
        })}
      </div>
    </div>
  );
}
