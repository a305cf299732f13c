import { describe, expect, it } from "vitest";
import { repairServerText } from "./serverText";

/** The text as a service would garble it: its UTF-8 bytes read as Windows-1252. */
function garble(text: string): string {
  const table: Record<number, string> = {
    0x80: "\u20ac",
    0x82: "\u201a",
    0x83: "\u0192",
    0x84: "\u201e",
    0x85: "\u2026",
    0x86: "\u2020",
    0x87: "\u2021",
    0x88: "\u02c6",
    0x89: "\u2030",
    0x8a: "\u0160",
    0x8b: "\u2039",
    0x8c: "\u0152",
    0x8e: "\u017d",
    0x91: "\u2018",
    0x92: "\u2019",
    0x93: "\u201c",
    0x94: "\u201d",
    0x95: "\u2022",
    0x96: "\u2013",
    0x97: "\u2014",
    0x98: "\u02dc",
    0x99: "\u2122",
    0x9a: "\u0161",
    0x9b: "\u203a",
    0x9c: "\u0153",
    0x9e: "\u017e",
    0x9f: "\u0178",
  };
  return [...new TextEncoder().encode(text)].map((b) => table[b] ?? String.fromCharCode(b)).join("");
}

describe("repairServerText", () => {
  it.each([
    ["plain Chinese is kept, trimmed", "  私有音乐空间 ", "私有音乐空间"],
    ["ASCII is kept, trimmed", "\tVIP plan\n", "VIP plan"],
    ["garbled Chinese comes back", garble("无损格式上传"), "无损格式上传"],
    ["garbled text using the 0x80-0x9F table", garble("家庭空间 — 套餐"), "家庭空间 — 套餐"],
    ["an invalid repair keeps the text less U+FFFD", "caf\u00e9\ufffd", "caf\u00e9"],
    ["Chinese beside a Latin-1 letter is left alone", "中文 caf\u00e9", "中文 caf\u00e9"],
    ["a character outside the single-byte table leaves the text as it was", "\u00e4\u4e2d\u00e5", "\u00e4\u4e2d\u00e5"],
    ["two 锟 in a row give nothing", "锟斤拷锟锟", ""],
    ["one 锟 stays", "锟斤拷", "锟斤拷"],
    ["only replacement characters give nothing", "\ufffd\ufffd", ""],
    ["a leading byte-order mark is trimmed", "\ufeff会员", "会员"],
    ["a number becomes its text", 5, "5"],
  ])("%s", (_name, input, expected) => {
    expect(repairServerText(input)).toBe(expected);
  });

  it.each([[undefined], [null], [""], [{}], [Number.NaN]])("an absent or unreadable value (%s) gives the empty text", (value) => {
    expect(repairServerText(value)).toBe("");
  });
});
