// Small media bodies made at start: tone melodies as WAV, silent MP3 frames with an
// ID3v2 tag, flat-colour PNG covers. Everything is deterministic so that tests can
// compare bytes across resets.
import { readFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { fileURLToPath } from "node:url";

export const FIXTURE_DIR = fileURLToPath(new URL("../fixtures/", import.meta.url));

export function readFixture(name: string): Buffer {
  return readFileSync(FIXTURE_DIR + name);
}

/** A mono 16-bit WAV of `seconds` seconds playing `notes` (Hz) one after another. */
export function toneWav(notes: number[], seconds: number, sampleRate = 22050): Buffer {
  const total = Math.round(seconds * sampleRate);
  const perNote = Math.max(1, Math.floor(total / Math.max(1, notes.length)));
  const data = Buffer.alloc(total * 2);
  for (let i = 0; i < total; i++) {
    const noteIndex = Math.min(notes.length - 1, Math.floor(i / perNote));
    const freq = notes[noteIndex] ?? 440;
    const inNote = i - noteIndex * perNote;
    // Soft attack and release per note so that the melody does not click.
    const attack = Math.min(1, inNote / (0.02 * sampleRate));
    const release = Math.min(1, (perNote - inNote) / (0.05 * sampleRate));
    const envelope = Math.max(0, Math.min(attack, release));
    const t = i / sampleRate;
    const sample = Math.sin(2 * Math.PI * freq * t) * 0.3 * envelope;
    data.writeInt16LE(Math.round(sample * 32767), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(sampleRate, 24);
  header.writeUInt32LE(sampleRate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "ascii");
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

function synchsafe(n: number): Buffer {
  return Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
}

function id3TextFrame(id: string, text: string): Buffer {
  // Encoding 3 = UTF-8 (ID3v2.4).
  const body = Buffer.concat([Buffer.from([3]), Buffer.from(text, "utf8")]);
  const head = Buffer.alloc(10);
  head.write(id, 0, "ascii");
  synchsafe(body.length).copy(head, 4);
  return Buffer.concat([head, body]);
}

/**
 * An MPEG-1 Layer III stream (44.1 kHz, mono, 32 kbit/s) of `seconds` seconds of
 * digital silence behind an ID3v2.4 tag. Frames with empty side information decode to
 * silence in every decoder, which keeps the stand-in free of an encoder.
 */
export function silentMp3(seconds: number, tags: { title: string; artist: string; album: string }): Buffer {
  const frames: Buffer[] = [];
  const frameCount = Math.ceil((seconds * 44100) / 1152);
  let remainder = 0;
  for (let i = 0; i < frameCount; i++) {
    // 144 * 32000 / 44100 = 104.489...: pad one byte whenever the fraction carries over.
    remainder += (144 * 32000) % 44100;
    let padding = 0;
    if (remainder >= 44100) {
      remainder -= 44100;
      padding = 1;
    }
    const length = Math.floor((144 * 32000) / 44100) + padding;
    const frame = Buffer.alloc(length);
    frame[0] = 0xff;
    frame[1] = 0xfb; // MPEG-1, Layer III, no CRC
    frame[2] = 0x10 | (padding << 1); // 32 kbit/s, 44.1 kHz
    frame[3] = 0xc0; // mono
    frames.push(frame);
  }
  const tagFrames = Buffer.concat([id3TextFrame("TIT2", tags.title), id3TextFrame("TPE1", tags.artist), id3TextFrame("TALB", tags.album)]);
  const tagHeader = Buffer.concat([Buffer.from("ID3", "ascii"), Buffer.from([4, 0, 0]), synchsafe(tagFrames.length)]);
  return Buffer.concat([tagHeader, tagFrames, ...frames]);
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(buf: Buffer): number {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type: string, data: Buffer): Buffer {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const typeAndData = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typeAndData));
  return Buffer.concat([len, typeAndData, crc]);
}

/** A square RGB PNG with a diagonal gradient between two colours ([r, g, b] each). */
export function gradientPng(size: number, from: [number, number, number], to: [number, number, number]): Buffer {
  const rows: Buffer[] = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 3);
    for (let x = 0; x < size; x++) {
      const t = (x + y) / (2 * (size - 1 || 1));
      for (let c = 0; c < 3; c++) row[1 + x * 3 + c] = Math.round(from[c]! + (to[c]! - from[c]!) * t);
    }
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", ihdr),
    pngChunk("IDAT", deflateSync(Buffer.concat(rows))),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
}

/** Content type of an audio body by its file extension. */
export function audioContentType(format: string): string {
  switch (format.toLowerCase()) {
    case "mp3":
      return "audio/mpeg";
    case "flac":
      return "audio/flac";
    case "wav":
      return "audio/wav";
    case "ogg":
      return "audio/ogg";
    case "m4a":
      return "audio/mp4";
    default:
      return "application/octet-stream";
  }
}

/** Content type of a picture by its leading bytes. */
export function pictureContentType(bytes: Buffer): string {
  if (bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return "image/png";
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return "image/jpeg";
  if (bytes.subarray(0, 4).toString("ascii") === "GIF8") return "image/gif";
  if (bytes.subarray(0, 4).toString("ascii") === "RIFF" && bytes.subarray(8, 12).toString("ascii") === "WEBP") return "image/webp";
  return "application/octet-stream";
}
