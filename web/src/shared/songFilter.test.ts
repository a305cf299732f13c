import { describe, expect, it } from "vitest";
import { filterSongs, filterTerm } from "./songFilter";

const songs = [
  { id: 1, title: "港口灯火", singerName: "林乔", albumTitle: "潮汐之歌" },
  { id: 2, title: "City Lights", singerName: "Echo Rivers", albumName: "Morning Drive" },
  { id: 3, title: "夜航船", singerName: undefined, albumTitle: undefined },
];

describe("filtering a loaded list", () => {
  it.each([
    ["", [1, 2, 3]],
    ["   ", [1, 2, 3]],
    ["灯火", [1]],
    ["  city  ", [2]],
    ["MORNING", [2]],
    ["潮汐", [1]],
    ["nothing", []],
    ["a.b", []],
  ])("%j keeps %j", (text, ids) => {
    expect(filterSongs(songs, text).map((s) => s.id)).toEqual(ids);
  });

  it("trims and lower-cases the term", () => {
    expect(filterTerm("  Echo ")).toBe("echo");
  });
});
