import { X } from "lucide-react";
import { QueueCover, QueueRemoveButton } from "../../player/components/QueueDrawer";
import { queueBadge, queueRowTitle } from "../../player/engine/queueBadges";
import { singerDisplayName } from "../../shared/playerHelpers";
import { NO_DRAG } from "../../native/dragRegion";
import type { ImmersiveModel } from "../useImmersivePage";

export function ImmersiveQueuePanel({ model }: { model: ImmersiveModel }) {
  const { player, queuePanelRef } = model;
  const { queue, nextUpQueue, currentIndex } = player;
  return (
    // Its items are double-clicked to play: a press here never moves the window.
    <aside className="immersive-queue-panel" ref={queuePanelRef} aria-label="播放队列" {...NO_DRAG}>
      <div className="immersive-queue-head">
        <strong>播放队列</strong>
        <span>{queue.length} 首歌曲</span>
        <button type="button" title="关闭播放队列" aria-label="关闭播放队列" onClick={() => player.toggleQueue(false)}>
          <X size={16} />
        </button>
      </div>
      {queue.length === 0 ? (
        <div className="immersive-queue-empty">播放队列还是空的。</div>
      ) : (
        <ul className="immersive-queue-list">
          {queue.map((entry, index) => {
            const badge = queueBadge(entry, nextUpQueue);
            return (
              <li
                key={`${String(entry.sourceType ?? "cloud")}-${String(entry.id)}-${index}`}
                className={`queue-item${index === currentIndex ? " active" : ""}`}
                title={queueRowTitle(badge)}
                onDoubleClick={() => player.playAt(index)}
              >
                <span className="queue-cover">
                  <QueueCover song={entry} />
                </span>
                <span className="queue-item-text">
                  <span className="queue-item-title">{String(entry.title ?? "")}</span>
                  <span className="queue-item-singer">{singerDisplayName(entry)}</span>
                </span>
                {badge && <span className="queue-badge">{badge}</span>}
                <QueueRemoveButton onRemove={() => player.removeFromQueue(index)} />
              </li>
            );
          })}
        </ul>
      )}
    </aside>
  );
}
