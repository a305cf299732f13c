import { describe, expect, it } from "vitest";
import { decodeLyricBytes } from "./lyricBytes";

describe("decodeLyricBytes", () => {
  const gbk = [0xc4, 0xe3, 0xba, 0xc3]; // 你好 in GBK
  it.each([
    ["nothing", null, undefined],
    ["UTF-8 with a mark", [0xef, 0xbb, 0xbf, 0xe4, 0xbd, 0xa0], "你"],
    ["UTF-16LE with FF FE", [0xff, 0xfe, 0x60, 0x4f], "你"],
    ["UTF-16BE with FE FF", [0xfe, 0xff, 0x4f, 0x60], "你"],
    ["plain UTF-8", Array.from(new TextEncoder().encode("[00:01]歌")), "[00:01]歌"],
    ["GBK without a mark, through GB18030", gbk, "你好"],
    ["a Uint8Array", new Uint8Array(gbk), "你好"],
  ])("%s", (_name, bytes, expected) => {
    expect(decodeLyricBytes(bytes as number[] | null)).toBe(expected);
  });
});
