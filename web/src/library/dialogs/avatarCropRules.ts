// The avatar crop rectangle, in percent of the picture, and the arithmetic of dragging,
// sliding and stepping it, of the source rectangle and of the picture it becomes.

export type CropHandle = "n" | "s" | "e" | "w" | "ne" | "nw" | "se" | "sw";
export type CropMode = "move" | CropHandle;

/** In the order the editor draws them. */
export const CROP_HANDLES: readonly CropHandle[] = ["n", "s", "e", "w", "ne", "nw", "se", "sw"];

/** Smallest width and height of the crop, in percent. */
export const MIN_CROP = 10;
/** Longer side of the cropped picture, in pixels. */
export const AVATAR_OUTPUT_SIDE = 512;
export const AVATAR_TYPE = "image/jpeg";
export const AVATAR_QUALITY = 0.92;
/** Keyboard steps of the crop box, in percent. */
export const KEY_STEP = 1;
export const KEY_STEP_LARGE = 10;

export interface CropRect {
  cropX: number;
  cropY: number;
  cropWidth: number;
  cropHeight: number;
}

export const DEFAULT_CROP: CropRect = { cropX: 10, cropY: 10, cropWidth: 80, cropHeight: 80 };

/** The lower bound wins when the bounds cross. */
export function clamp(value: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(hi, value));
}

function finiteOr(value: number, fallback: number): number {
  return Number.isFinite(value) ? value : fallback;
}

/** Pointer travel since the press, in percent of the shown picture. */
export function pointerDelta(
  start: { startClientX: number; startClientY: number; wrapWidth: number; wrapHeight: number },
  clientX: number,
  clientY: number,
): { dx: number; dy: number } {
  const dx = ((clientX - start.startClientX) / Math.max(1, start.wrapWidth)) * 100;
  const dy = ((clientY - start.startClientY) / Math.max(1, start.wrapHeight)) * 100;
  return { dx: finiteOr(dx, 0), dy: finiteOr(dy, 0) };
}

/**
 * The crop after moving the pointer by (dx, dy) percent since the press, from the crop at
 * the press. "move" keeps the size; a handle moves its edges, the opposite ones staying.
 */
export function dragCrop(start: CropRect, mode: CropMode, dx: number, dy: number): CropRect {
  dx = finiteOr(dx, 0);
  dy = finiteOr(dy, 0);
  let x = start.cropX;
  let y = start.cropY;
  let w = start.cropWidth;
  let h = start.cropHeight;
  if (mode === "move") {
    x = clamp(x + dx, 0, 100 - w);
    y = clamp(y + dy, 0, 100 - h);
    return { cropX: x, cropY: y, cropWidth: w, cropHeight: h };
  }
  if (mode.includes("e")) w = clamp(w + dx, MIN_CROP, 100 - x);
  if (mode.includes("s")) h = clamp(h + dy, MIN_CROP, 100 - y);
  if (mode.includes("w")) {
    const nx = clamp(x + dx, 0, x + w - MIN_CROP);
    w += x - nx;
    x = nx;
  }
  if (mode.includes("n")) {
    const ny = clamp(y + dy, 0, y + h - MIN_CROP);
    h += y - ny;
    y = ny;
  }
  return { cropX: x, cropY: y, cropWidth: w, cropHeight: h };
}

export type CropField = keyof CropRect;

export interface SliderRange {
  field: CropField;
  label: string;
  min: number;
  max: number;
}

/** The four sliders with the range each allows for the current crop. */
export function sliderRanges(crop: CropRect): SliderRange[] {
  return [
    { field: "cropX", label: "横向位置", min: 0, max: 100 - crop.cropWidth },
    { field: "cropY", label: "纵向位置", min: 0, max: 100 - crop.cropHeight },
    { field: "cropWidth", label: "裁剪宽度", min: MIN_CROP, max: 100 - crop.cropX },
    { field: "cropHeight", label: "裁剪高度", min: MIN_CROP, max: 100 - crop.cropY },
  ];
}

/** One slider's value set, kept inside that slider's range; an unreadable value changes nothing. */
export function setCropField(crop: CropRect, field: CropField, value: number): CropRect {
  if (!Number.isFinite(value)) return crop;
  const range = sliderRanges(crop).find((r) => r.field === field)!;
  return { ...crop, [field]: clamp(value, range.min, range.max) };
}

/**
 * An arrow key on the crop box moves it one step (Shift: a large step), inside the picture
 * like a drag; the sliders resize it from the keyboard. Other keys give null.
 */
export function keyboardCrop(crop: CropRect, key: string, shift = false): CropRect | null {
  const step = shift ? KEY_STEP_LARGE : KEY_STEP;
  const moves: Record<string, [number, number]> = {
    ArrowLeft: [-step, 0],
    ArrowRight: [step, 0],
    ArrowUp: [0, -step],
    ArrowDown: [0, step],
  };
  const move = moves[key];
  return move ? dragCrop(crop, "move", move[0], move[1]) : null;
}

/** Whole numbers, halves upwards. */
export function nearest(value: number): number {
  return Math.floor(value + 0.5);
}

export interface SourceRect {
  sx: number;
  sy: number;
  sw: number;
  sh: number;
}

/** The pixels of a W × H picture that the crop covers. */
export function cropSourceRect(width: number, height: number, crop: CropRect): SourceRect {
  return {
    sx: nearest((width * crop.cropX) / 100),
    sy: nearest((height * crop.cropY) / 100),
    sw: Math.max(1, nearest((width * crop.cropWidth) / 100)),
    sh: Math.max(1, nearest((height * crop.cropHeight) / 100)),
  };
}

/** The cropped picture's size: its longer side is the output side, reduced or enlarged. */
export function cropOutputSize(source: Pick<SourceRect, "sw" | "sh">): { width: number; height: number } {
  const scale = AVATAR_OUTPUT_SIDE / Math.max(source.sw, source.sh);
  return {
    width: Math.max(1, nearest(source.sw * scale)),
    height: Math.max(1, nearest(source.sh * scale)),
  };
}

/** "cover.final.png" → "cover.final-avatar.jpg"; a name that is only an extension → "avatar-avatar.jpg". */
export function avatarFileName(chosenName: string): string {
  const stem = (chosenName ?? "").replace(/\.[^.]+$/, "");
  return `${stem || "avatar"}-avatar.jpg`;
}
