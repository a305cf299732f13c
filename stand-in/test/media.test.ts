import { describe, test } from "node:test";
import assert from "./assert.ts";
import { inflateSync } from "node:zlib";
import { createSeedState } from "../src/seed.ts";
import { gradientPng, silentMp3, toneWav } from "../src/media.ts";
import type { Song } from "../src/state.ts";

/** Seconds of audio as the container itself states them. */
function audioSeconds(song: Song): number {
  const b = song.audio.bytes;
  switch (song.fileFormat) {
    case "wav": {
      assert.equal(b.toString("ascii", 0, 4), "RIFF");
      assert.equal(b.toString("ascii", 8, 12), "WAVE");
      assert.equal(b.readUInt32LE(4), b.length - 8);
      assert.equal(b.readUInt32LE(40), b.length - 44);
      return b.readUInt32LE(40) / b.readUInt32LE(28);
    }
    case "flac": {
      assert.equal(b.toString("ascii", 0, 4), "fLaC");
      // STREAMINFO: sample rate (20 bits) and total samples (36 bits).
      const info = b.subarray(8, 8 + 34);
      const rate = (info[10]! << 12) | (info[11]! << 4) | (info[12]! >> 4);
      const total = (info[13]! & 0x0f) * 2 ** 32 + info.readUInt32BE(14);
      return total / rate;
    }
    case "mp3": {
      assert.equal(b.toString("ascii", 0, 3), "ID3");
      const tagSize = (b[6]! << 21) | (b[7]! << 14) | (b[8]! << 7) | b[9]!;
      let at = 10 + tagSize;
      let frames = 0;
      while (at < b.length) {
        assert.equal(b[at], 0xff, `frame sync at ${at}`);
        assert.equal(b[at + 1]! & 0xe0, 0xe0);
        const padding = (b[at + 2]! >> 1) & 1;
        at += Math.floor((144 * 32000) / 44100) + padding;
        frames++;
      }
      assert.equal(at, b.length, "the last frame ends the file");
      return (frames * 1152) / 44100;
    }
    default:
      throw new Error(`unexpected format ${song.fileFormat}`);
  }
}

describe("seeded media", () => {
  const state = createSeedState();

  for (const song of state.songs) {
    test(`${song.title} (${song.fileFormat}): the stated duration matches the audio and the lyrics fit inside it`, () => {
      const seconds = audioSeconds(song);
      assert.ok(Math.abs(seconds - song.duration) < 0.1, `${seconds} vs ${song.duration}`);
      if (!song.lyric) return;
      const stamps = [...song.lyric.matchAll(/^\[(\d{2}):(\d{2}\.\d{2})\]/gm)].map((m) => Number(m[1]) * 60 + Number(m[2]));
      assert.ok(stamps.length >= 2);
      assert.deepEqual(
        [...stamps].sort((a, b) => a - b),
        stamps,
        "stamps rise",
      );
      assert.ok(stamps.at(-1)! < seconds, `last line at ${stamps.at(-1)} inside ${seconds}s`);
    });
  }

  test("the MP3 tag names title, artist and album in UTF-8", () => {
    const mp3 = silentMp3(1, { title: "夜航船", artist: "海岸线乐队", album: "夜航" });
    const text = mp3.toString("utf8", 0, 80);
    for (const t of ["TIT2", "夜航船", "TPE1", "海岸线乐队", "TALB"]) assert.ok(text.includes(t), t);
  });

  test("a WAV melody is not silent and stays inside 16-bit range", () => {
    const wav = toneWav([440, 660], 0.5);
    let peak = 0;
    for (let i = 44; i < wav.length; i += 2) peak = Math.max(peak, Math.abs(wav.readInt16LE(i)));
    assert.ok(peak > 5000 && peak < 32767);
  });

  test("covers are valid PNGs of the asked size", () => {
    const png = gradientPng(16, [0, 0, 0], [255, 255, 255]);
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.equal(png.readUInt32BE(16), 16);
    assert.equal(png.readUInt32BE(20), 16);
    const idatLength = png.readUInt32BE(33);
    assert.equal(png.toString("ascii", 37, 41), "IDAT");
    const raw = inflateSync(png.subarray(41, 41 + idatLength));
    assert.equal(raw.length, 16 * (1 + 16 * 3));
  });
});
