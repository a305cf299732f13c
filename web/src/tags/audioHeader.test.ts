/// <reference types="node" />
// Durations from the head, checked against real files made here by lame, ffmpeg, flac and sox and
// against what ffprobe says of each (or, where ffprobe itself only estimates, the length a full
// decode gives).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { audioDuration, flacDuration, id3v2End, mp3Duration, parseFrameHeader } from "./audioHeader";

let dir: string;
const path = (name: string) => join(dir, name);
const run = (command: string, args: string[]) => execFileSync(command, args, { stdio: ["ignore", "pipe", "pipe"] });
const ffmpeg = (...args: string[]) => run("ffmpeg", ["-v", "error", "-y", ...args]);
const lame = (...args: string[]) => run("lame", ["-S", ...args]);

function ffprobeDuration(file: string): number {
  return Number(run("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file]).toString().trim());
}

/** The length a full decode gives: the samples ffmpeg writes out over the rate. */
function decodedDuration(file: string): number {
  const pcm = execFileSync("ffmpeg", ["-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-ar", "8000", "-"], { maxBuffer: 1 << 28 });
  return pcm.length / 2 / 8000;
}

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "orvale-durations-"));
  // Noise, so that a variable bit rate really varies; a short and a longer source.
  run("sox", ["-n", "-r", "44100", "-b", "16", "-c", "2", path("short.wav"), "synth", "3.3", "pinknoise"]);
  run("sox", ["-n", "-r", "44100", "-b", "16", "-c", "2", path("long.wav"), "synth", "9.7", "pinknoise", "tremolo", "0.5", "90"]);
  run("sox", ["-n", "-r", "44100", "-b", "16", "-c", "1", path("mono.wav"), "synth", "4.2", "sine", "300-900"]);
  ffmpeg("-f", "lavfi", "-i", "testsrc=size=300x300", "-frames:v", "1", path("cover.jpg"));
});

type Reference = "ffprobe" | "decode";

// [what, how it is made into `out`, the reference]
const MP3_CASES: Array<[string, (out: string) => void, Reference]> = [
  ["lame CBR with an Info header", (out) => lame("-b", "128", path("short.wav"), out), "ffprobe"],
  ["lame CBR without a header (-t)", (out) => lame("-t", "-b", "160", path("long.wav"), out), "ffprobe"],
  ["lame VBR with a Xing header", (out) => lame("-V", "2", path("long.wav"), out), "ffprobe"],
  ["lame VBR without a header (-t)", (out) => lame("-t", "-V", "0", path("long.wav"), out), "decode"],
  ["lame ABR, mono", (out) => lame("--abr", "96", path("mono.wav"), out), "ffprobe"],
  ["lame MPEG-2 (16 kHz)", (out) => lame("--resample", "16", "-b", "32", path("long.wav"), out), "ffprobe"],
  ["lame MPEG-2 VBR without a header", (out) => lame("-t", "--resample", "22.05", "-V", "4", path("long.wav"), out), "decode"],
  ["lame MPEG-2.5 (8 kHz)", (out) => lame("--resample", "8", "-b", "16", path("long.wav"), out), "ffprobe"],
  [
    "lame MPEG-2.5 mono without a header",
    (out) => lame("-t", "-m", "m", "--resample", "11.025", "-b", "24", path("mono.wav"), out),
    "ffprobe",
  ],
  ["ffmpeg CBR with a Xing header", (out) => ffmpeg("-i", path("long.wav"), "-b:a", "192k", out), "ffprobe"],
  ["ffmpeg CBR without one", (out) => ffmpeg("-i", path("long.wav"), "-b:a", "128k", "-write_xing", "0", out), "ffprobe"],
  ["ffmpeg VBR with a Xing header", (out) => ffmpeg("-i", path("long.wav"), "-q:a", "2", out), "ffprobe"],
  ["ffmpeg VBR without one", (out) => ffmpeg("-i", path("long.wav"), "-q:a", "4", "-write_xing", "0", out), "decode"],
  [
    "ffmpeg VBR behind an ID3v2.3 tag with a cover",
    (out) =>
      ffmpeg(
        "-i",
        path("long.wav"),
        "-i",
        path("cover.jpg"),
        "-map",
        "0",
        "-map",
        "1",
        "-q:a",
        "3",
        "-id3v2_version",
        "3",
        "-metadata",
        "title=晴天",
        out,
      ),
    "ffprobe",
  ],
  [
    "lame CBR without a header, an ID3v2 tag with a cover before it and ID3v1 after it",
    (out) => lame("-t", "-b", "64", "--tt", "晴天", "--ti", path("cover.jpg"), "--add-id3v2", path("long.wav"), out),
    "ffprobe",
  ],
  [
    "lame CBR without a header, ID3v1 only",
    (out) => lame("-t", "-b", "32", "--tt", "x", "--id3v1-only", path("short.wav"), out),
    "ffprobe",
  ],
];

