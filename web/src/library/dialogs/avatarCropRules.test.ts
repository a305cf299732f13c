import { describe, expect, it } from "vitest";
import {
  avatarFileName,
  cropOutputSize,
  cropSourceRect,
  DEFAULT_CROP,
  dragCrop,
  keyboardCrop,
  nearest,
  pointerDelta,
  setCropField,
  sliderRanges,
  type CropMode,
  type CropRect,
} from "./avatarCropRules";

const rect = (cropX: number, cropY: number, cropWidth: number, cropHeight: number): CropRect => ({ cropX, cropY, cropWidth, cropHeight });

function expectInside(crop: CropRect) {
  expect(crop.cropX).toBeGreaterThanOrEqual(0);
  expect(crop.cropY).toBeGreaterThanOrEqual(0);
  expect(crop.cropWidth).toBeGreaterThanOrEqual(10);
  expect(crop.cropHeight).toBeGreaterThanOrEqual(10);
  expect(crop.cropX + crop.cropWidth).toBeLessThanOrEqual(100 + 1e-9);
  expect(crop.cropY + crop.cropHeight).toBeLessThanOrEqual(100 + 1e-9);
}

describe("dragging the crop", () => {
  it.each<[string, CropRect, CropMode, number, number, CropRect]>([
    ["move inside", rect(10, 10, 80, 80), "move", 5, -5, rect(15, 5, 80, 80)],
    ["move past the right and bottom keeps the size", rect(10, 10, 50, 40), "move", 500, 500, rect(50, 60, 50, 40)],
    ["move past the left and top keeps the size", rect(10, 10, 50, 40), "move", -500, -500, rect(0, 0, 50, 40)],
    ["e grows the width", rect(10, 10, 50, 50), "e", 20, 0, rect(10, 10, 70, 50)],
    ["e beyond the right side stops at 100 − x", rect(30, 10, 50, 50), "e", 999, 0, rect(30, 10, 70, 50)],
    ["e far left stops at the minimum", rect(30, 10, 50, 50), "e", -999, 0, rect(30, 10, 10, 50)],
    ["w far right stops at width 10 with the right edge fixed", rect(20, 10, 60, 50), "w", 999, 0, rect(70, 10, 10, 50)],
    ["w far left stops at 0 with the right edge fixed", rect(20, 10, 60, 50), "w", -999, 0, rect(0, 10, 80, 50)],
    ["s beyond the bottom stops at 100 − y", rect(10, 30, 50, 50), "s", 0, 999, rect(10, 30, 50, 70)],
    ["n far down stops at height 10 with the bottom fixed", rect(10, 20, 50, 60), "n", 0, 999, rect(10, 70, 50, 10)],
    ["ne moves the top and the right", rect(20, 20, 40, 40), "ne", 10, -10, rect(20, 10, 50, 50)],
    ["sw moves the bottom and the left", rect(20, 20, 40, 40), "sw", -10, 10, rect(10, 20, 50, 50)],
    ["nw past the corner stops at the minimum", rect(20, 20, 40, 40), "nw", 999, 999, rect(50, 50, 10, 10)],
    ["se fractional travel stays fractional", rect(0, 0, 50, 50), "se", 12.5, 0.25, rect(0, 0, 62.5, 50.25)],
  ])("%s", (_name, start, mode, dx, dy, expected) => {
    const result = dragCrop(start, mode, dx, dy);
    expect(result.cropX).toBeCloseTo(expected.cropX, 9);
    expect(result.cropY).toBeCloseTo(expected.cropY, 9);
    expect(result.cropWidth).toBeCloseTo(expected.cropWidth, 9);
    expect(result.cropHeight).toBeCloseTo(expected.cropHeight, 9);
    expectInside(result);
  });

  it("every mode keeps the crop inside the picture for wild travel", () => {
    const modes: CropMode[] = ["move", "n", "s", "e", "w", "ne", "nw", "se", "sw"];
    for (const mode of modes) {
      for (const [dx, dy] of [
        [-300, -300],
        [300, 300],
        [-300, 300],
        [300, -300],
        [Number.NaN, Infinity],
      ]) {
        expectInside(dragCrop(rect(5, 15, 60, 70), mode, dx!, dy!));
      }
    }
  });

  it("a drag is computed from the press: the same travel gives the same crop", () => {
    const start = rect(10, 10, 40, 40);
    expect(dragCrop(start, "e", 30, 0)).toEqual(dragCrop(start, "e", 30, 0));
  });

  it.each([
    ["a 200 px wide picture", { startClientX: 100, startClientY: 50, wrapWidth: 200, wrapHeight: 100 }, 150, 60, { dx: 25, dy: 10 }],
    ["a picture of no size counts as 1 px", { startClientX: 0, startClientY: 0, wrapWidth: 0, wrapHeight: 0 }, 1, 2, { dx: 100, dy: 200 }],
  ])("pointer travel in percent of %s", (_name, start, x, y, expected) => {
    expect(pointerDelta(start, x, y)).toEqual(expected);
  });
});

