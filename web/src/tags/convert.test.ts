import { describe, expect, it } from "vitest";
import { artworkToFile, lyricsToBytes } from "./convert";
import { normalizeLyricText } from "./text";

describe("converters", () => {
  it.each([
    [undefined, ""],
    ["\uFEFF  a\r\nb\rc  ", "a\nb\nc"],
    ["\uFEFF\uFEFFx", "x"],
  ])("normalizeLyricText(%j) = %j", (input, expected) => {
    expect(normalizeLyricText(input)).toBe(expected);
  });

  it.each([
    ["\r\n\n\r", undefined],
    ["词", [0xe8, 0xaf, 0x8d]],
  ])("lyricsToBytes(%j)", (input, expected) => {
    expect(lyricsToBytes(input)).toEqual(expected);
  });

  it("turns artwork into a named file, with defaults", async () => {
    expect(artworkToFile({ bytes: new Uint8Array(0), mimeType: "image/png", fileName: "x.png" })).toBeUndefined();
    const file = artworkToFile({ bytes: new Uint8Array([1, 2]), mimeType: "", fileName: "" })!;
    expect(file.name).toBe("cover.jpg");
    expect(file.type).toBe("image/jpeg");
    expect(file.size).toBe(2);
  });
});
