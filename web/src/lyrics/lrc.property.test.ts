// Properties of the LRC parser over arbitrary text: it never throws, every stamp it keeps is a
// finite time in order, and a parsed line written back as LRC parses to the same line.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { findCurrentLyricIndex, parseLrc } from "./lrc";

// Text that looks like lyrics often enough to reach the stamp paths: stamps (good and broken),
// brackets, separators and ordinary characters in any order.
const lrcPiece = fc.oneof(
  fc
    .tuple(fc.integer({ min: 0, max: 120 }), fc.integer({ min: 0, max: 99 }), fc.integer({ min: 0, max: 9999 }))
    .map(([m, s, f]) => `[${m}:${String(s).padStart(2, "0")}.${f}]`),
  fc.constantFrom("[", "]", "[]", ":", ".", "\n", "\r\n", "\r", " ", "\t", "[ar:x]", "[offset:+100]", "[00:00]", "[99:59.999]"),
  fc.string({ maxLength: 8 }),
  fc.string({ unit: "grapheme", maxLength: 4 }),
);
const lrcText = fc.array(lrcPiece, { maxLength: 40 }).map((pieces) => pieces.join(""));
const anyText = fc.oneof(lrcText, fc.string({ maxLength: 200 }), fc.string({ unit: "binary", maxLength: 200 }));

function formatStamp(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const millis = Math.round((seconds - minutes * 60) * 1000);
  const whole = Math.floor(millis / 1000);
  return `[${String(minutes).padStart(2, "0")}:${String(whole).padStart(2, "0")}.${String(millis % 1000).padStart(3, "0")}]`;
}

describe("parseLrc on any text", () => {
  it("never throws, and keeps non-empty trimmed lines", () => {
    fc.assert(
      fc.property(anyText, (text) => {
        for (const line of parseLrc(text)) {
          expect(line.text).not.toBe("");
          expect(line.text).toBe(line.text.trim());
        }
      }),
      { numRuns: 2000 },
    );
  }, 60_000);

  it("keeps only finite, non-negative times in ascending order", () => {
    fc.assert(
      fc.property(anyText, (text) => {
        const lines = parseLrc(text);
        for (let i = 0; i < lines.length; i += 1) {
          expect(Number.isFinite(lines[i].time)).toBe(true);
          expect(lines[i].time).toBeGreaterThanOrEqual(0);
          if (i > 0) expect(lines[i].time).toBeGreaterThanOrEqual(lines[i - 1].time);
        }
      }),
      { numRuns: 2000 },
    );
  }, 60_000);

  it("parses a timed line written back as LRC to the same line", () => {
    fc.assert(
      fc.property(lrcText, (text) => {
        const lines = parseLrc(text);
        // Untimed lyrics number their lines instead of stamping them; only stamped ones round-trip.
        if (!/\[\d{1,2}:\d{2}(?:[.:]\d{1,3})?\]/.test(text)) return;
        for (const line of lines) {
          if (line.time >= 100 * 60) continue; // two minute digits at most
          expect(parseLrc(`${formatStamp(line.time)}${line.text}`)).toEqual([line]);
        }
      }),
      { numRuns: 2000 },
    );
  }, 60_000);

  it("finds a current line inside the list for any position", () => {
    fc.assert(
      fc.property(lrcText, fc.oneof(fc.double(), fc.constant(Number.NaN)), (text, position) => {
        const lines = parseLrc(text);
        const index = findCurrentLyricIndex(lines, position);
        if (lines.length === 0) expect(index).toBe(-1);
        else expect(index >= 0 && index < lines.length).toBe(true);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);
});
