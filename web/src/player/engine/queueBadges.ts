import { isSameSong, type PlayableSong } from "../../shared/songs";

/** The badge of a queue entry that waits in the play-next queue: "下一曲", then "待播 {k}". */
export function queueBadge(entry: PlayableSong, nextUpQueue: readonly PlayableSong[]): string {
  const position = nextUpQueue.findIndex((waiting) => isSameSong(waiting, entry));
  if (position < 0) return "";
  return position === 0 ? "下一曲" : `待播 ${position + 1}`;
}

export function queueRowTitle(badge: string): string {
  return badge ? `双击播放 · ${badge}` : "双击播放";
}