describe("mp3 durations from the head", () => {
  // The whole file, as a short file's first read holds it, and the tag with 24 KiB of frames after
  // it and the file's size, as a long file's head is: the count header, or the bit rate of the
  // frames at hand over the audio bytes.
  it.each(MP3_CASES.map((c, i) => [...c, i] as const))("%s: within a second of the decoder", (_name, make, reference, i) => {
    const out = path(`case-${i}.mp3`);
    make(out);
    const bytes = new Uint8Array(readFileSync(out));
    const expected = reference === "ffprobe" ? ffprobeDuration(out) : decodedDuration(out);
    expect(expected).toBeGreaterThan(3);
    const whole = mp3Duration(bytes, bytes.length);
    expect(Math.abs(whole! - expected)).toBeLessThan(1);
    const audioStart = id3v2End(bytes);
    const head = bytes.subarray(0, audioStart + Math.min(24 * 1024, Math.floor((bytes.length - audioStart) / 2)));
    const fromHead = mp3Duration(head, bytes.length);
    expect(Math.abs(fromHead! - expected)).toBeLessThan(1);
  });
});

describe("FLAC durations from STREAMINFO", () => {
  it.each([
    ["flac", (out: string) => run("flac", ["-s", "-f", path("long.wav"), "-o", out])],
    ["flac, mono", (out: string) => run("flac", ["-s", "-f", "--best", path("mono.wav"), "-o", out])],
    ["ffmpeg", (out: string) => ffmpeg("-i", path("long.wav"), out)],
    ["ffmpeg at 96 kHz, 24 bits", (out: string) => ffmpeg("-i", path("short.wav"), "-ar", "96000", "-sample_fmt", "s32", out)],
    [
      "ffmpeg with a cover",
      (out: string) =>
        ffmpeg(
          "-i",
          path("short.wav"),
          "-i",
          path("cover.jpg"),
          "-map",
          "0",
          "-map",
          "1",
          "-c:v",
          "copy",
          "-disposition:v",
          "attached_pic",
          out,
        ),
    ],
  ])("%s: within a second of the decoder", (name, make) => {
    const out = path(`${name.replace(/\W+/g, "-")}.flac`);
    make(out);
    const bytes = new Uint8Array(readFileSync(out));
    // STREAMINFO is the first block: 42 bytes of head are enough.
    const duration = flacDuration(bytes.subarray(0, 42));
    expect(Math.abs(duration! - ffprobeDuration(out))).toBeLessThan(1);
  });

  it("has no duration when the stream does not know its total samples", () => {
    const info = new Uint8Array(42);
    info.set([0x66, 0x4c, 0x61, 0x43, 0x80, 0, 0, 34]);
    info.set([0x0a, 0xc4, 0x42, 0xf0], 8 + 10); // 44.1 kHz, two channels, 16 bits, 0 samples
    expect(flacDuration(info)).toBeUndefined();
    info[8 + 17] = 0x10;
    expect(flacDuration(info)).toBeCloseTo(16 / 44100, 9);
    // Not a FLAC stream, or STREAMINFO not first.
    expect(flacDuration(info.subarray(0, 20))).toBeUndefined();
    expect(audioDuration("flac", new Uint8Array([0x66, 0x4c, 0x61, 0x43, 0x84, 0, 0, 34, ...info.subarray(8)]))).toBeUndefined();
  });
});

// A hand-built Layer III frame: no encoder here writes a VBRI header (only some Fraunhofer
// encoders do), so its frame is made byte by byte: MPEG-1, 128 kbit/s, 44.1 kHz, stereo.
function frameBytes(header: number[], length: number, fill: (frame: Uint8Array) => void = () => {}): Uint8Array {
  const frame = new Uint8Array(length);
  frame.set(header);
  fill(frame);
  return frame;
}
const MPEG1_128 = [0xff, 0xfb, 0x90, 0x00]; // 417 bytes a frame
const concat = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};
const ascii = (text: string) => Array.from(text, (c) => c.charCodeAt(0));

