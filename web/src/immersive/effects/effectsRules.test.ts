import { describe, expect, it } from "vitest";
import {
  CITY_PARTICLES,
  SPECTRUM_BARS,
  backingStoreSize,
  buildingHeight,
  cityDistanceStep,
  createBubbles,
  createFish,
  frameStep,
  spectrumBarGeometry,
  spectrumTargetsFromBins,
  stepBubble,
  stepFish,
  stepSpectrumLevel,
  streakX,
  syntheticSpectrumValue,
  windowLit,
} from "./effectsRules";

describe("spectrum levels", () => {
  it("bar i takes the mean of bins 2i and 2i + 1", () => {
    const bins = new Uint8Array(128);
    bins[0] = 255;
    bins[1] = 255;
    bins[2] = 0;
    bins[3] = 255;
    bins[126] = 0;
    bins[127] = 0;
    const targets = spectrumTargetsFromBins(bins);
    expect(targets).toHaveLength(SPECTRUM_BARS);
    expect(targets[0]).toBe(0);
    expect(targets[1]).toBeCloseTo(-80 + Math.pow(0.5, 0.7) * 80, 4);
    expect(targets[63]).toBe(-80);
  });

  it("paused with an analyser the bins decay and the bars settle at 2 device pixels", () => {
    const targets = spectrumTargetsFromBins(new Uint8Array(128));
    let level = 0;
    for (let frame = 0; frame < 60; frame += 1) level = stepSpectrumLevel(level, targets[10]);
    expect(level).toBeCloseTo(-80, 5);
    expect(spectrumBarGeometry(10, level, 1600, 200, 2).height).toBe(4);
  });

  it.each([
    ["a target below the floor counts as the floor", -80, -200, -80],
    ["rises 40 % of the way", -80, 0, -48],
  ])("%s", (_name, level, target, next) => {
    expect(stepSpectrumLevel(level, target)).toBeCloseTo(next, 6);
  });

  it("synthetic bars while playing rise from about 0.28 on the left to about 0.46 on the right", () => {
    // Averaged over time the waves cancel out, leaving the base.
    const mean = (i: number) => {
      let sum = 0;
      for (let now = 0; now < 200_000; now += 7) sum += syntheticSpectrumValue(i, now, true);
      return sum / (200_000 / 7);
    };
    expect(mean(0)).toBeCloseTo(0.28, 1);
    expect(mean(63)).toBeCloseTo(0.457, 1);
  });

  it("synthetic bars paused hover near 0.08 and stay in 0.03..0.95", () => {
    for (let now = 0; now < 5000; now += 37) {
      for (let i = 0; i < 64; i += 9) {
        const paused = syntheticSpectrumValue(i, now, false);
        expect(paused).toBeGreaterThanOrEqual(0.03);
        expect(paused).toBeLessThanOrEqual(0.16);
        const playing = syntheticSpectrumValue(i, now, true);
        expect(playing).toBeGreaterThanOrEqual(0.03);
        expect(playing).toBeLessThanOrEqual(0.95);
      }
    }
  });

  it("at device pixel ratio 2 the bars have 2 px gaps, 6 px corners and 4 px minimum height", () => {
    const bar = spectrumBarGeometry(3, -80, 1280, 200, 2);
    expect(bar).toMatchObject({ x: 3 * 20 + 2, width: 16, radius: 6, height: 4, y: 200 - 16 - 4 });
  });

  it("a full bar reaches 55 % of the space above the floor", () => {
    const bar = spectrumBarGeometry(0, 0, 640, 100, 1);
    expect(bar.height).toBeCloseTo((100 - 8 - 4) * 0.55, 6);
    expect(bar.n).toBe(1);
  });
});

describe("canvas sizing and steps", () => {
  it.each([
    [680, 100, 1, { width: 680, height: 100 }],
    [680, 100, 1.5, { width: 1020, height: 150 }],
    [333.3, 100, 1.25, { width: 416, height: 125 }],
    [0, 0, 2, { width: 2, height: 2 }],
  ])("%s × %s at %s", (w, h, ratio, size) => {
    expect(backingStoreSize(w, h, ratio)).toMatchObject(size);
  });

  it.each([
    [null, 1000, 0],
    [1000, 1016, 0.016],
    [1000, 3000, 0.05],
  ])("step from %s to %s is %s s", (previous, now, step) => {
    expect(frameStep(previous, now)).toBeCloseTo(step, 6);
  });
});

