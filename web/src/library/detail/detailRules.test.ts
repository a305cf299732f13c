import { describe, expect, it } from "vitest";
import { albumUploadIntent, detailArtwork, detailFacts, detailTexts } from "./detailRules";

describe("detail header", () => {
  it.each([
    ["a singer with both facts", "singer", { id: 1, name: "林乔", genre: "POP", language: "MANDARIN" }, ["POP", "MANDARIN"]],
    ["a singer without facts", "singer", { id: 1, name: "林乔" }, []],
    [
      "an album with all four",
      "album",
      { id: 2, title: "潮汐", singerName: "林乔", publishYear: 2023, genre: "POP", company: "潮声" },
      ["林乔", "2023", "POP", "潮声"],
    ],
    ["an album without facts", "album", { id: 2, title: "潮汐", singerName: "", publishYear: null, genre: " " }, []],
  ] as const)("%s", (_name, type, record, facts) => {
    expect(detailFacts(type, record)).toEqual(facts);
  });

  it.each([
    ["singer", { id: 1, name: "A", intro: "" }, { title: "A", text: "暂无歌手简介" }],
    ["singer", { id: 1, name: "A", intro: "你好" }, { title: "A", text: "你好" }],
    ["album", { id: 1, title: "B" }, { title: "B", text: "暂无专辑简介" }],
  ] as const)("%s texts", (type, record, expected) => {
    expect(detailTexts(type, record)).toEqual(expected);
  });

  it("pictures carry the record's picture address as their version, so an edited one is fetched anew", () => {
    expect(
      detailArtwork("singer", { id: 101, name: "A", avatarUrl: "singers/101/avatar", fullAvatarUrl: "http://h/media/singers/101?sig=1" }),
    ).toEqual({
      path: "/api/singers/101/avatar/image?v=http%3A%2F%2Fh%2Fmedia%2Fsingers%2F101%3Fsig%3D1",
      fallbackUrl: "http://h/media/singers/101?sig=1",
    });
    expect(detailArtwork("album", { id: 151, title: "B", coverUrl: "albums/151/cover" })).toEqual({
      path: "/api/albums/151/cover?v=albums%2F151%2Fcover",
      fallbackUrl: "albums/151/cover",
    });
    expect(detailArtwork("album", { id: 151, title: "B" }).path).toBe("/api/albums/151/cover");
  });
});

it("the upload intent names the album and its singer", () => {
  expect(albumUploadIntent({ id: 151, title: "潮汐之歌", singerId: 101, singerName: "林乔" })).toEqual({
    type: "album",
    albumId: 151,
    albumTitle: "潮汐之歌",
    singerId: 101,
    singerName: "林乔",
  });
  expect(albumUploadIntent({ id: 9, title: "合辑" })).toMatchObject({ singerId: 0, singerName: "" });
});
