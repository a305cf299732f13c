import { describe, expect, it } from "vitest";
import { readFlacTags } from "./flac";

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const le32 = (n: number) => [n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, (n >>> 24) & 0xff];
const be32 = (n: number) => [(n >>> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];

function block(type: number, data: number[], last = false): number[] {
  return [(last ? 0x80 : 0) | type, (data.length >> 16) & 0xff, (data.length >> 8) & 0xff, data.length & 0xff, ...data];
}

function comments(list: string[], vendor = "ref"): number[] {
  const v = utf8(vendor);
  return [...le32(v.length), ...v, ...le32(list.length), ...list.flatMap((c) => [...le32(utf8(c).length), ...utf8(c)])];
}

function picture(mime: string, bytes: number[], description = "") {
  const m = Array.from(mime, (c) => c.charCodeAt(0));
  const d = utf8(description);
  return [
    ...be32(3),
    ...be32(m.length),
    ...m,
    ...be32(d.length),
    ...d,
    ...be32(500),
    ...be32(500),
    ...be32(24),
    ...be32(0),
    ...be32(bytes.length),
    ...bytes,
  ];
}

const flac = (...blocks: number[][]) => new Uint8Array([0x66, 0x4c, 0x61, 0x43, ...blocks.flat()]);
const streamInfo = block(0, new Array(34).fill(0));

describe("readFlacTags", () => {
  it("reads the Vorbis comments, keys in any case, the first value winning", () => {
    const tags = readFlacTags(
      flac(
        streamInfo,
        block(4, comments(["TITLE=夜曲", "Title=second", "ALBUMARTIST=周", "ARTIST=someone", "album= 专辑 ", "GENRE=Pop"]), true),
      ),
      "a.flac",
    );
    expect(tags).toEqual({ title: "夜曲", singer: "周", album: "专辑", genre: "Pop" });
  });

  it.each([
    ["an empty value", ["TITLE=", "TITLE=real"], "real"],
    ["a comment beginning with =", ["=TITLE", "TITLE=real"], "real"],
    ["a comment without =", ["TITLE", "TITLE=real"], "real"],
  ])("ignores %s", (_name, list, title) => {
    expect(readFlacTags(flac(block(4, comments(list), true)), "a").title).toBe(title);
  });

  it.each(["LYRICS", "UNSYNCEDLYRICS", "syncedlyrics"])("takes %s as lyrics", (key) => {
    expect(readFlacTags(flac(block(4, comments([`${key}=[00:01]a\r\nb`]), true)), "a").lyrics).toBe("[00:01]a\nb");
  });

  it("ends a block's comments at a length running past the block", () => {
    const data = [...comments(["TITLE=ok"]), ...le32(99), ...utf8("ALBUM=x")];
    // The count says 1; patch it to 2 so the second (overlong) comment is tried.
    const countAt = 4 + 3;
    data.splice(countAt, 4, ...le32(2));
    expect(readFlacTags(flac(block(4, data, true)), "a")).toEqual({ title: "ok" });
  });

  it("takes the first picture with its MIME type and name", () => {
    const tags = readFlacTags(
      flac(block(6, picture("image/png", [1, 2, 3], "front")), block(6, picture("image/jpeg", [4])), block(4, comments(["TITLE=t"]), true)),
      "/music/album/song.flac",
    );
    expect(Array.from(tags.artwork!.bytes)).toEqual([1, 2, 3]);
    expect(tags.artwork!.mimeType).toBe("image/png");
    expect(tags.artwork!.fileName).toBe("song-cover.png");
    expect(tags.title).toBe("t");
  });

  it.each([
    ["an empty MIME type length", picture("", [1, 2, 3])],
    ["no picture data", picture("image/png", [])],
    ["data running past the block", picture("image/png", [1, 2, 3]).slice(0, -1)],
  ])("ignores a picture with %s", (_name, data) => {
    expect(readFlacTags(flac(block(6, data, true)), "a").artwork).toBeUndefined();
  });

  it("stops at a block running past the bytes read, keeping what was found", () => {
    const bytes = flac(block(4, comments(["TITLE=kept"])), block(4, comments(["ALBUM=lost"]), true));
    expect(readFlacTags(bytes.subarray(0, bytes.length - 2), "a")).toEqual({ title: "kept" });
  });

  it("stops after the block marked last", () => {
    expect(readFlacTags(flac(block(4, comments(["TITLE=a"]), true), block(4, comments(["ALBUM=b"]))), "a")).toEqual({ title: "a" });
  });

  it.each([
    ["too short", new Uint8Array([0x66, 0x4c])],
    ["an ID3 head", new Uint8Array([0x49, 0x44, 0x33, 3, 0, 0, 0, 0, 0, 0])],
  ])("gives empty tags for %s", (_name, bytes) => {
    expect(readFlacTags(bytes, "a")).toEqual({});
  });
});
