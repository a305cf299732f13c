import { backingStoreSize } from "./effectsRules";

/** Sizes a canvas's backing store to its layout size × the device pixel ratio, only when it changed. */
export function fitCanvas(canvas: HTMLCanvasElement): { w: number; h: number; ratio: number } {
  const ratio = window.devicePixelRatio || 1;
  const size = backingStoreSize(canvas.clientWidth, canvas.clientHeight, ratio);
  if (canvas.width !== size.width) canvas.width = size.width;
  if (canvas.height !== size.height) canvas.height = size.height;
  return { w: size.cssWidth, h: size.cssHeight, ratio };
}

/** A canvas off screen of `width` × `height` backing pixels, for a part drawn once and then copied. */
export function offscreenLayer(width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D | null } {
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.ceil(width));
  canvas.height = Math.max(1, Math.ceil(height));
  return { canvas, context: canvas.getContext("2d") };
}

/**
 * Calls `draw` once per display refresh until the returned stop is called. While the document
 * is hidden no frame is asked for; drawing goes on when it shows again. `atOnce` draws the first
 * frame straight away instead of on the first animation frame.
 */
export function animationFrames(draw: (t: number) => void, atOnce = false): () => void {
  let frame = 0;
  let stopped = false;
  const step = (t: number) => {
    frame = 0;
    if (stopped) return;
    draw(t);
    if (!document.hidden) frame = requestAnimationFrame(step);
  };
  const onVisibility = () => {
    if (stopped || document.hidden || frame !== 0) return;
    frame = requestAnimationFrame(step);
  };
  document.addEventListener("visibilitychange", onVisibility);
  if (atOnce) step(performance.now());
  else frame = requestAnimationFrame(step);
  return () => {
    stopped = true;
    if (frame !== 0) cancelAnimationFrame(frame);
    document.removeEventListener("visibilitychange", onVisibility);
  };
}
