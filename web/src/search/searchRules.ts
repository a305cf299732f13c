// Rules of the search results page: its tabs, keyword highlighting, lyric hit lines, and
// the ticket that keeps a late lyric play from starting after the page has moved on.
import type { LyricContextLine, LyricSearchHit } from "../api";
import { latestRequest } from "../shared/latestRequest";

export type SearchResultsTab = "songs" | "singers" | "albums" | "lyrics" | "playlists";

export const SEARCH_TABS: ReadonlyArray<{ key: SearchResultsTab; label: string; empty: string }> = [
  { key: "songs", label: "歌曲", empty: "没有匹配的歌曲。" },
  { key: "singers", label: "歌手", empty: "没有匹配的歌手。" },
  { key: "albums", label: "专辑", empty: "没有匹配的专辑。" },
  { key: "lyrics", label: "歌词", empty: "没有匹配的歌词。" },
  { key: "playlists", label: "歌单", empty: "没有匹配的歌单。" },
];

export const SEARCH_PAGE_SIZE = 100;

export interface HighlightRun {
  key: string;
  text: string;
  mark: boolean;
}

/**
 * The text lower-cased one code point at a time, with the position in the original text
 * where each lower-case code unit came from: a letter whose lower case is longer or shorter
 * ("İ") must not shift the matches that follow it.
 */
function lowerWithOrigins(text: string): { lower: string; origin: number[] } {
  let lower = "";
  const origin: number[] = [];
  let at = 0;
  for (const char of text) {
    const lowered = char.toLowerCase();
    for (let i = 0; i < lowered.length; i++) origin.push(at);
    lower += lowered;
    at += char.length;
  }
  origin.push(text.length);
  return { lower, origin };
}

/**
 * The text in runs, the matches of the keyword (ignoring case, left to right, never
 * overlapping) marked in the text's own letters. The keyword is plain text, never a pattern.
 */
export function highlightKeyword(text: string, keyword: string): HighlightRun[] {
  const source = text ?? "";
  const term = (keyword ?? "").trim();
  if (!source || !term) return source ? [{ key: "text-0", text: source, mark: false }] : [];
  const { lower, origin } = lowerWithOrigins(source);
  const needle = lowerWithOrigins(term).lower;
  const runs: HighlightRun[] = [];
  let shownUpTo = 0;
  let from = 0;
  for (let p = lower.indexOf(needle, from); p >= 0; p = lower.indexOf(needle, from)) {
    const start = origin[p]!;
    const end = origin[p + needle.length]!;
    from = p + needle.length;
    // A match that starts inside a letter already shown (a lower-case form of several
    // code units) cannot be marked on its own letters; skip it.
    if (start < shownUpTo || end <= start) continue;
    if (start > shownUpTo) runs.push({ key: `text-${shownUpTo}`, text: source.slice(shownUpTo, start), mark: false });
    runs.push({ key: `mark-${start}`, text: source.slice(start, end), mark: true });
    shownUpTo = end;
  }
  if (shownUpTo < source.length) runs.push({ key: `text-${shownUpTo}`, text: source.slice(shownUpTo), mark: false });
  return runs;
}

/** Removes every "<...>" run; a "<" without a later ">" stays. */
export function stripLyricTags(text: string | null | undefined): string {
  return (text ?? "").replace(/<[^>]*>/g, "");
}

export interface ShownLyricLine {
  key: string;
  number: number;
  text: string;
  matched: boolean;
}

/**
 * The context lines a hit shows: blank ones dropped; a line without a line number (or 0)
 * numbered by its place among the kept lines, from 1.
 */
export function lyricHitLines(hit: Pick<LyricSearchHit, "songId" | "contexts">): ShownLyricLine[] {
  const kept = (hit.contexts ?? []).filter((line: LyricContextLine) => typeof line?.text === "string" && line.text.trim() !== "");
  return kept.map((line, index) => {
    const number =
      typeof line.lineNumber === "number" && Number.isFinite(line.lineNumber) && line.lineNumber !== 0 ? line.lineNumber : index + 1;
    return { key: `${hit.songId}-${number}-${index}`, number, text: line.text, matched: line.matched === true };
  });
}

/**
 * One lyric play at a time. `start` hands out a ticket, or null while one is running;
 * `reset` (a new tab, keyword or space) forgets the running one, whose ticket then goes
 * stale: its outcome is dropped.
 */
export class LyricPlayTickets {
  private readonly plays = latestRequest();
  private running: number | null = null;

  start(): number | null {
    if (this.running !== null) return null;
    this.plays.begin();
    this.running = this.plays.generation;
    return this.running;
  }

  isCurrent(ticket: number): boolean {
    return this.running === ticket;
  }

  finish(ticket: number): void {
    if (this.running === ticket) this.running = null;
  }

  reset(): void {
    this.running = null;
    this.plays.drop();
  }
}
