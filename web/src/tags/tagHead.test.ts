import { describe, expect, it } from "vitest";
import { MP3_FRAMES_LOOKAHEAD } from "./audioHeader";
import { readFlacTags } from "./flac";
import { readId3v2Tags } from "./id3v2";
import { FIRST_HEAD_READ_BYTES, readTagHead } from "./tagHead";
import type { EmbeddedTags } from "./types";

const MiB = 1024 * 1024;
const CAP = 16 * MiB;
const FIRST = FIRST_HEAD_READ_BYTES;
const FRAMES = MP3_FRAMES_LOOKAHEAD;

const utf8 = (text: string) => new TextEncoder().encode(text);
const le32 = (n: number) => [n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, (n >>> 24) & 0xff];
const be32 = (n: number) => [(n >>> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];

function concat(...parts: Array<Uint8Array | number[]>): Uint8Array {
  const arrays = parts.map((p) => (p instanceof Uint8Array ? p : new Uint8Array(p)));
  const out = new Uint8Array(arrays.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of arrays) {
    out.set(a, at);
    at += a.length;
  }
  return out;
}

/** Bytes that look like a picture or audio: never zero, so no terminator or marker hides in them. */
function filler(length: number, seed: number): Uint8Array {
  const out = new Uint8Array(length);
  let x = seed;
  for (let i = 0; i < length; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    out[i] = 1 + ((x >>> 16) % 255);
  }
  return out;
}

// --- ID3v2 fixtures
function id3Frame(id: string, body: Uint8Array): Uint8Array {
  return concat(utf8(id), be32(body.length), [0, 0], body);
}
const textFrame = (id: string, text: string) => id3Frame(id, concat([3], utf8(text)));
const apicFrame = (picture: Uint8Array) => id3Frame("APIC", concat([0], utf8("image/jpeg"), [0, 3, 0], picture));

function mp3(frames: Uint8Array[], options: { audio?: number; claimed?: number; padding?: number } = {}): Uint8Array {
  const body = concat(...frames, new Uint8Array(options.padding ?? 0));
  const header = concat(utf8("ID3"), [3, 0, 0], syncSafe(options.claimed ?? body.length));
  // MPEG audio frame headers after the tag, as in a real file.
  return concat(
    header,
    body,
    filler(options.audio ?? 0, 7).map((b, i) => (i % 417 === 0 ? 0xff : b)),
  );
}

// --- FLAC fixtures
function flacBlock(type: number, data: Uint8Array, last = false, claimed = data.length): Uint8Array {
  return concat([(last ? 0x80 : 0) | type, (claimed >> 16) & 0xff, (claimed >> 8) & 0xff, claimed & 0xff], data);
}
function vorbis(list: string[]): Uint8Array {
  const vendor = utf8("reference libFLAC 1.4.3");
  return concat(le32(vendor.length), vendor, le32(list.length), ...list.map((c) => concat(le32(utf8(c).length), utf8(c))));
}
function flacPicture(bytes: Uint8Array): Uint8Array {
  const mime = utf8("image/png");
  return concat(be32(3), be32(mime.length), mime, be32(0), be32(600), be32(600), be32(24), be32(0), be32(bytes.length), bytes);
}
const streamInfo = flacBlock(0, new Uint8Array(34));
const flac = (...parts: Uint8Array[]) => concat(utf8("fLaC"), ...parts);

const cover = (size: number) => filler(size, 3);
const comments = flacBlock(4, vorbis(["TITLE=夜曲", "ARTIST=周", "ALBUM=十一月的萧邦"]));
const seekTable = flacBlock(3, filler(100 * 18, 4));
const lyricLines = Array.from(
  { length: 24 },
  (_, l) => `[0${Math.floor(l / 6)}:${10 + l}.00]第${l + 1}行 风吹过旧城的街，灯火一盏一盏亮起`,
);
const lyricComments = flacBlock(4, vorbis(["TITLE=夜曲", "ARTIST=周", `LYRICS=${lyricLines.join("\n")}`]));

const cases: Array<[string, "mp3" | "flac", Uint8Array, number[]]> = [
  ["a small tag before 2 MiB of audio", "mp3", mp3([textFrame("TIT2", "晴天"), apicFrame(cover(2000))], { audio: 2 * MiB }), [FIRST]],
  // An mp3's head goes on past its tag by the frames that give its duration.
  [
    "a tag larger than the first read",
    "mp3",
    mp3([textFrame("TIT2", "晴天"), apicFrame(cover(600_000))], { audio: MiB }),
    [FIRST, 10 + 17 + 10 + 14 + 600_000 + FRAMES],
  ],
  [
    "a tag whose picture ends right at the first read",
    "mp3",
    mp3([apicFrame(cover(FIRST - 10 - 10 - 14))], { audio: MiB }),
    [FIRST, FIRST + FRAMES],
  ],
  [
    "a tag that leaves the first frames inside the first read",
    "mp3",
    mp3([apicFrame(cover(FIRST - 10 - 10 - 14 - FRAMES))], { audio: MiB }),
    [FIRST],
  ],
  ["a tag claiming more than 16 MiB", "mp3", mp3([textFrame("TIT2", "大")], { claimed: 20 * MiB, audio: 17 * MiB }), [FIRST, CAP]],
  ["a file shorter than the first read", "mp3", mp3([textFrame("TIT2", "短")], { audio: 1000 }), [FIRST]],
  ["a file without a tag", "mp3", filler(MiB, 5), [FIRST]],
  [
    "comments and a cover inside the first read, then a last padding block",
    "flac",
    flac(streamInfo, comments, flacBlock(6, flacPicture(cover(FIRST / 4))), flacBlock(1, new Uint8Array(8192), true), filler(2 * MiB, 9)),
    [FIRST],
  ],
  [
    "a cover past the first read",
    "flac",
    flac(streamInfo, comments, flacBlock(6, flacPicture(cover(700_000))), flacBlock(1, new Uint8Array(8192), true), filler(MiB, 9)),
    [FIRST, 4 + 38 + comments.length + 4 + 700_041 + 4],
  ],
  [
    // As encoders write them: a seek table and 24 lines of lyrics before a 200 KB cover, all
    // inside the first read.
    "a seek table, lyrics and a 200 KB cover",
    "flac",
    flac(
      streamInfo,
      seekTable,
      lyricComments,
      flacBlock(6, flacPicture(cover(200_000))),
      flacBlock(1, new Uint8Array(8192), true),
      filler(MiB, 9),
    ),
    [FIRST],
  ],
  [
    // The same with a cover past the first read: the first read reaches the cover's header, so the
    // second read is the last.
    "a seek table and lyrics before a cover past the first read",
    "flac",
    flac(
      streamInfo,
      seekTable,
      lyricComments,
      flacBlock(6, flacPicture(cover(400_000))),
      flacBlock(1, new Uint8Array(8192), true),
      filler(MiB, 9),
    ),
    [FIRST, 4 + 38 + seekTable.length + lyricComments.length + 4 + 400_041 + 4],
  ],
  ["a tag with a 200 KB cover", "mp3", mp3([textFrame("TIT2", "晴天"), apicFrame(cover(200_000))], { audio: MiB }), [FIRST]],
  [
    "comments behind a large padding block",
    "flac",
    flac(streamInfo, flacBlock(1, new Uint8Array(MiB)), comments, flacBlock(6, flacPicture(cover(1000)), true), filler(MiB, 9)),
    [FIRST, 46 + MiB + 4, 46 + MiB + comments.length + 4, 46 + MiB + comments.length + 4 + 1041],
  ],
  [
    "a block claiming more than 16 MiB",
    "flac",
    flac(streamInfo, comments, flacBlock(6, flacPicture(cover(1000)), false, 0xffffff), filler(17 * MiB, 9)),
    [FIRST, CAP],
  ],
  ["a file that is no FLAC", "flac", filler(MiB, 2), [FIRST]],
];

/** Tags with the picture's bytes as a length and a checksum: a deep compare of 600 KB is slow. */
function comparable(tags: EmbeddedTags) {
  if (!tags.artwork) return tags;
  let hash = 0x811c9dc5;
  for (const b of tags.artwork.bytes) hash = Math.imul(hash ^ b, 0x01000193) >>> 0;
  return { ...tags, artwork: { ...tags.artwork, bytes: [tags.artwork.bytes.length, hash] } };
}

describe("readTagHead", () => {
  it.each(cases)("reads %s in as few bytes as its tag needs, with the 16 MiB read's result", async (_name, format, file, expectedReads) => {
    const reads: number[] = [];
    const head = await readTagHead(format, CAP, async (maxBytes) => {
      reads.push(maxBytes);
      return file.subarray(0, maxBytes);
    });
    expect(reads).toEqual(expectedReads);
    const parse = (bytes: Uint8Array) => comparable((format === "mp3" ? readId3v2Tags : readFlacTags)(bytes, "song.x"));
    const whole = parse(file.subarray(0, CAP));
    expect(parse(head!)).toEqual(whole);
    // The fixtures all hold something the reader finds, except the ones without a tag.
    if (!/without|no FLAC/.test(_name)) expect(Object.keys(whole).length).toBeGreaterThan(0);
  });

  it("passes on a failed or empty read as it came", async () => {
    expect(await readTagHead("mp3", CAP, async () => null)).toBeNull();
    expect(await readTagHead("flac", CAP, async () => new Uint8Array(0))).toEqual(new Uint8Array(0));
    await expect(readTagHead("mp3", CAP, () => Promise.reject("文件不存在，请重新选择"))).rejects.toBe("文件不存在，请重新选择");
  });

  it("never asks for more than a smaller cap", async () => {
    const file = mp3([apicFrame(cover(600_000))]);
    const reads: number[] = [];
    await readTagHead("mp3", FIRST + 100_000, async (n) => {
      reads.push(n);
      return file.subarray(0, n);
    });
    expect(reads).toEqual([FIRST, FIRST + 100_000]);
    reads.length = 0;
    await readTagHead("mp3", 1000, async (n) => {
      reads.push(n);
      return file.subarray(0, n);
    });
    expect(reads).toEqual([1000]);
  });
});