describe("sliders and keys", () => {
  it("slider ranges follow the crop", () => {
    expect(sliderRanges(rect(20, 30, 50, 40)).map((r) => [r.label, r.min, r.max])).toEqual([
      ["横向位置", 0, 50],
      ["纵向位置", 0, 60],
      ["裁剪宽度", 10, 80],
      ["裁剪高度", 10, 70],
    ]);
  });

  it.each<[string, CropRect, keyof CropRect, number, CropRect]>([
    ["a value in range", rect(10, 10, 80, 80), "cropX", 15, rect(15, 10, 80, 80)],
    ["x past its range", rect(10, 10, 80, 80), "cropX", 50, rect(20, 10, 80, 80)],
    ["width under the minimum", rect(10, 10, 80, 80), "cropWidth", 2, rect(10, 10, 10, 80)],
    ["height past the bottom", rect(10, 30, 50, 50), "cropHeight", 90, rect(10, 30, 50, 70)],
    ["an unreadable value", rect(10, 10, 80, 80), "cropY", Number.NaN, rect(10, 10, 80, 80)],
  ])("slider: %s", (_name, crop, field, value, expected) => {
    expect(setCropField(crop, field, value)).toEqual(expected);
  });

  it.each<[string, string, boolean, CropRect | null]>([
    ["right", "ArrowRight", false, rect(11, 10, 80, 80)],
    ["up with Shift", "ArrowUp", true, rect(10, 0, 80, 80)],
    ["left with Shift, clamped", "ArrowLeft", true, rect(0, 10, 80, 80)],
    ["down with Shift, clamped at the bottom", "ArrowDown", true, rect(10, 20, 80, 80)],
    ["another key", "Enter", false, null],
  ])("key %s", (_name, key, shift, expected) => {
    expect(keyboardCrop(DEFAULT_CROP, key, shift)).toEqual(expected);
  });
});

describe("the cropped picture", () => {
  it.each([
    ["default crop of 4000 × 3000", 4000, 3000, DEFAULT_CROP, { sx: 400, sy: 300, sw: 3200, sh: 2400 }, { width: 512, height: 384 }],
    ["whole 200 × 100 is enlarged", 200, 100, rect(0, 0, 100, 100), { sx: 0, sy: 0, sw: 200, sh: 100 }, { width: 512, height: 256 }],
    ["a portrait crop", 1000, 1000, rect(25, 0, 25, 100), { sx: 250, sy: 0, sw: 250, sh: 1000 }, { width: 128, height: 512 }],
    ["halves round upwards", 3, 3, rect(50, 50, 50, 50), { sx: 2, sy: 2, sw: 2, sh: 2 }, { width: 512, height: 512 }],
    ["a sliver keeps one pixel", 1, 1000, rect(0, 0, 10, 100), { sx: 0, sy: 0, sw: 1, sh: 1000 }, { width: 1, height: 512 }],
    [
      "fractional drag crop",
      4000,
      3000,
      rect(12.34, 5.55, 40.01, 33.33),
      { sx: 494, sy: 167, sw: 1600, sh: 1000 },
      { width: 512, height: 320 },
    ],
  ])("%s", (_name, w, h, crop, source, output) => {
    const src = cropSourceRect(w, h, crop);
    expect(src).toEqual(source);
    expect(cropOutputSize(src)).toEqual(output);
  });

  it.each([
    [2.5, 3],
    [2.4999, 2],
    [0.5, 1],
    [7, 7],
  ])("nearest(%s) = %s", (value, expected) => {
    expect(nearest(value)).toBe(expected);
  });

  it.each([
    ["cover.final.png", "cover.final-avatar.jpg"],
    [".png", "avatar-avatar.jpg"],
    ["portrait.JPEG", "portrait-avatar.jpg"],
    ["no-extension", "no-extension-avatar.jpg"],
    ["trailing.", "trailing.-avatar.jpg"],
    ["", "avatar-avatar.jpg"],
    ["歌手 照片.webp", "歌手 照片-avatar.jpg"],
  ])("%j is uploaded as %j", (name, expected) => {
    expect(avatarFileName(name)).toBe(expected);
  });
});
