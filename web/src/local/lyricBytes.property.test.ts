// The lyric decoder on any bytes: a text always comes back, and texts it can name the encoding of
// come back unchanged.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { decodeLyricBytes } from "./lyricBytes";

const utf8 = new TextEncoder();

function utf16(text: string, littleEndian: boolean): Uint8Array {
  const out = new Uint8Array(2 + text.length * 2);
  out[0] = littleEndian ? 0xff : 0xfe;
  out[1] = littleEndian ? 0xfe : 0xff;
  const view = new DataView(out.buffer);
  for (let i = 0; i < text.length; i += 1) view.setUint16(2 + i * 2, text.charCodeAt(i), littleEndian);
  return out;
}

// Well-formed text (no lone surrogates), which every encoding below can carry.
const text = fc.string({ unit: "grapheme", maxLength: 80 });

describe("decodeLyricBytes", () => {
  it("returns a text for any bytes, as an array or as a Uint8Array", () => {
    fc.assert(
      fc.property(fc.uint8Array({ maxLength: 512 }), (bytes) => {
        expect(typeof decodeLyricBytes(bytes)).toBe("string");
        expect(decodeLyricBytes(Array.from(bytes))).toBe(decodeLyricBytes(bytes));
      }),
      { numRuns: 2000 },
    );
  }, 60_000);

  it.each([
    ["UTF-8 without a mark", (t: string) => utf8.encode(t)],
    ["UTF-8 with its mark", (t: string) => Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8.encode(t)])],
    ["UTF-16LE with its mark", (t: string) => utf16(t, true)],
    ["UTF-16BE with its mark", (t: string) => utf16(t, false)],
  ])(
    "gives back text written as %s",
    (_name, encode) => {
      fc.assert(
        fc.property(text, (t) => {
          // A text that itself starts with a byte-order mark would be read as that mark.
          fc.pre(!t.startsWith("\uFEFF") && !t.startsWith("\uFFFE"));
          expect(decodeLyricBytes(encode(t))).toBe(t);
        }),
        { numRuns: 500 },
      );
    },
    60_000,
  );
});
