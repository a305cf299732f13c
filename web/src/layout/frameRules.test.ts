import type { Space, Song } from "../api";
import { highlightedNavItem } from "./Sidebar";
import { quickSearchQueue, spaceOptions, stripMarkupTags } from "./frameRules";

describe("highlightedNavItem", () => {
  it.each([
    ["library", "library"],
    ["library-singer-detail", "library"],
    ["library-album-detail", "library"],
    ["playlist-detail", "my-music"],
    ["upload", "upload"],
    ["spaces", null],
    ["settings", null],
  ])("%s lights %s", (page, item) => {
    expect(highlightedNavItem(page)).toBe(item);
  });
});

describe("spaceOptions", () => {
  const spaces = [
    { spaceId: 1, name: "甲" },
    { spaceId: 2, name: "" },
  ] as Space[];
  it.each<[string, boolean, Space[] | undefined, number, string, Array<{ value: string; label: string }>]>([
    ["signed out", false, spaces, 1, "甲", [{ value: "", label: "未登录" }]],
    ["not loaded", true, undefined, 7, "", [{ value: "7", label: "当前空间" }]],
    ["empty list, no space", true, [], 0, "", [{ value: "", label: "当前空间" }]],
    ["empty list, named space", true, [], 7, "七", [{ value: "7", label: "七" }]],
    [
      "listed, the current name wins",
      true,
      spaces,
      1,
      "新名字",
      [
        { value: "1", label: "新名字" },
        { value: "2", label: "未命名空间" },
      ],
    ],
    [
      "listed, no current name",
      true,
      spaces,
      1,
      "",
      [
        { value: "1", label: "甲" },
        { value: "2", label: "未命名空间" },
      ],
    ],
  ])("%s", (_name, loggedIn, list, id, name, expected) => {
    expect(spaceOptions(loggedIn, list, id, name)).toEqual(expected);
  });
});

describe("quickSearchQueue", () => {
  const song = (id: number) => ({ id, title: `s${id}` }) as Song;
  it.each<[string, Song[], Song, number[], number]>([
    ["starts at the chosen song", [song(1), song(2), song(3)], song(2), [1, 2, 3], 1],
    ["starts at the first when the song is not among them", [song(1), song(2)], song(9), [1, 2], 0],
    ["plays the chosen song alone without panel songs", [], song(9), [9], 0],
  ])("%s", (_name, songs, chosen, ids, index) => {
    const result = quickSearchQueue(songs, chosen);
    expect(result.queue.map((entry) => entry.id)).toEqual(ids);
    expect(result.queue.every((entry) => entry.sourceType === "cloud")).toBe(true);
    expect(result.index).toBe(index);
  });
});

it.each([
  ["<em>晨光</em>洒在窗台", "晨光洒在窗台"],
  ["a < b", "a < b"],
  ["<b>x</b><i>y", "xy"],
])("stripMarkupTags(%s) is %s", (input, output) => {
  expect(stripMarkupTags(input)).toBe(output);
});