describe("mp3 frame rules", () => {
  it("reads a VBRI header's frame count 32 bytes after the frame header", () => {
    const vbri = frameBytes(MPEG1_128, 417, (f) => f.set([...ascii("VBRI"), 0, 1, 0x04, 0x60, 0, 75, 0, 0x20, 0, 0, 0, 0, 0x0b, 0xb8], 36));
    const audio = frameBytes(MPEG1_128, 417);
    // 3,000 frames of 1,152 samples at 44.1 kHz, whatever the bytes behind say.
    expect(mp3Duration(concat(vbri, audio, audio), 10_000_000)).toBeCloseTo((3000 * 1152) / 44100, 6);
  });

  it.each([
    [
      "MPEG-1 Layer III 128k 44.1 kHz",
      [0xff, 0xfb, 0x90, 0x00],
      { version: 3, layer: 3, bitrate: 128000, sampleRate: 44100, samplesPerFrame: 1152, length: 417 },
    ],
    ["the same with padding", [0xff, 0xfb, 0x92, 0x00], { length: 418 }],
    [
      "MPEG-2 Layer III 32k 16 kHz mono",
      [0xff, 0xf3, 0x48, 0xc0],
      { version: 2, sampleRate: 16000, samplesPerFrame: 576, mono: true, length: 144 },
    ],
    ["MPEG-2.5 Layer III 16k 8 kHz", [0xff, 0xe3, 0x28, 0x00], { version: 0, sampleRate: 8000, samplesPerFrame: 576, length: 144 }],
    ["MPEG-1 Layer II 192k 48 kHz", [0xff, 0xfd, 0xa4, 0x00], { layer: 2, bitrate: 192000, samplesPerFrame: 1152, length: 576 }],
    ["MPEG-1 Layer I 384k 32 kHz", [0xff, 0xff, 0xc8, 0x00], { layer: 1, samplesPerFrame: 384, length: 576 }],
  ])("reads the header of %s", (_name, header, expected) => {
    expect(parseFrameHeader(new Uint8Array(header), 0)).toMatchObject(expected);
  });

  it.each([
    ["free format", [0xff, 0xfb, 0x00, 0x00]],
    ["a bad bit rate", [0xff, 0xfb, 0xf0, 0x00]],
    ["a reserved sample rate", [0xff, 0xfb, 0x9c, 0x00]],
    ["the reserved version", [0xff, 0xeb, 0x90, 0x00]],
    ["the reserved layer", [0xff, 0xf9, 0x90, 0x00]],
    ["no sync", [0xff, 0x1b, 0x90, 0x00]],
  ])("takes %s for no frame", (_name, header) => {
    expect(parseFrameHeader(new Uint8Array(header), 0)).toBeNull();
  });

  it("passes over junk that looks like a frame header and finds the frames after it", () => {
    const audio = frameBytes(MPEG1_128, 417);
    // An FF FB 90 pair in the junk whose "next frame" is no frame.
    const junk = new Uint8Array([0, 0xff, 0xfb, 0x90, 0x00, 1, 2, 3, 0, 0]);
    const bytes = concat(junk, audio, audio, audio);
    expect(mp3Duration(bytes, bytes.length)).toBeCloseTo((3 * 1152) / 44100, 6);
  });

  it.each([
    ["no frame at all", new Uint8Array(4000), 4000],
    [
      "a stream without a count header and no file size",
      concat(frameBytes(MPEG1_128, 417), frameBytes(MPEG1_128, 417), frameBytes(MPEG1_128, 417)),
      0,
    ],
    ["an ID3v2 tag and nothing after it", new Uint8Array([...ascii("ID3"), 3, 0, 0, 0, 0, 0, 10, ...new Array(10).fill(0)]), 20],
  ])("has no duration for %s", (_name, bytes, size) => {
    expect(mp3Duration(bytes, size)).toBeUndefined();
  });

  it("takes the frames behind two ID3v2 tags and a v2.4 footer", () => {
    const v24 = [...ascii("ID3"), 4, 0, 0x10, 0, 0, 0, 5, 1, 2, 3, 4, 5, ...ascii("3DI"), 4, 0, 0x10, 0, 0, 0, 5];
    const v23 = [...ascii("ID3"), 3, 0, 0, 0, 0, 0, 3, 0xff, 0xfb, 0x90];
    const audio = frameBytes(MPEG1_128, 417);
    const bytes = concat(new Uint8Array([...v24, ...v23]), audio, audio);
    expect(mp3Duration(bytes, bytes.length)).toBeCloseTo((2 * 1152) / 44100, 6);
    // A constant rate over the audio bytes, the tags left out, when the head is not the whole file.
    expect(mp3Duration(bytes, bytes.length + 417 * 98)).toBeCloseTo((100 * 417 * 8) / 128000, 6);
  });
});
