// The numbers behind the immersive view's three effects, apart from any canvas so they
// can be checked on their own.

export const SPECTRUM_BARS = 64;
export const SPECTRUM_FFT_SIZE = 256;
export const SPECTRUM_SMOOTHING = 0.68;
export const SPECTRUM_FLOOR_LEVEL = -80;
/** The longest time step an animation takes, so a paused page does not make things jump. */
export const MAX_FRAME_STEP_S = 0.05;

/** Target levels (−80..0) of the 64 bars from the analyser's byte bins. */
export function spectrumTargetsFromBins(bins: ArrayLike<number>, out: Float32Array = new Float32Array(SPECTRUM_BARS)): Float32Array {
  for (let i = 0; i < SPECTRUM_BARS; i += 1) {
    const from = Math.floor(2 * i);
    const to = Math.max(from + 1, Math.floor(2 * (i + 1)));
    let sum = 0;
    let count = 0;
    for (let k = from; k < to; k += 1) {
      sum += k < bins.length ? bins[k] : 0;
      count += 1;
    }
    const value = Math.min(1, sum / count / 255);
    out[i] = SPECTRUM_FLOOR_LEVEL + Math.pow(value, 0.7) * 80;
  }
  return out;
}

/** The synthetic value (0.03..0.95) of bar i when no analyser is there. */
export function syntheticSpectrumValue(i: number, now: number, playing: boolean): number {
  const base = playing ? 0.28 + (0.18 * i) / SPECTRUM_BARS : 0.08;
  const wave = Math.sin(now / 185 + 0.34 * i) * (playing ? 0.24 : 0.05) + Math.sin(now / 72 + 0.88 * i) * (playing ? 0.13 : 0.03);
  return Math.min(0.95, Math.max(0.03, base + wave));
}

export function syntheticSpectrumTargets(now: number, playing: boolean, out: Float32Array = new Float32Array(SPECTRUM_BARS)): Float32Array {
  for (let i = 0; i < SPECTRUM_BARS; i += 1) out[i] = SPECTRUM_FLOOR_LEVEL + syntheticSpectrumValue(i, now, playing) * 80;
  return out;
}

/** One smoothing step of a bar's level toward its target. */
export function stepSpectrumLevel(level: number, target: number): number {
  return level + (Math.max(target, SPECTRUM_FLOOR_LEVEL) - level) * 0.4;
}

export interface SpectrumBar {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  /** The bar's share of its full height, 0..1. */
  n: number;
}

/** Bar i's rectangle in backing-store pixels on a W × H canvas at device ratio d. */
export function spectrumBarGeometry(i: number, level: number, W: number, H: number, d: number): SpectrumBar {
  const barWidth = W / SPECTRUM_BARS;
  const floor = H - 8 * d;
  const maxHeight = (floor - 4 * d) * 0.55;
  const n = Math.min(1, Math.max(0, (level + 80) / 80));
  const height = Math.max(2 * d, n * maxHeight);
  const left = i * barWidth;
  return { x: left + d, y: floor - height, width: Math.max(d, barWidth - 2 * d), height, radius: 3 * d, n };
}

/** Backing-store size of a canvas laid out at width × height (each at least 1) for a ratio. */
export function backingStoreSize(
  width: number,
  height: number,
  ratio: number,
): { width: number; height: number; cssWidth: number; cssHeight: number } {
  const cssWidth = Math.max(1, width);
  const cssHeight = Math.max(1, height);
  const r = ratio > 0 ? ratio : 1;
  return { width: Math.floor(cssWidth * r), height: Math.floor(cssHeight * r), cssWidth, cssHeight };
}

/** The time step of a frame in seconds, at most 0.05 s; 0 for the first frame. */
export function frameStep(previous: number | null, now: number): number {
  if (previous === null) return 0;
  return Math.min(MAX_FRAME_STEP_S, Math.max(0, (now - previous) / 1000));
}

export interface Fish {
  x: number;
  y: number;
  direction: 1 | -1;
  speed: number;
  size: number;
  color: string;
  glow: string;
  phase: number;
  wave: number;
}

export interface Bubble {
  x: number;
  y: number;
  radius: number;
  speed: number;
  drift: number;
  phase: number;
}

