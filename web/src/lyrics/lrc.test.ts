import { describe, expect, it } from "vitest";
import {
  currentLyricText,
  findCurrentLyricIndex,
  lrcTimeToSeconds,
  lyricContextWindow,
  parseLrc,
  stripLrcTags,
  type LyricLine,
} from "./lrc";

describe("time stamps", () => {
  it.each<[string, number | null]>([
    ["[1:02]x", 62],
    ["[01:02.5]x", 62.5],
    ["[01:02.50]x", 62.5],
    ["[01:02.05]x", 62.05],
    ["[01:02.500]x", 62.5],
    ["[01:02:34]x", 62.34],
    ["[1:02.3]x", 62.3],
    ["[00:75.00]x", 75],
    ["[99:59.999]x", 5999.999],
    ["[123:02.00]x", null],
    ["[01:2.00]x", null],
    ["[01:02.1234]x", null],
    ["[01:02.]x", null],
    ["[ar:name]x", null],
    ["[offset:500]x", null],
  ])("%s", (line, seconds) => {
    const lines = parseLrc(`${line}\n[00:00.00]anchor`);
    const timed = lines.filter((entry) => entry.text === "x");
    if (seconds === null) expect(timed).toEqual([]);
    else expect(timed).toEqual([{ time: seconds, text: "x" }]);
  });

  it.each<[string, string, string | undefined, number]>([
    ["1", "02", "5", 62.5],
    ["0", "00", "05", 0.05],
    ["2", "10", undefined, 130],
    ["0", "01", "1239", 1.123],
  ])("lrcTimeToSeconds(%s, %s, %s)", (minutes, seconds, fraction, expected) => {
    expect(lrcTimeToSeconds(minutes, seconds, fraction)).toBeCloseTo(expected, 9);
  });
});

describe("stripLrcTags", () => {
  it.each([
    ["  [00:01.00]  hello  [tag] world ", "hello   world"],
    ["[ti:title]", ""],
    ["a[b]c[d]e", "ace"],
    ["[]keep", "[]keep"],
    ["[open only", "[open only"],
  ])("%j gives %j", (line, expected) => {
    expect(stripLrcTags(line)).toBe(expected);
  });
});

describe("parseLrc", () => {
  it.each<[string, string | null | undefined, LyricLine[]]>([
    ["absent text", undefined, []],
    ["empty text", "", []],
    [
      "lines out of order",
      "[00:03.00]b\n[00:01.00]a",
      [
        { time: 1, text: "a" },
        { time: 3, text: "b" },
      ],
    ],
    ["tag lines disappear", "[ti:title]\n[ar:name]\n[offset:500]\n[00:05.20]line", [{ time: 5.2, text: "line" }]],
    [
      "one line, two stamps",
      "[00:12.00][00:45.00]chorus\n[00:20.00]verse",
      [
        { time: 12, text: "chorus" },
        { time: 20, text: "verse" },
        { time: 45, text: "chorus" },
      ],
    ],
    ["stamps anywhere in the line", "hey [00:02.00] you", [{ time: 2, text: "hey  you" }]],
    [
      "equal times keep line then stamp order",
      "[00:01.00]first\n[00:01.00]second\n[00:01.00][00:01.00]third",
      [
        { time: 1, text: "first" },
        { time: 1, text: "second" },
        { time: 1, text: "third" },
        { time: 1, text: "third" },
      ],
    ],
    ["untimed lines drop once one line is timed", "intro\n[00:04.00]sung\noutro", [{ time: 4, text: "sung" }]],
    [
      "no stamp at all: line numbers as times",
      "one\n\nthree",
      [
        { time: 0, text: "one" },
        { time: 2, text: "three" },
      ],
    ],
    [
      "carriage return before a line feed",
      "[00:01.00]a\r\n[00:02.00]b\r\n",
      [
        { time: 1, text: "a" },
        { time: 2, text: "b" },
      ],
    ],
    [
      "a lone carriage return does not end a line",
      "[00:01.00]a\r[00:02.00]b",
      [
        { time: 1, text: "a\rb" },
        { time: 2, text: "a\rb" },
      ],
    ],
    [
      "stamp-only lines add nothing",
      "[00:01.00]a\n[00:10.00]\n[00:20.00]b",
      [
        { time: 1, text: "a" },
        { time: 20, text: "b" },
      ],
    ],
  ])("%s", (_name, text, expected) => {
    expect(parseLrc(text)).toEqual(expected);
  });
});

describe("current line", () => {
  const lines = parseLrc("[00:01.00]a\n[00:03.00]b");

  it.each([
    [0.5, 0],
    [2.9, 0],
    [3.0, 1],
    [100, 1],
    [-4, 0],
    [Number.NaN, 0],
  ])("at %d s the index is %i", (seconds, index) => {
    expect(findCurrentLyricIndex(lines, seconds)).toBe(index);
  });

  it("is -1 for no lines", () => {
    expect(findCurrentLyricIndex([], 5)).toBe(-1);
  });

  it("a stamp-only line keeps the line before it current", () => {
    expect(currentLyricText("[00:01.00]a\n[00:10.00]\n[00:20.00]b", 15)).toBe("a");
  });

  it("an untimed text advances one line per second of playback", () => {
    const text = "one\n\nthree";
    expect([0, 1.5, 2, 9].map((t) => currentLyricText(text, t))).toEqual(["one", "one", "three", "three"]);
  });

  it.each<[string, number, string]>([
    ["", 3, ""],
    ["[ti:only tags]", 3, ""],
    ["  [00:01.00]  hello  [tag] world ", 1, "hello   world"],
  ])("currentLyricText(%j, %d) is %j", (text, seconds, expected) => {
    expect(currentLyricText(text, seconds)).toBe(expected);
  });
});

describe("lyricContextWindow", () => {
  const twenty = Array.from({ length: 20 }, (_, i) => ({ time: i, text: `l${i}` }));
  const indexes = (index: number, radius?: number) => lyricContextWindow(twenty, index, radius).map((line) => line.sourceIndex);

  it.each<[number, number | undefined, number[]]>([
    [0, undefined, [0, 1, 2, 3, 4, 5]],
    [19, undefined, [14, 15, 16, 17, 18, 19]],
    [-1, undefined, [0, 1, 2, 3, 4, 5]],
    [10, undefined, [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]],
    [10, 1, [9, 10, 11]],
    [10, 0, [10]],
  ])("around %i (radius %s)", (index, radius, expected) => {
    expect(indexes(index, radius)).toEqual(expected);
  });

  it("carries the lines' own fields and an empty list stays empty", () => {
    expect(lyricContextWindow(twenty, 3, 0)).toEqual([{ time: 3, text: "l3", sourceIndex: 3 }]);
    expect(lyricContextWindow([], 3)).toEqual([]);
  });
});
