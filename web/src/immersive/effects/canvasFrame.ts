import { backingStoreSize } from "./effectsRules";

/** Sizes a canvas's backing store to its layout size × the device pixel ratio, only when it changed. */
export function fitCanvas(canvas: HTMLCanvasElement): { w: number; h: number; ratio: number } {
  const ratio = window.devicePixelRatio || 1;
  const size = backingStoreSize(canvas.clientWidth, canvas.clientHeight, ratio);
  if (canvas.width !== size.width) canvas.width = size.width;
  if (canvas.height !== size.height) canvas.height = size.height;
  return { w: size.cssWidth, h: size.cssHeight, ratio };
}
