import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { readId3v2Tags } from "./id3v2";

const latin1 = (text: string) => Array.from(text, (c) => c.charCodeAt(0));
const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const utf16le = (text: string) => Array.from(text).flatMap((c) => [c.charCodeAt(0) & 0xff, c.charCodeAt(0) >> 8]);
const utf16be = (text: string) => Array.from(text).flatMap((c) => [c.charCodeAt(0) >> 8, c.charCodeAt(0) & 0xff]);

const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
const plain32 = (n: number) => [(n >>> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];

function frame(id: string, body: number[], version = 3): number[] {
  const size = version === 4 ? syncSafe(body.length) : plain32(body.length);
  return [...latin1(id), ...size, 0, 0, ...body];
}

function tag(frames: number[][], version = 3, extra: number[] = []): Uint8Array {
  const body = [...frames.flat(), ...extra];
  return new Uint8Array([...latin1("ID3"), version, 0, 0, ...syncSafe(body.length), ...body]);
}

/** Unsynchronises as a writer does: a zero after every FF that is followed by 111xxxxx or 00, or ends the data. */
function unsynchronise(bytes: number[]): number[] {
  const out: number[] = [];
  bytes.forEach((b, i) => {
    out.push(b);
    const next = bytes[i + 1];
    if (b === 0xff && (next === undefined || next === 0 || next >= 0xe0)) out.push(0);
  });
  return out;
}

function rawTag(version: number, flags: number, body: number[]): Uint8Array {
  return new Uint8Array([...latin1("ID3"), version, 0, flags, ...syncSafe(body.length), ...body]);
}

function frame24(id: string, data: number[], formatFlags: number, prefix: number[] = []): number[] {
  const body = [...prefix, ...data];
  return [...latin1(id), ...syncSafe(body.length), 0, formatFlags, ...body];
}

const text = (id: string, encoding: number, bytes: number[], version = 3) => frame(id, [encoding, ...bytes], version);

describe("readId3v2Tags", () => {
  it.each([
    ["ISO-8859-1 (windows-1252 bytes 0x80-0x9f)", 0, [0x43, 0x61, 0x66, 0xe9, 0x20, 0x80], "Café €"],
    ["unknown encoding byte reads as Latin-1", 7, latin1("Song"), "Song"],
    ["UTF-16 with FF FE", 1, [0xff, 0xfe, ...utf16le("夜曲")], "夜曲"],
    ["UTF-16 with FE FF reads big-endian", 1, [0xfe, 0xff, ...utf16be("夜曲")], "夜曲"],
    ["UTF-16 without a mark reads little-endian", 1, utf16le("晴天"), "晴天"],
    ["UTF-16BE", 2, utf16be("稻香"), "稻香"],
    ["UTF-8", 3, utf8("七里香"), "七里香"],
    ["NULs removed and blanks trimmed", 3, [...utf8("  A"), 0, ...utf8("B \n")], "AB"],
  ])("decodes %s", (_name, encoding, bytes, expected) => {
    expect(readId3v2Tags(tag([text("TIT2", encoding, bytes)]), "a.mp3").title).toBe(expected);
  });

  it("reads the four text frames", () => {
    const tags = readId3v2Tags(
      tag([text("TIT2", 3, utf8("T")), text("TPE1", 3, utf8("S")), text("TALB", 3, utf8("A")), text("TCON", 0, latin1("(13)Pop"))]),
      "a.mp3",
    );
    expect(tags).toEqual({ title: "T", singer: "S", album: "A", genre: "(13)Pop" });
  });

  it("lets the last TIT2 win, an empty one too", () => {
    expect(readId3v2Tags(tag([text("TIT2", 3, utf8("first")), text("TIT2", 3, utf8("second"))]), "a").title).toBe("second");
    expect(readId3v2Tags(tag([text("TIT2", 3, utf8("first")), frame("TIT2", [3])]), "a").title).toBe("");
  });

  it("reads a 200-byte frame in a v2.4 tag through its sync-safe size", () => {
    const body = [3, ...utf8("x".repeat(199))];
    const tags = readId3v2Tags(tag([frame("TIT2", body, 4), text("TALB", 3, utf8("after"), 4)], 4), "a.mp3");
    expect(tags.title).toBe("x".repeat(199));
    expect(tags.album).toBe("after");
  });

  it.each([
    ["the first size byte", [0x80, 0, 0, 4]],
    ["every size byte", [0x80, 0x80, 0x80, 0x84]],
  ])("ignores a stray top bit in %s of a v2.4 frame and walks on", (_name, size) => {
    const album = [...latin1("TALB"), ...size, 0, 0, 3, ...latin1("ABC")];
    const tags = readId3v2Tags(tag([text("TIT2", 3, utf8("kept"), 4), album, text("TPE1", 3, utf8("after"), 4)], 4), "a");
    expect(tags).toEqual({ title: "kept", album: "ABC", singer: "after" });
  });

  it("reads the same size bytes in a v2.3 tag as 328 bytes", () => {
    // 00 00 01 48 is 200 sync-safe but 328 plain; a 328-byte body fits, 200 is read as 328.
    const body328 = [3, ...utf8("y".repeat(327))];
    const v3 = tag([[...latin1("TIT2"), 0, 0, 0x01, 0x48, 0, 0, ...body328]], 3);
    expect(readId3v2Tags(v3, "a").title).toBe("y".repeat(327));
    const body200 = [3, ...utf8("z".repeat(199))];
    const v3short = tag([[...latin1("TIT2"), 0, 0, 0x01, 0x48, 0, 0, ...body200]], 3);
    expect(readId3v2Tags(v3short, "a").title).toBeUndefined();
  });

  it.each([
    ["padding after the last frame", [text("TIT2", 3, utf8("kept"))], [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]],
    ["a frame of size 0", [text("TIT2", 3, utf8("kept")), [...latin1("TALB"), 0, 0, 0, 0, 0, 0]], []],
    ["a frame with the top bit set", [text("TIT2", 3, utf8("kept")), [...latin1("TALB"), 0x80, 0, 0, 4, 0, 0, 3, 65, 66, 67]], []],
  ])("stops the walk at %s, keeping what was read", (_name, frames, extra) => {
    const tags = readId3v2Tags(tag(frames, 3, extra), "a");
    expect(tags.title).toBe("kept");
    expect(tags.album).toBeUndefined();
  });

  it("stops at a frame that runs past the tag's end and at a truncated head", () => {
    const full = tag([text("TIT2", 3, utf8("kept")), text("TALB", 3, utf8("cut off here"))]);
    // Claim a larger tag than the bytes we have: the second frame no longer fits in what was read.
    expect(readId3v2Tags(full.subarray(0, full.length - 3), "a")).toEqual({ title: "kept" });
    expect(readId3v2Tags(full.subarray(0, 12), "a")).toEqual({});
  });

  it.each([
    ["too short", new Uint8Array([0x49, 0x44, 0x33, 3])],
    ["no ID3 marker (a FLAC head)", new Uint8Array([...latin1("fLaC"), 0, 0, 0, 34, 0, 0, 0, 0])],
    [
      "a v2.2 tag with three-letter ids",
      new Uint8Array([...latin1("ID3"), 2, 0, 0, 0, 0, 0, 10, ...latin1("TT2"), 0, 0, 4, 0, 65, 66, 67]),
    ],
    ["an extended header", tag([[0, 0, 0, 6, 0, 0], text("TIT2", 3, utf8("x"))], 3)],
  ])("gives empty tags for %s", (_name, bytes) => {
    expect(readId3v2Tags(bytes, "a")).toEqual({});
  });

  it("takes USLT lyrics after the descriptor and normalises them", () => {
    const body = [3, ...latin1("chi"), ...utf8("desc"), 0, ...utf8("\uFEFF[00:01]一\r\n[00:02]二\r")];
    expect(readId3v2Tags(tag([frame("USLT", body)]), "a").lyrics).toBe("[00:01]一\n[00:02]二");
  });

  it("finds a UTF-16 terminator only at even offsets from the descriptor start", () => {
    // Descriptor "Ā" is 00 01 in big-endian: bytes 01 00 straddle an odd offset and must not end it.
    const body = [2, ...latin1("eng"), 0x01, 0x00, 0x00, 0x41, 0, 0, ...utf16be("词")];
    expect(readId3v2Tags(tag([frame("USLT", body)]), "a").lyrics).toBe("词");
  });

  it("reads USLT from offset 4 when the descriptor has no terminator", () => {
    const body = [3, ...latin1("eng"), ...utf8("only text")];
    expect(readId3v2Tags(tag([frame("USLT", body)]), "a").lyrics).toBe("only text");
  });

  it("takes TXXX LYRICS (any case) when USLT gave an empty text", () => {
    const uslt = frame("USLT", [3, ...latin1("eng"), 0, ...utf8("   ")]);
    const other = frame("TXXX", [3, ...utf8("COMMENT"), 0, ...utf8("not lyrics")]);
    const txxx = frame("TXXX", [3, ...utf8("LYRICS"), 0, ...utf8("line one\r\nline two")]);
    expect(readId3v2Tags(tag([uslt, other, txxx]), "a").lyrics).toBe("line one\nline two");
  });

  it("keeps the first lyrics found and ignores a TXXX without value", () => {
    const uslt = frame("USLT", [3, ...latin1("eng"), 0, ...utf8("first")]);
    const txxx = frame("TXXX", [3, ...utf8("lyrics"), 0, ...utf8("second")]);
    expect(readId3v2Tags(tag([uslt, txxx]), "a").lyrics).toBe("first");
    expect(readId3v2Tags(tag([frame("TXXX", [3, ...utf8("lyrics"), 0])]), "a").lyrics).toBeUndefined();
  });

  describe("unsynchronisation", () => {
    // "Unsync ÿ title" in UTF-16 LE: its mark FF FE and the ÿ (FF 00) are what unsynchronisation changes.
    const title = [1, 0xff, 0xfe, ...utf16le("Unsync ÿ title")];
    const singer = [1, 0xff, 0xfe, ...utf16le("歌手")];
    const cover = [0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0xff];
    const apic = [0, ...latin1("image/jpeg"), 0, 3, 0, ...cover];
    const v23Frames = [...frame("TIT2", title), ...frame("TPE1", singer), ...frame("APIC", apic)];
    const expected = { title: "Unsync ÿ title", singer: "歌手", picture: cover };

    it.each([
      ["a v2.3 tag unsynchronised as a whole", rawTag(3, 0x80, unsynchronise(v23Frames))],
      [
        "a v2.4 tag with the frames' own flag and data length indicator",
        rawTag(4, 0, [
          ...frame24("TIT2", unsynchronise(title), 0x03, syncSafe(title.length)),
          ...frame24("TPE1", unsynchronise(singer), 0x03, syncSafe(singer.length)),
          ...frame24("APIC", unsynchronise(apic), 0x03, syncSafe(apic.length)),
        ]),
      ],
      [
        "a v2.4 tag with the header's flag on every frame",
        rawTag(4, 0x80, [
          ...frame24("TIT2", unsynchronise(title), 0x02),
          ...frame24("TPE1", unsynchronise(singer), 0x02),
          ...frame24("APIC", unsynchronise(apic), 0x02),
        ]),
      ],
      [
        "a v2.4 frame with a group byte before its data length indicator",
        rawTag(4, 0, [
          ...frame24("TIT2", unsynchronise(title), 0x43, [7, ...syncSafe(title.length)]),
          ...frame24("TPE1", singer, 0),
          ...frame24("APIC", apic, 0x01, syncSafe(apic.length)),
        ]),
      ],
    ])("is undone for %s", (_name, bytes) => {
      const tags = readId3v2Tags(bytes, "a.mp3");
      expect(tags.title).toBe(expected.title);
      expect(tags.singer).toBe(expected.singer);
      expect(Array.from(tags.artwork?.bytes ?? [])).toEqual(expected.picture);
    });

    it("leaves FF 00 alone in a tag that is not unsynchronised", () => {
      expect(readId3v2Tags(tag([text("TIT2", 0, [0x41, 0xff, 0x00, 0x42])]), "a").title).toBe("AÿB");
      const picture = [0xff, 0x00, 0xff, 0xe0, 0xff, 0x00];
      const v4 = readId3v2Tags(rawTag(4, 0, frame24("APIC", [0, ...latin1("image/png"), 0, 3, 0, ...picture], 0)), "a");
      expect(Array.from(v4.artwork!.bytes)).toEqual(picture);
    });
  });

  describe("extended header", () => {
    const frames = [...text("TIT2", 3, utf8("标题")), ...text("TPE1", 3, utf8("歌手"))];
    const frames4 = [...text("TIT2", 3, utf8("标题"), 4), ...text("TPE1", 3, utf8("歌手"), 4)];
    it.each([
      ["v2.3, 6 bytes after its size", rawTag(3, 0x40, [0, 0, 0, 6, 0, 0, 0, 0, 0, 0, ...frames])],
      ["v2.3 with a CRC, 10 bytes after its size", rawTag(3, 0x40, [0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 1, 2, 3, 4, ...frames])],
      ["v2.4, a sync-safe size that counts itself", rawTag(4, 0x40, [0, 0, 0, 6, 1, 0, ...frames4])],
      ["v2.4 with a CRC (sync-safe size 12)", rawTag(4, 0x40, [0, 0, 0, 12, 1, 0x20, 5, 1, 2, 3, 4, 5, ...frames4])],
      [
        "v2.3 unsynchronised, the header included",
        rawTag(3, 0xc0, unsynchronise([0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, ...frames])),
      ],
    ])("is skipped: %s", (_name, bytes) => {
      expect(readId3v2Tags(bytes, "a")).toEqual({ title: "标题", singer: "歌手" });
    });

    it("gives empty tags when the flagged header runs past the tag", () => {
      expect(readId3v2Tags(rawTag(3, 0x40, [0, 0, 0x10, 0, ...frames]), "a")).toEqual({});
      expect(readId3v2Tags(rawTag(4, 0x40, [0, 0]), "a")).toEqual({});
    });
  });

  describe("multi-value text frames", () => {
    it.each([
      ["Latin-1 values", 0, [...latin1("Alice"), 0, ...latin1("Bob")], "Alice/Bob"],
      ["UTF-8 values", 3, [...utf8("Vol 1"), 0, ...utf8("Vol 2")], "Vol 1/Vol 2"],
      ["UTF-16 values, each by its own mark", 1, [0xff, 0xfe, ...utf16le("张三"), 0, 0, 0xfe, 0xff, ...utf16be("李四")], "张三/李四"],
      ["UTF-16BE values", 2, [...utf16be("甲"), 0, 0, ...utf16be("乙"), 0, 0], "甲/乙"],
      ["one value with a terminator", 3, [...utf8("Title"), 0], "Title"],
      ["empty and blank values dropped", 3, [0, ...utf8("A"), 0, 0, ...utf8("  "), 0, ...utf8("B")], "A/B"],
      ["a UTF-16 terminator on an even step only", 1, [0xff, 0xfe, 0x00, 0x01, 0x41, 0x00, 0, 0, 0xff, 0xfe, 0x42, 0], "\u0100A/B"],
    ])("joins %s with /", (_name, encoding, bytes, expected) => {
      const tags = readId3v2Tags(tag([text("TPE1", encoding, bytes, 4), text("TCON", encoding, bytes, 4)], 4), "a");
      expect(tags.singer).toBe(expected);
      expect(tags.genre).toBe(expected);
    });

    it.each([
      [
        "values each with a little-endian mark",
        [0xff, 0xfe, ...utf16le("A"), 0, 0, 0xff, 0xfe, ...utf16le("B"), 0, 0, 0xff, 0xfe, ...utf16le("C"), 0, 0],
        "A/B/C",
      ],
      ["values with marks of both orders", [0xff, 0xfe, ...utf16le("张三"), 0, 0, 0xfe, 0xff, ...utf16be("李四")], "张三/李四"],
      [
        "a blank value between them dropped",
        [0xff, 0xfe, ...utf16le("A"), 0, 0, 0xff, 0xfe, 0x20, 0, 0, 0, 0xff, 0xfe, ...utf16le("B")],
        "A/B",
      ],
      // A terminator not followed by a mark starts no value: the text runs on, as the v2.3 rule has it.
      ["a terminator without a mark after it", [0xff, 0xfe, ...utf16le("A"), 0, 0, ...utf16le("B")], "AB"],
      ["one value and its terminator", [0xff, 0xfe, ...utf16le("晴天"), 0, 0], "晴天"],
    ])("splits a v2.3 UTF-16 frame of %s at each mark", (_name, bytes, expected) => {
      const tags = readId3v2Tags(tag([text("TPE1", 1, bytes), text("TCON", 1, bytes)]), "a");
      expect(tags.singer).toBe(expected);
      expect(tags.genre).toBe(expected);
    });

    it("keeps a v2.3 frame one value, as the v2.3 rule has it", () => {
      const tags = readId3v2Tags(tag([text("TPE1", 3, [...utf8("Alice/Bob")]), text("TALB", 3, [...utf8("A"), 0, ...utf8("B")])]), "a");
      expect(tags).toEqual({ singer: "Alice/Bob", album: "AB" });
    });
  });

  // Tags written by real tools (eyeD3 0.9.7, mutagen 1.46; the unsynchronised ones are mutagen's
  // tags unsynchronised by its own encoder), with what mutagen reads from them.
  it.each([
    ["eyed3-v23-extended-header", { title: "Ext ÿ header", singer: "歌手", album: "Album" }],
    ["eyed3-v24-extended-header", { title: "Ext ÿ header", singer: "歌手", album: "Album" }],
    // mutagen's v2.3 with several values in a frame, each UTF-16 value with its own mark (v23_sep=None).
    ["mutagen-v23-utf16-multi-value", { title: "晴天", singer: "张三/李四/Alice", album: "Vol 1", genre: "Rock/Pop" }],
    [
      "mutagen-v24-multi-value",
      { title: "Unsync ÿ title", singer: "张三/李四", album: "Vol 1/Vol 2", genre: "Rock/Pop", lyrics: "[00:01]一" },
    ],
    ["v23-unsynchronised", { title: "Unsync ÿ title", singer: "张三/李四", album: "Vol 1/Vol 2", genre: "Rock/Pop", lyrics: "[00:01]一" }],
    [
      "v24-frames-unsynchronised",
      { title: "Unsync ÿ title", singer: "张三/李四", album: "Vol 1/Vol 2", genre: "Rock/Pop", lyrics: "[00:01]一" },
    ],
  ])("reads the tag of %s as mutagen does", (fixture, expected) => {
    const bytes = new Uint8Array(readFileSync(`${__dirname}/fixtures/${fixture}.id3`));
    const { artwork, ...fields } = readId3v2Tags(bytes, "a.mp3");
    expect(fields).toEqual(expected);
    if (artwork) expect(Array.from(artwork.bytes.subarray(0, 3))).toEqual([0xff, 0xd8, 0xff]);
  });

  describe("APIC", () => {
    const picture = [0x89, 0x50, 0x4e, 0x47, 1, 2, 3];
    it.each([
      ["image/png", "/music/歌手 - 歌.mp3", "image/png", "歌手 - 歌-cover.png"],
      ["", "C:\\Music\\song.MP3", "image/jpeg", "song-cover.jpg"],
      ["image/webp", "x.y.mp3", "image/webp", "x.y-cover.webp"],
    ])("MIME %j names the picture of %s", (mime, name, mimeType, fileName) => {
      const body = [0, ...latin1(mime), 0, 3, ...latin1("desc"), 0, ...picture];
      const { artwork } = readId3v2Tags(tag([frame("APIC", body)]), name);
      expect(artwork).toBeDefined();
      expect(artwork!.bytes).toBeInstanceOf(Uint8Array);
      expect(Array.from(artwork!.bytes)).toEqual(picture);
      expect(artwork!.mimeType).toBe(mimeType);
      expect(artwork!.fileName).toBe(fileName);
    });

    it("skips a UTF-16 description and keeps the first picture that parses", () => {
      const broken = frame("APIC", [0, ...latin1("image/png")]); // no MIME terminator
      const first = frame("APIC", [1, ...latin1("image/jpeg"), 0, 3, 0xff, 0xfe, 0x41, 0, 0, 0, 9, 9]);
      const second = frame("APIC", [0, ...latin1("image/png"), 0, 3, 0, 7, 7]);
      const { artwork } = readId3v2Tags(tag([broken, first, second]), "a.mp3");
      expect(Array.from(artwork!.bytes)).toEqual([9, 9]);
      expect(artwork!.mimeType).toBe("image/jpeg");
    });

    it("ignores a picture with nothing after its description", () => {
      expect(readId3v2Tags(tag([frame("APIC", [0, ...latin1("image/png"), 0, 3, 0])]), "a").artwork).toBeUndefined();
    });
  });
});
