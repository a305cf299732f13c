import { describe, expect, it } from "vitest";
import { canDragSongs, numericSongIds, readMyMusicTab, reorderSongs, tabOfEvent } from "./myMusicRules";

const list = (...ids: number[]) => ids.map((id) => ({ id, title: `s${id}` }));
const ids = (songs: Array<{ id: number | string }> | null) => (songs ? songs.map((s) => s.id) : null);

describe("reordering by drag and drop", () => {
  it.each([
    ["first onto third: moved after it", [1, 2, 3], "1", "3", [2, 3, 1]],
    ["third onto first: moved before it", [1, 2, 3], "3", "1", [3, 1, 2]],
    ["second onto third", [1, 2, 3, 4], "2", "3", [1, 3, 2, 4]],
    ["fourth onto second", [1, 2, 3, 4], "4", "2", [1, 4, 2, 3]],
    ["onto itself changes nothing", [1, 2, 3], "2", "2", null],
    ["an unknown dragged song changes nothing", [1, 2, 3], "9", "1", null],
    ["an unknown target changes nothing", [1, 2, 3], "1", "9", null],
    ["no dragged song changes nothing", [1, 2, 3], "", "1", null],
  ])("%s", (_name, start, dragged, target, expected) => {
    const songs = list(...start);
    expect(ids(reorderSongs(songs, dragged, target))).toEqual(expected);
    expect(ids(songs)).toEqual(start);
  });

  it("matches ids as text, so a local path id is found too", () => {
    expect(ids(reorderSongs([{ id: "/a.mp3" }, { id: 7 }], "7", "/a.mp3"))).toEqual([7, "/a.mp3"]);
  });

  it.each([
    ["", 3, false, true],
    ["  ", 3, false, true],
    ["晨", 3, false, false],
    ["", 1, false, false],
    ["", 3, true, false],
  ])("filter %j, %i songs, saving %s: may drag %s", (filter, count, saving, expected) => {
    expect(canDragSongs(filter, count, saving)).toBe(expected);
  });

  it("sends numeric ids only", () => {
    expect(numericSongIds([{ id: 3 }, { id: "x" as never }, { id: 1 }])).toEqual([3, 1]);
  });
});

describe("the stored tab", () => {
  it.each([
    ["playlists", "playlists"],
    ["favorites", "favorites"],
    [null, "favorites"],
    ["PLAYLISTS", "favorites"],
    ["", "favorites"],
  ])("%j reads as %j", (value, expected) => {
    expect(readMyMusicTab(value)).toBe(expected);
  });

  it.each([
    ["playlists", "playlists"],
    ["favorites", "favorites"],
    ["other", null],
    [undefined, null],
  ])("event detail %j switches to %j", (detail, expected) => {
    expect(tabOfEvent(detail)).toBe(expected);
  });
});
