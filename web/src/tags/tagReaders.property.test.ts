// The tag readers on any bytes, and on crafted tags whose sizes claim more than the file holds:
// they never throw, give texts and covers no larger than the bytes they were given, and the short
// head reads give exactly what a read of the whole head would.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { readFlacTags } from "./flac";
import { readId3v2Tags } from "./id3v2";
import { readTagHead } from "./tagHead";
import type { EmbeddedTags } from "./types";

const ascii = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const concat = (parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};
const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
const be32 = (n: number) => [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];

// A frame or block body: a few random bytes, or a large filler such as a cover would be, so that
// tags reach past the first read.
const body = fc.oneof(
  { weight: 3, arbitrary: fc.uint8Array({ maxLength: 64 }) },
  {
    weight: 1,
    arbitrary: fc
      .tuple(fc.integer({ min: 20_000, max: 70_000 }), fc.integer({ min: 0, max: 255 }))
      .map(([n, v]) => new Uint8Array(n).fill(v)),
  },
  {
    weight: 2,
    arbitrary: fc
      .tuple(fc.integer({ min: 0, max: 3 }), fc.string({ maxLength: 20 }))
      .map(([enc, t]) => concat([Uint8Array.of(enc), new TextEncoder().encode(t)])),
  },
);

const id3Frame = fc.record({
  id: fc.oneof(fc.constantFrom("TIT2", "TPE1", "TALB", "TCON", "USLT", "APIC", "TXXX"), fc.string({ minLength: 4, maxLength: 4 })),
  size: fc.oneof(fc.constant("exact" as const), fc.constant("stray-top-bit" as const), fc.integer({ min: 0, max: 0xffffffff })),
  flags: fc.integer({ min: 0, max: 0xffff }),
  body,
});

const realisticId3Frame = fc.record({
  id: fc.constantFrom("TIT2", "TPE1", "TALB", "USLT", "APIC"),
  size: fc.constant("exact" as const),
  flags: fc.constant(0),
  body,
});

const anyId3File = fc
  .record({
    version: fc.constantFrom(2, 3, 4, 5),
    flags: fc.integer({ min: 0, max: 255 }),
    declared: fc.oneof(fc.constant("exact" as const), fc.constant("huge" as const), fc.integer({ min: 0, max: 200_000 })),
    frames: fc.array(id3Frame, { maxLength: 6 }),
    tail: fc.uint8Array({ maxLength: 200 }),
  })
  .map(({ version, flags, declared, frames, tail }) => {
    const encoded = frames.map((f) => {
      const id = Uint8Array.from(Array.from(f.id.slice(0, 4).padEnd(4, "X")), (c) => c.charCodeAt(0) & 0xff);
      const length = f.body.length;
      const size =
        f.size === "exact"
          ? version === 4
            ? syncSafe(length)
            : be32(length)
          : f.size === "stray-top-bit"
            ? version === 4
              ? syncSafe(length).map((b, i) => (i === 0 ? b | 0x80 : b))
              : be32(length)
            : be32(f.size);
      return concat([id, Uint8Array.from(size), Uint8Array.of(f.flags >> 8, f.flags & 0xff), f.body]);
    });
    const frameBytes = concat(encoded);
    const tagSize = declared === "exact" ? frameBytes.length : declared === "huge" ? 0x0fffffff : declared;
    return concat([ascii("ID3"), Uint8Array.of(version, 0, flags, ...syncSafe(tagSize)), frameBytes, tail]);
  });

// Most files are like this: exact sizes, known frames, often a large cover last.
const id3File = fc.oneof(
  anyId3File,
  fc
    .record({
      version: fc.constantFrom(3, 4),
      frames: fc.array(realisticId3Frame, { minLength: 1, maxLength: 5 }),
      tail: fc.uint8Array({ maxLength: 200 }),
    })
    .map(({ version, frames, tail }) => {
      const frameBytes = concat(
        frames.map((f) =>
          concat([
            ascii(f.id),
            Uint8Array.from(version === 4 ? syncSafe(f.body.length) : be32(f.body.length)),
            Uint8Array.of(0, 0),
            f.body,
          ]),
        ),
      );
      return concat([ascii("ID3"), Uint8Array.of(version, 0, 0, ...syncSafe(frameBytes.length)), frameBytes, tail]);
    }),
);

interface FlacBlock {
  type: number;
  length: number | "exact";
  body: Uint8Array;
}

const flacBlock: fc.Arbitrary<FlacBlock> = fc.record({
  type: fc.oneof(fc.constantFrom(0, 1, 4, 6), fc.integer({ min: 0, max: 127 })),
  length: fc.oneof(fc.constant("exact" as const), fc.integer({ min: 0, max: 0xffffff })),
  body,
});

const flacFile = fc
  .record({
    blocks: fc.oneof(
      fc.array(flacBlock, { maxLength: 6 }),
      fc.array(fc.record({ type: fc.constantFrom(0, 4, 6), length: fc.constant("exact" as const), body }), { minLength: 1, maxLength: 5 }),
    ) as fc.Arbitrary<FlacBlock[]>,
    lastMarked: fc.boolean(),
    tail: fc.uint8Array({ maxLength: 200 }),
  })
  .map(({ blocks, lastMarked, tail }) =>
    concat([
      ascii("fLaC"),
      ...blocks.map((b, i) => {
        const last = lastMarked && i === blocks.length - 1 ? 0x80 : 0;
        const n = b.length === "exact" ? b.body.length : b.length;
        return concat([Uint8Array.of(last | b.type, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff), b.body]);
      }),
      tail,
    ]),
  );

function checkTags(tags: EmbeddedTags, input: Uint8Array) {
  for (const key of ["title", "singer", "album", "genre", "lyrics"] as const) {
    if (tags[key] !== undefined) expect(typeof tags[key]).toBe("string");
  }
  if (tags.artwork) {
    expect(tags.artwork.bytes).toBeInstanceOf(Uint8Array);
    expect(tags.artwork.bytes.length).toBeLessThanOrEqual(input.length);
  }
}

const readers = [
  ["mp3", readId3v2Tags, id3File],
  ["flac", readFlacTags, flacFile],
] as const;

describe.each(readers)("the %s reader", (format, read, crafted) => {
  it("never throws on any bytes", () => {
    fc.assert(
      fc.property(fc.oneof(fc.uint8Array({ maxLength: 300 }), crafted), (bytes) => {
        checkTags(read(bytes, `song.${format}`), bytes);
      }),
      { numRuns: 600 },
    );
  }, 60_000);

  it("gives the same tags from the short head reads as from the whole head", async () => {
    await fc.assert(
      fc.asyncProperty(crafted, fc.integer({ min: 0, max: 250_000 }), async (file, capGuess) => {
        const cap = Math.min(capGuess, file.length + 1000);
        const reads: number[] = [];
        const head = await readTagHead(format, cap, async (n) => {
          reads.push(n);
          return file.subarray(0, Math.min(n, file.length));
        });
        expect(head).not.toBeNull();
        expect(head!.length).toBeLessThanOrEqual(cap);
        expect(reads.every((n) => n <= cap)).toBe(true);
        expect(read(head!, `song.${format}`)).toEqual(read(file.subarray(0, cap), `song.${format}`));
      }),
      { numRuns: 300 },
    );
  }, 60_000);
});