describe("aquarium", () => {
  it("starts its fish and bubbles from the first frame's size", () => {
    const fish = createFish(600, 100);
    expect(fish.map((f) => [Math.round(f.x * 1e6) / 1e6, Math.round(f.y * 1e6) / 1e6, f.direction, f.speed])).toEqual([
      [60, 42, 1, 18],
      [480, 56, -1, 14],
      [228, 35, 1, 24],
      [384, 68, -1, 20],
    ]);
    const bubbles = createBubbles(600, 100);
    expect(bubbles).toHaveLength(12);
    expect({ ...bubbles[0], x: Math.round(bubbles[0].x * 1e6) / 1e6, y: Math.round(bubbles[0].y * 1e6) / 1e6 }).toEqual({
      x: 84,
      y: 18,
      radius: 2,
      speed: 10,
      drift: 6,
      phase: 0,
    });
    expect(bubbles[11].radius).toBe(5);
    expect(bubbles[11].speed).toBe(13);
    expect(bubbles[11].x).toBeCloseTo(600 * (0.14 + ((0.071 * 11) % 0.72)), 6);
  });

  it.each([
    ["playing", true, 18 * 0.05],
    ["paused at 28 % speed", false, 18 * 0.28 * 0.05],
  ])("a fish moves %s", (_name, playing, dx) => {
    const [fish] = createFish(600, 100);
    stepFish(fish, 600, 100, 0, 0.05, playing);
    expect(fish.x - 60).toBeCloseTo(dx, 6);
  });

  it("a fish leaving the right edge comes back from the left at a height within 28-78 %", () => {
    const [fish] = createFish(600, 100);
    fish.x = 600 + 3 * 17;
    stepFish(fish, 600, 100, 0, 0.05, true, () => 1);
    expect(fish.x).toBe(-51);
    expect(fish.y).toBeCloseTo(78, 6);
    const left = createFish(600, 100)[1];
    left.x = -3 * 15;
    stepFish(left, 600, 100, 0, 0.05, true, () => 0);
    expect(left.x).toBe(645);
    expect(left.y).toBeCloseTo(28, 6);
  });

  it("paused, bubbles stay at their height; playing, they rise and restart near the floor", () => {
    const bubbles = createBubbles(600, 100);
    stepBubble(bubbles[0], 600, 100, 0.05, false);
    expect(bubbles[0].y).toBe(18);
    stepBubble(bubbles[0], 600, 100, 0.05, true);
    expect(bubbles[0].y).toBeCloseTo(17.5, 6);
    bubbles[0].y = 10.2;
    stepBubble(bubbles[0], 600, 100, 0.05, true, () => 0.5);
    expect(bubbles[0]).toMatchObject({ y: 88, x: 300 });
  });
});

describe("city neon", () => {
  it.each([
    [0, 28],
    [1, 59],
    [2, 32],
    [17, 28 + (527 % 58)],
  ])("building %s is %s px high", (b, height) => {
    expect(buildingHeight(b)).toBe(height);
  });

  it("has 80 fixed particles", () => {
    expect(CITY_PARTICLES).toHaveLength(80);
    expect(CITY_PARTICLES[1]).toEqual({ x: 97 / 997, y: 53 / 991, size: 0.5 + 17 / 70, phase: 0.37 });
  });

  it("the lit windows shift every 700 ms", () => {
    expect(windowLit(0, 7, 0)).toBe(true);
    expect(windowLit(0, 9, 0)).toBe(false);
    expect(windowLit(0, 9, 699)).toBe(false);
    expect(windowLit(0, 9, 700)).toBe(true);
  });

  it.each([
    ["playing", true, 264],
    ["paused", false, 72],
  ])("streaks move %s at %s × size px/s", (_name, playing, speed) => {
    const p = CITY_PARTICLES[1];
    let distance = 0;
    for (let i = 0; i < 20; i += 1) distance = cityDistanceStep(distance, 0.05, playing);
    expect(streakX(p, 2000, distance) - streakX(p, 2000, 0)).toBeCloseTo(speed * p.size, 4);
  });

  it("streaks wrap around past the right edge", () => {
    const p = { x: 0.99, y: 0, size: 1, phase: 0 };
    expect(streakX(p, 100, 10)).toBeCloseTo(((99 + 120) % 160) - 30, 6);
  });
});
