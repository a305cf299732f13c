// LRC lyrics: timed lines from stamps such as [01:02.50], the current line for a
// playback position, and the window of lines around it. Pure functions.

export interface LyricLine {
  /** Seconds from the start of the song. */
  time: number;
  /** Trimmed, never empty. */
  text: string;
}

export interface LyricWindowLine extends LyricLine {
  /** Index of the line in the full parsed list. */
  sourceIndex: number;
}

const STAMP = /\[(\d{1,2}):(\d{2})(?:[.:](\d{1,3}))?\]/g;
const BRACKETED = /\[[^\]]+\]/g;

export function lrcTimeToSeconds(minutes: string | number, seconds: string | number, fraction = "0"): number {
  const millis = Number(`${fraction}000`.slice(0, 3));
  return Number(minutes) * 60 + Number(seconds) + millis / 1000;
}

export function stripLrcTags(line: string): string {
  return line.replace(BRACKETED, "").trim();
}

export function parseLrc(text: string | null | undefined): LyricLine[] {
  if (!text) return [];
  const timed: LyricLine[] = [];
  const untimed: LyricLine[] = [];
  const lines = text.split(/\r?\n/);
  for (let lineNumber = 0; lineNumber < lines.length; lineNumber += 1) {
    const line = lines[lineNumber];
    const content = stripLrcTags(line);
    if (content === "") continue;
    let stamped = false;
    for (const match of line.matchAll(STAMP)) {
      stamped = true;
      timed.push({ time: lrcTimeToSeconds(match[1], match[2], match[3] ?? "0"), text: content });
    }
    if (!stamped) untimed.push({ time: lineNumber, text: content });
  }
  if (timed.length === 0) return untimed;
  // Array.prototype.sort is stable: equal times keep line order, then stamp order.
  return timed.sort((a, b) => a.time - b.time);
}

/** The last line that has started; the first line while the position is before it. */
export function findCurrentLyricIndex(lines: readonly LyricLine[], seconds: number): number {
  if (lines.length === 0) return -1;
  let index = 0;
  for (let i = 0; i < lines.length; i += 1) {
    // Written as "not started" so that a position that is no number (NaN) stays on the first line.
    if (!(lines[i].time <= seconds)) break;
    index = i;
  }
  return index;
}

export function lyricContextWindow(lines: readonly LyricLine[], index: number, radius = 5): LyricWindowLine[] {
  if (lines.length === 0) return [];
  const centre = index < 0 ? 0 : index;
  const from = Math.max(0, centre - radius);
  const to = Math.min(lines.length, centre + radius + 1);
  const window: LyricWindowLine[] = [];
  for (let i = from; i < to; i += 1) window.push({ ...lines[i], sourceIndex: i });
  return window;
}

export function currentLyricText(text: string | null | undefined, seconds: number): string {
  const lines = parseLrc(text);
  const index = findCurrentLyricIndex(lines, seconds);
  return index < 0 ? "" : lines[index].text;
}
