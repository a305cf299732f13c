import { X } from "lucide-react";
import { forwardRef } from "react";
import { useShallow } from "zustand/react/shallow";
import { useCachedMediaUrl } from "../../shared/media/useCachedMediaUrl";
import { ArtworkImage } from "../../shared/components/ArtworkImage";
import { singerDisplayName, songCoverPath, songCoverUrl } from "../../shared/playerHelpers";
import { queueBadge, queueRowTitle } from "../engine/queueBadges";
import { usePlayerStore } from "../store/playerStore";
import type { PlayableSong } from "../../shared/songs";

/** Takes a row out of the queue without playing it (the row's own click and double click stay out). */
export function QueueRemoveButton({ onRemove }: { onRemove: () => void }) {
  return (
    <button
      type="button"
      className="row-icon-button queue-remove"
      title="移出队列"
      aria-label="移出队列"
      onClick={(event) => {
        event.stopPropagation();
        onRemove();
      }}
      onDoubleClick={(event) => event.stopPropagation()}
    >
      <X size={14} />
    </button>
  );
}

export function QueueCover({ song }: { song: PlayableSong | null }) {
  const cached = useCachedMediaUrl(songCoverPath(song));
  const src = cached || songCoverUrl(song);
  return <ArtworkImage src={src} kind="song" text={String(song?.title ?? "")} />;
}

export const QueueDrawer = forwardRef<HTMLElement>(function QueueDrawer(_props, ref) {
  const { queue, nextUpQueue, currentIndex } = usePlayerStore(
    useShallow((s) => ({ queue: s.queue, nextUpQueue: s.nextUpQueue, currentIndex: s.currentIndex })),
  );
  const playAt = usePlayerStore((s) => s.playAt);
  const removeFromQueue = usePlayerStore((s) => s.removeFromQueue);
  const toggleQueue = usePlayerStore((s) => s.toggleQueue);

  return (
    <aside className="queue-drawer" ref={ref} aria-label="播放队列">
      <div className="queue-drawer-head">
        <strong>播放队列</strong>
        <span className="queue-count">{queue.length} 首歌曲</span>
        <button type="button" className="icon-button" title="关闭播放队列" aria-label="关闭播放队列" onClick={() => toggleQueue(false)}>
          <X size={16} />
        </button>
      </div>
      {queue.length === 0 ? (
        <div className="queue-empty">播放队列还是空的。</div>
      ) : (
        <ul className="queue-list">
          {queue.map((song, index) => {
            const badge = queueBadge(song, nextUpQueue);
            const title = String(song.title ?? "");
            return (
              <li
                key={`${String(song.sourceType ?? "cloud")}-${String(song.id)}-${index}`}
                className={`queue-item${index === currentIndex ? " active" : ""}`}
                title={queueRowTitle(badge)}
                onDoubleClick={() => playAt(index)}
              >
                <div className="queue-item-play" aria-label={`双击播放 ${title}`}>
                  <span className="queue-cover">
                    <QueueCover song={song} />
                  </span>
                  <span className="queue-item-text">
                    <span className="queue-item-title">{title}</span>
                    <span className="queue-item-singer">{singerDisplayName(song)}</span>
                  </span>
                  {badge && <span className="queue-badge">{badge}</span>}
                </div>
                <QueueRemoveButton onRemove={() => removeFromQueue(index)} />
              </li>
            );
          })}
        </ul>
      )}
    </aside>
  );
});
