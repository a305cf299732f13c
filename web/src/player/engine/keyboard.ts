/** What the main window's keys do to playback; a pure table so it can be tested alone. */
export interface PlayerKeyContext {
  hasSong: boolean;
  immersiveOpen: boolean;
  queueOpen: boolean;
  closeImmersive(): void;
  closeQueue(): void;
  togglePlaying(): void;
  seekBy(seconds: number): void;
  playPrev(): void;
  playNext(): void;
}

export const SEEK_STEP_SECONDS = 5;

/** True when the key press belongs to a text field or an editable element. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const element = target as Element | null;
  if (!element || typeof element.closest !== "function") return false;
  return element.closest('input, textarea, select, [contenteditable="true"]') !== null;
}

/** Runs the key's action; returns whether the key's default action is to be suppressed. */
export function handlePlayerKey(event: Pick<KeyboardEvent, "key" | "code" | "target">, ctx: PlayerKeyContext): boolean {
  if (isTypingTarget(event.target)) return false;
  if (event.code === "Space") {
    if (!ctx.hasSong) return false;
    ctx.togglePlaying();
    return true;
  }
  switch (event.key) {
    case "Escape":
      if (ctx.immersiveOpen) {
        ctx.closeImmersive();
        return true;
      }
      if (ctx.queueOpen) {
        ctx.closeQueue();
        return true;
      }
      return false;
    case "ArrowLeft":
      if (ctx.hasSong) ctx.seekBy(-SEEK_STEP_SECONDS);
      return true;
    case "ArrowRight":
      if (ctx.hasSong) ctx.seekBy(SEEK_STEP_SECONDS);
      return true;
    case "MediaPlayPause":
      if (!ctx.hasSong) return false;
      ctx.togglePlaying();
      return true;
    case "MediaTrackPrevious":
      ctx.playPrev();
      return true;
    case "MediaTrackNext":
      ctx.playNext();
      return true;
    default:
      return false;
  }
}
