import { describe, expect, it } from "vitest";
import { highlightKeyword, lyricHitLines, LyricPlayTickets, SEARCH_TABS, stripLyricTags } from "./searchRules";

/** Runs written compactly: marks in [brackets]. */
const shown = (text: string, keyword: string) =>
  highlightKeyword(text, keyword)
    .map((r) => (r.mark ? `[${r.text}]` : r.text))
    .join("");

describe("highlightKeyword", () => {
  it.each([
    ["case: both spellings marked in their own letters", "Night and NIGHT and night", "night", "[Night] and [NIGHT] and [night]"],
    ["a keyword in capitals finds small letters", "city lights", "CITY", "[city] lights"],
    ["repeated hits side by side", "灯火灯火", "灯火", "[灯火][灯火]"],
    ["overlapping hits are taken left to right", "aaaa", "aaa", "[aaa]a"],
    ["overlapping hits of two letters", "ababab", "abab", "[abab]ab"],
    ["regex dot is a plain dot", "a.b axb", "a.b", "[a.b] axb"],
    ["brackets and stars", "[x]* and x", "[x]*", "[[x]*] and x"],
    ["parenthesis alone", "f(x) = (", "(", "f[(]x) = [(]"],
    ["backslash and dollar", "C:\\$HOME", "\\$", "C:[\\$]HOME"],
    ["blanks around the keyword are trimmed", "港口的灯火", "  灯火 ", "港口的[灯火]"],
    ["no hit", "港口的灯火", "夜", "港口的灯火"],
    ["keyword longer than the text", "ab", "abc", "ab"],
    ["a letter whose lower case is longer does not shift later hits", "İstanbul and x", "x", "İstanbul and [x]"],
    ["astral characters stay whole", "🎵 la 🎵", "🎵", "[🎵] la [🎵]"],
  ])("%s", (_name, text, keyword, expected) => {
    expect(shown(text, keyword)).toBe(expected);
  });

  it.each([
    ["a keyword of blanks highlights nothing", "some text", "   ", [{ key: "text-0", text: "some text", mark: false }]],
    ["an empty text gives nothing", "", "a", []],
  ])("%s", (_name, text, keyword, expected) => {
    expect(highlightKeyword(text, keyword)).toEqual(expected);
  });

  it("keys runs by their start position", () => {
    expect(highlightKeyword("xAyA", "a").map((r) => r.key)).toEqual(["text-0", "mark-1", "text-2", "mark-3"]);
  });
});

describe("lyric hits", () => {
  it.each([
    ["tags removed", "港口的<em>灯火</em>亮起", "港口的灯火亮起"],
    ["a lone < stays", "a < b", "a < b"],
    ["a < before a tag", "1 < 2 <b>x</b>", "1 x"],
    ["absent", undefined, ""],
  ])("strip: %s", (_name, text, expected) => {
    expect(stripLyricTags(text)).toBe(expected);
  });

  it("drops blank lines and numbers unnumbered ones by their place among the kept lines", () => {
    const lines = lyricHitLines({
      songId: 501,
      contexts: [
        { lineNumber: 0, text: "第一行", matched: false },
        { lineNumber: 0, text: "   ", matched: false },
        { text: "第三行", matched: true } as never,
        { lineNumber: 12, text: "十二", matched: false },
        { lineNumber: 13, text: "", matched: true },
      ],
    });
    expect(lines.map((l) => [l.number, l.text, l.matched])).toEqual([
      [1, "第一行", false],
      [2, "第三行", true],
      [12, "十二", false],
    ]);
    expect(new Set(lines.map((l) => l.key)).size).toBe(3);
  });

  it("a hit without contexts has no lines", () => {
    expect(lyricHitLines({ songId: 1, contexts: undefined as never })).toEqual([]);
  });
});

describe("lyric play tickets", () => {
  it("one play at a time; a second start while one runs is refused", () => {
    const tickets = new LyricPlayTickets();
    const first = tickets.start()!;
    expect(tickets.start()).toBeNull();
    tickets.finish(first);
    expect(tickets.start()).not.toBeNull();
  });

  it("a reset makes the running ticket stale and lets a new play start", () => {
    const tickets = new LyricPlayTickets();
    const first = tickets.start()!;
    tickets.reset();
    expect(tickets.isCurrent(first)).toBe(false);
    const second = tickets.start()!;
    tickets.finish(first);
    expect(tickets.isCurrent(second)).toBe(true);
  });
});

it("tabs in the order of the tab bar", () => {
  expect(SEARCH_TABS.map((t) => t.label)).toEqual(["歌曲", "歌手", "专辑", "歌词", "歌单"]);
});
