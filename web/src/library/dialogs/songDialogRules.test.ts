import { describe, expect, it } from "vitest";
import type { Song } from "../../api";
import {
  canAddToPlaylist,
  canRename,
  chosenPlaylistId,
  deleteTexts,
  firstPlaylistChoice,
  renameBody,
  reportFailure,
  REPORT_REASONS,
  shownChoice,
  songEditBody,
  songEditFormOf,
} from "./songDialogRules";

const song = (over: Partial<Song> = {}): Song => ({
  id: 502,
  title: "晨光",
  singerId: 101,
  albumId: 151,
  genre: "POP",
  language: "MANDARIN",
  ...over,
});

describe("rename", () => {
  it.each([
    ["a new name", "晨光（现场）", true],
    ["the current title", "晨光", false],
    ["the title with blanks around it", "  晨光 ", false],
    ["blanks only", "   ", false],
  ])("%s may be saved: %s", (_name, name, expected) => {
    expect(canRename(song(), name)).toBe(expected);
  });

  it.each([
    [
      "ids as decimal texts, genre and language as they are",
      song(),
      { title: "新", singerId: "101", albumId: "151", genre: "POP", language: "MANDARIN" },
    ],
    [
      "no album is left out",
      song({ albumId: 0 }),
      { title: "新", singerId: "101", albumId: undefined, genre: "POP", language: "MANDARIN" },
    ],
    [
      "absent values stay absent",
      { id: 1, title: "x" },
      { title: "新", singerId: undefined, albumId: undefined, genre: undefined, language: undefined },
    ],
  ])("body: %s", (_name, s, expected) => {
    expect(renameBody(s as Song, "新")).toEqual(expected);
  });
});

describe("edit song", () => {
  it("fills the form from the song, absent values empty", () => {
    expect(songEditFormOf(song({ genre: undefined, albumId: null }))).toEqual({
      id: 502,
      title: "晨光",
      singerId: "101",
      albumId: "",
      genre: "",
      language: "MANDARIN",
    });
  });

  it.each([
    [
      "a blank title is refused",
      { id: 1, title: " ", singerId: "", albumId: "", genre: "", language: "" },
      { ok: false, failure: "请填写歌曲名称" },
    ],
    [
      "kept choices and empty texts are left out",
      { id: 1, title: " 晨光 ", singerId: "", albumId: "", genre: " ", language: "" },
      { ok: true, value: { title: "晨光", singerId: undefined, albumId: undefined, genre: undefined, language: undefined } },
    ],
    [
      "chosen ids as texts, trimmed texts",
      { id: 1, title: "晨光", singerId: "102", albumId: "152", genre: " 摇滚 ", language: "粤语" },
      { ok: true, value: { title: "晨光", singerId: "102", albumId: "152", genre: "摇滚", language: "粤语" } },
    ],
  ])("%s", (_name, form, expected) => {
    expect(songEditBody(form)).toEqual(expected);
  });

  it.each([
    ["an offered id", "101", "101"],
    ["an id not offered shows 保持不变", "999", ""],
    ["none", "", ""],
  ])("select shows %s", (_name, value, shown) => {
    expect(shownChoice(value, [{ value: "" }, { value: "101" }])).toBe(shown);
  });
});

describe("delete, report and playlist", () => {
  it.each([
    ["song", "晨光", "删除歌曲", "确定删除歌曲「晨光」吗？删除后会从当前空间移除。", "歌曲已删除"],
    ["singer", "林乔", "删除歌手", "确定删除歌手「林乔」吗？将同时删除该歌手下的所有专辑、歌曲和相关文件，此操作不可恢复。", "歌手已删除"],
    ["album", "夜航", "删除专辑", "确定删除专辑「夜航」吗？将同时删除该专辑下的所有歌曲和相关文件，此操作不可恢复。", "专辑已删除"],
  ] as const)("delete %s", (type, name, heading, explanation, notice) => {
    expect(deleteTexts(type, name)).toEqual({ heading, explanation, notice });
  });

  it("offers the four reasons in order", () => {
    expect(REPORT_REASONS.map((r) => r.value)).toEqual(["COPYRIGHT", "ILLEGAL", "SPAM", "OTHER"]);
  });

  it.each([
    ["OTHER", "  ", "选择“其他问题”时，请补充说明。"],
    ["OTHER", "说明", null],
    ["SPAM", "", null],
  ])("report %s with %j: %j", (reason, description, expected) => {
    expect(reportFailure(reason, description)).toBe(expected);
  });

  it.each([
    [song(), true],
    [{ ...song(), id: "/music/a.mp3" as unknown as number }, false],
    [song({ id: Number.NaN }), false],
  ])("add to playlist opens for %j: %s", (s, expected) => {
    expect(canAddToPlaylist(s)).toBe(expected);
  });

  it.each([
    [[], ""],
    [
      [
        { id: 701, name: "通勤路上" },
        { id: 702, name: "b" },
      ],
      "701",
    ],
  ])("first choice of %j", (playlists, expected) => {
    expect(firstPlaylistChoice(playlists)).toBe(expected);
  });

  it.each([
    ["701", 701],
    ["", null],
    ["0", null],
    ["abc", null],
  ])("chosen %j", (choice, expected) => {
    expect(chosenPlaylistId(choice)).toBe(expected);
  });
});
