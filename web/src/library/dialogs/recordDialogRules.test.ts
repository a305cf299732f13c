import { describe, expect, it } from "vitest";
import {
  albumDialogTexts,
  albumFormOf,
  albumInputOf,
  EMPTY_ALBUM_FORM,
  EMPTY_SINGER_FORM,
  isPictureFile,
  parsePublishYear,
  singerDialogTexts,
  singerFormOf,
  singerInputOf,
} from "./recordDialogRules";

describe("the album year", () => {
  it.each([
    ["", { ok: true, value: undefined }],
    ["   ", { ok: true, value: undefined }],
    ["2020", { ok: true, value: 2020 }],
    [" 2021 ", { ok: true, value: 2021 }],
    ["2020.5", { ok: true, value: 2020.5 }],
    ["二零二零", { ok: false, failure: "发行年份需要填写数字" }],
    ["2020年", { ok: false, failure: "发行年份需要填写数字" }],
    ["Infinity", { ok: false, failure: "发行年份需要填写数字" }],
    ["-Infinity", { ok: false, failure: "发行年份需要填写数字" }],
    ["1e400", { ok: false, failure: "发行年份需要填写数字" }],
    ["NaN", { ok: false, failure: "发行年份需要填写数字" }],
  ])("%j", (year, expected) => {
    expect(parsePublishYear(year)).toEqual(expected);
  });
});

describe("singer form", () => {
  it("fills from a record, absent values as empty texts", () => {
    expect(singerFormOf({ id: 5, name: "林乔" })).toEqual({ id: 5, name: "林乔", genre: "", language: "", intro: "" });
  });

  it.each([
    ["a blank name is refused", { ...EMPTY_SINGER_FORM, name: "  " }, { ok: false, failure: "请填写歌手名称" }],
    [
      "texts are trimmed and empty ones left out",
      { name: " 新人 ", genre: " POP ", language: "", intro: "  " },
      { ok: true, value: { name: "新人", genre: "POP", language: undefined, intro: undefined } },
    ],
  ])("%s", (_name, form, expected) => {
    expect(singerInputOf(form)).toEqual(expected);
  });

  it.each([
    [{ ...EMPTY_SINGER_FORM }, false, { heading: "新建歌手", submit: "创建歌手" }],
    [{ ...EMPTY_SINGER_FORM, id: 9 }, false, { heading: "编辑歌手", submit: "保存歌手" }],
    [{ ...EMPTY_SINGER_FORM, id: 9 }, true, { heading: "编辑歌手", submit: "保存中..." }],
  ])("texts of %j busy %s", (form, busy, expected) => {
    expect(singerDialogTexts(form, busy)).toEqual(expected);
  });
});

describe("album form", () => {
  it("fills from a record: ids and year as texts", () => {
    expect(albumFormOf({ id: 151, title: "潮汐之歌", singerId: 101, publishYear: 2023, company: "潮声唱片" })).toEqual({
      id: 151,
      title: "潮汐之歌",
      singerId: "101",
      publishYear: "2023",
      company: "潮声唱片",
      genre: "",
      description: "",
    });
    expect(albumFormOf({ id: 2, title: "x", singerId: 0, publishYear: null }).singerId).toBe("");
  });

  it.each([
    ["a blank title is refused", { ...EMPTY_ALBUM_FORM, title: " " }, { ok: false, failure: "请填写专辑名称" }],
    ["a bad year is refused", { ...EMPTY_ALBUM_FORM, title: "A", publishYear: "1e400" }, { ok: false, failure: "发行年份需要填写数字" }],
    [
      "no singer and no year are left out",
      { ...EMPTY_ALBUM_FORM, title: " A " },
      {
        ok: true,
        value: { title: "A", singerId: undefined, publishYear: undefined, company: undefined, genre: undefined, description: undefined },
      },
    ],
    [
      "the singer as a number, a year with a fraction kept",
      { id: 3, title: "A", singerId: "101", publishYear: "2020.5", company: " 唱片 ", genre: "ROCK", description: " 简介 " },
      { ok: true, value: { title: "A", singerId: 101, publishYear: 2020.5, company: "唱片", genre: "ROCK", description: "简介" } },
    ],
  ])("%s", (_name, form, expected) => {
    expect(albumInputOf(form)).toEqual(expected);
  });

  it.each([
    [{ ...EMPTY_ALBUM_FORM }, null, { heading: "新建专辑", submit: "创建专辑", coverHint: "不选择时使用默认专辑封面" }],
    [{ ...EMPTY_ALBUM_FORM, id: 1 }, null, { heading: "编辑专辑", submit: "保存专辑", coverHint: "不选择则保留当前封面" }],
    [{ ...EMPTY_ALBUM_FORM, id: 1 }, "c.webp", { heading: "编辑专辑", submit: "保存专辑", coverHint: "已选择：c.webp" }],
  ])("texts of %j with cover %j", (form, cover, expected) => {
    expect(albumDialogTexts(form, false, cover)).toEqual(expected);
  });
});

it.each([
  ["image/png", true],
  ["image/svg+xml", true],
  ["text/plain", false],
  ["", false],
])("a file of type %j is a picture: %s", (type, expected) => {
  expect(isPictureFile({ type })).toBe(expected);
});