export function createFish(w: number, h: number): Fish[] {
  return [
    {
      x: 0.1 * w,
      y: 0.42 * h,
      direction: 1,
      speed: 18,
      size: 17,
      color: "#ffcf6e",
      glow: "rgba(255, 207, 110, 0.24)",
      phase: 0.1,
      wave: 0.45,
    },
    {
      x: 0.8 * w,
      y: 0.56 * h,
      direction: -1,
      speed: 14,
      size: 15,
      color: "#ff7b86",
      glow: "rgba(255, 123, 134, 0.22)",
      phase: 1.8,
      wave: 0.35,
    },
    {
      x: 0.38 * w,
      y: 0.35 * h,
      direction: 1,
      speed: 24,
      size: 12,
      color: "#6ee7ff",
      glow: "rgba(110, 231, 255, 0.18)",
      phase: 3.4,
      wave: 0.55,
    },
    {
      x: 0.64 * w,
      y: 0.68 * h,
      direction: -1,
      speed: 20,
      size: 11,
      color: "#81f0a7",
      glow: "rgba(129, 240, 167, 0.18)",
      phase: 4.7,
      wave: 0.5,
    },
  ];
}

export function createBubbles(w: number, h: number): Bubble[] {
  return Array.from({ length: 12 }, (_, i) => ({
    x: w * (0.14 + ((0.071 * i) % 0.72)),
    y: h * (0.18 + ((0.13 * i) % 0.78)),
    radius: 2 + (i % 4),
    speed: 10 + 3 * (i % 5),
    drift: 6 + 3 * (i % 3),
    phase: 0.85 * i,
  }));
}

/** Moves a fish by one frame; one that leaves an edge comes back at the other at a new height. */
export function stepFish(
  fish: Fish,
  w: number,
  h: number,
  t: number,
  dt: number,
  playing: boolean,
  random: () => number = Math.random,
): void {
  const factor = playing ? 1 : 0.28;
  fish.x += fish.direction * fish.speed * factor * dt;
  fish.y += Math.sin(0.0015 * t + fish.phase) * fish.wave * factor;
  if (fish.direction === 1 && fish.x > w + 3 * fish.size) {
    fish.x = -3 * fish.size;
    fish.y = h * (0.28 + random() * 0.5);
  } else if (fish.direction === -1 && fish.x < -3 * fish.size) {
    fish.x = w + 3 * fish.size;
    fish.y = h * (0.28 + random() * 0.5);
  }
}

/** Raises a bubble while playing; one above y = 10 restarts near the floor. */
export function stepBubble(bubble: Bubble, w: number, h: number, dt: number, playing: boolean, random: () => number = Math.random): void {
  if (!playing) return;
  bubble.y -= bubble.speed * dt;
  if (bubble.y < 10) {
    bubble.y = h - 12;
    bubble.x = w * (0.1 + random() * 0.8);
  }
}

export interface CityParticle {
  x: number;
  y: number;
  size: number;
  phase: number;
}

export const CITY_PARTICLES: readonly CityParticle[] = Array.from({ length: 80 }, (_, i) => ({
  x: ((97 * i) % 997) / 997,
  y: ((53 * i) % 991) / 991,
  size: 0.5 + ((17 * i) % 100) / 70,
  phase: 0.37 * i,
}));
export const CITY_STREAKS = 24;
export const CITY_BUILDINGS = 18;

export function buildingHeight(b: number): number {
  return 28 + ((31 * b) % 58);
}

/** Whether the window at height y of building b is lit at time t (ms). */
export function windowLit(b: number, y: number, t: number): boolean {
  return (b + y + Math.floor(t / 700)) % 3 !== 0;
}

/** How far the streaks have travelled after one more frame. */
export function cityDistanceStep(distance: number, dt: number, playing: boolean): number {
  return distance + dt * (playing ? 22 : 6);
}

/** Where streak particle p starts on a w-wide area after the streaks travelled `distance`. */
export function streakX(p: CityParticle, w: number, distance: number): number {
  const span = w + 60;
  const raw = (p.x * w + distance * p.size * 12) % span;
  return raw - 30;
}
