import { describe, expect, it } from "vitest";
import { DEFAULT_COVER_ACCENT, LruCache, accentFromPixels, cssUrl, progressPercent } from "./coverAccentRules";

function pixels(count: number, rgba: [number, number, number, number]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(count * 4);
  for (let i = 0; i < count; i += 1) data.set(rgba, i * 4);
  return data;
}

describe("accentFromPixels", () => {
  it.each([
    [
      "a plain red cover",
      [200, 40, 40, 255],
      { accent: "rgba(200, 40, 40, 0.42)", accentSoft: "rgba(200, 40, 40, 0.2)", accentGlow: "rgba(64, 13, 13, 0.72)" },
    ],
    [
      "an all-white cover still gives one",
      [255, 255, 255, 255],
      { accent: "rgba(255, 255, 255, 0.42)", accentSoft: "rgba(255, 255, 255, 0.2)", accentGlow: "rgba(82, 82, 82, 0.72)" },
    ],
    [
      "an all-black cover still gives one",
      [0, 0, 0, 255],
      { accent: "rgba(0, 0, 0, 0.42)", accentSoft: "rgba(0, 0, 0, 0.2)", accentGlow: "rgba(0, 0, 0, 0.72)" },
    ],
  ] as const)("%s", (_name, rgba, accent) => {
    expect(accentFromPixels(pixels(1024, [...rgba]))).toEqual(accent);
  });

  it("a fully transparent cover gives nothing (the default stays)", () => {
    expect(accentFromPixels(pixels(1024, [200, 40, 40, 31]))).toBeNull();
  });

  it("vivid pixels outweigh grey ones", () => {
    const data = new Uint8ClampedArray(8);
    data.set([255, 0, 0, 255], 0); // weight 1
    data.set([128, 128, 128, 255], 4); // weight 0.25
    // (255 × 1 + 128 × 0.25) / 1.25 = 229.6; (0 + 32) / 1.25 = 25.6
    expect(accentFromPixels(data)?.accent).toBe("rgba(230, 26, 26, 0.42)");
  });

  it("near-white and near-black pixels weigh 0.35 of their weight", () => {
    const data = new Uint8ClampedArray(8);
    data.set([100, 100, 100, 255], 0); // weight 0.25
    data.set([250, 250, 250, 255], 4); // weight 0.25 × 0.35
    const mean = Math.round((100 * 0.25 + 250 * 0.0875) / (0.25 + 0.0875));
    expect(accentFromPixels(data)?.accent).toBe(`rgba(${mean}, ${mean}, ${mean}, 0.42)`);
  });

  it("the default accent", () => {
    expect(DEFAULT_COVER_ACCENT.accent).toBe("rgba(110, 132, 178, 0.34)");
  });
});

describe("LruCache", () => {
  const fill = (cache: LruCache<number>, from: number, count: number) => {
    for (let i = from; i < from + count; i += 1) cache.set(`cover-${i}`, i);
  };

  it.each([
    ["kept after 47 other covers", 47, true],
    ["dropped after 48 other covers", 48, false],
  ])("a cover is %s", (_name, others, kept) => {
    const cache = new LruCache<number>(48);
    cache.set("first", 0);
    fill(cache, 1, others);
    expect(cache.has("first")).toBe(kept);
    expect(cache.size).toBeLessThanOrEqual(48);
  });

  it("a hit makes the entry the newest", () => {
    const cache = new LruCache<number>(48);
    cache.set("first", 0);
    fill(cache, 1, 47);
    expect(cache.get("first")).toBe(0);
    fill(cache, 100, 1);
    expect(cache.has("first")).toBe(true);
    expect(cache.has("cover-1")).toBe(false);
  });
});

describe("cssUrl", () => {
  it.each([
    ["", "none"],
    [null, "none"],
    ["https://x/a.jpg", 'url("https://x/a.jpg")'],
    ['https://x/a").evil{x:url("y', 'url("https://x/a\\").evil{x:url(\\"y")'],
    ["https://x/a(1).jpg", 'url("https://x/a(1).jpg")'],
    ["https://x/a\\b", 'url("https://x/a\\\\b")'],
    ["https://x/a\nb", 'url("https://x/a\\a b")'],
  ])("%j → %s", (address, css) => {
    expect(cssUrl(address)).toBe(css);
  });
});

describe("progressPercent", () => {
  it.each([
    [90, 180, "50%"],
    [0, 0, "0%"],
    [200, 180, "100%"],
    [-5, 180, "0%"],
    [5, Number.NaN, "0%"],
  ])("%s of %s → %s", (time, duration, percent) => {
    expect(progressPercent(time, duration)).toBe(percent);
  });
});
