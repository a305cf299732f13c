// Colours taken from a cover for the immersive view's backdrop, and the small cache that
// keeps covers from being measured twice.

export interface CoverAccent {
  accent: string;
  accentSoft: string;
  accentGlow: string;
}

export const DEFAULT_COVER_ACCENT: Readonly<CoverAccent> = Object.freeze({
  accent: "rgba(110, 132, 178, 0.34)",
  accentSoft: "rgba(255, 255, 255, 0.14)",
  accentGlow: "rgba(8, 9, 13, 0.68)",
});

/** The cover is drawn this many pixels across before it is measured. */
export const ACCENT_SAMPLE_SIZE = 32;
export const ACCENT_CACHE_SIZE = 48;

function channel(value: number): number {
  return Math.max(0, Math.min(255, Math.round(value)));
}

/**
 * The weighted mean colour of RGBA pixels: transparent pixels skipped, vivid pixels
 * weighing more, near-white and near-black ones less. Null when nothing is left to weigh.
 */
export function accentFromPixels(data: ArrayLike<number>): CoverAccent | null {
  let sumR = 0;
  let sumG = 0;
  let sumB = 0;
  let total = 0;
  for (let i = 0; i + 3 < data.length; i += 4) {
    if (data[i + 3] < 32) continue;
    const r = data[i];
    const g = data[i + 1];
    const b = data[i + 2];
    const mean = (r + g + b) / 3;
    const chroma = Math.max(r, g, b) - Math.min(r, g, b);
    let weight = Math.max(0.25, chroma / 255);
    if (mean > 232 || mean < 22) weight *= 0.35;
    sumR += weight * r;
    sumG += weight * g;
    sumB += weight * b;
    total += weight;
  }
  if (total === 0) return null;
  const r = channel(sumR / total);
  const g = channel(sumG / total);
  const b = channel(sumB / total);
  return {
    accent: `rgba(${r}, ${g}, ${b}, 0.42)`,
    accentSoft: `rgba(${r}, ${g}, ${b}, 0.2)`,
    accentGlow: `rgba(${channel(r * 0.32)}, ${channel(g * 0.32)}, ${channel(b * 0.32)}, 0.72)`,
  };
}

/** A cache that drops its least recently used entry past `capacity`; a hit renews the entry. */
export class LruCache<V> {
  private readonly entries = new Map<string, V>();

  constructor(private readonly capacity: number) {}

  get(key: string): V | undefined {
    if (!this.entries.has(key)) return undefined;
    const value = this.entries.get(key) as V;
    this.entries.delete(key);
    this.entries.set(key, value);
    return value;
  }

  set(key: string, value: V): void {
    this.entries.delete(key);
    this.entries.set(key, value);
    while (this.entries.size > this.capacity) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }

  has(key: string): boolean {
    return this.entries.has(key);
  }

  get size(): number {
    return this.entries.size;
  }
}

/**
 * The cover as a CSS url() value. The address is quoted and escaped so that quotes,
 * back-slashes, parentheses or line breaks in it cannot end the value early.
 */
export function cssUrl(address: string | null | undefined): string {
  if (!address) return "none";
  const escaped = address.replace(/[\\"]/g, (c) => `\\${c}`).replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `);
  return `url("${escaped}")`;
}

/** The played share of a song for the progress track, e.g. "50%". */
export function progressPercent(currentTime: number, duration: number): string {
  if (!(duration > 0)) return "0%";
  const value = Math.min(100, Math.max(0, (currentTime / duration) * 100));
  return `${Number.isFinite(value) ? value : 0}%`;
}
