/**
 * The length of an mp3 or FLAC file from the head the tag reader already holds: FLAC's STREAMINFO
 * block counts the samples, an mp3's first MPEG frame after the ID3v2 tag either carries a frame
 * count (a Xing/Info or VBRI header) or, without one, lets the bit rate be read off the frames.
 * Setting up a media element to learn one duration costs the web process tens of milliseconds of
 * its main thread; these bytes cost nothing more. Nothing when the head does not settle it (no
 * frame found, a free-format stream, no file size for a stream without a count): the caller then
 * asks a media element.
 */

/**
 * How many bytes past the ID3v2 tag the mp3 rule wants: the first frame with its count header (at
 * most 1,441 bytes), and without one about a second of frames to take the bit rate from.
 */
export const MP3_FRAMES_LOOKAHEAD = 16 * 1024;

// Bit rates in kbit/s by [MPEG-1 or not][layer 1-3][index].
const BITRATES_V1 = [
  [],
  [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
  [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
  [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
];
const BITRATES_V2 = [
  [],
  [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
  [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
  [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
];
// Sample rates by the version bits (0 = MPEG-2.5, 2 = MPEG-2, 3 = MPEG-1).
const SAMPLE_RATES: Record<number, number[]> = { 0: [11025, 12000, 8000], 2: [22050, 24000, 16000], 3: [44100, 48000, 32000] };

export interface MpegFrame {
  /** 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5. */
  version: number;
  layer: number;
  bitrate: number;
  sampleRate: number;
  samplesPerFrame: number;
  mono: boolean;
  length: number;
}

/** The MPEG audio frame header at `at`, or nothing when the four bytes are none (or free format). */
export function parseFrameHeader(bytes: Uint8Array, at: number): MpegFrame | null {
  if (at + 4 > bytes.length) return null;
  const b1 = bytes[at + 1];
  const b2 = bytes[at + 2];
  if (bytes[at] !== 0xff || (b1 & 0xe0) !== 0xe0) return null;
  const version = (b1 >> 3) & 3;
  const layer = 4 - ((b1 >> 1) & 3);
  const bitrateIndex = b2 >> 4;
  const rateIndex = (b2 >> 2) & 3;
  if (version === 1 || layer === 4 || bitrateIndex === 0 || bitrateIndex === 15 || rateIndex === 3) return null;
  const bitrate = (version === 3 ? BITRATES_V1 : BITRATES_V2)[layer][bitrateIndex] * 1000;
  const sampleRate = SAMPLE_RATES[version][rateIndex];
  const padding = (b2 >> 1) & 1;
  const samplesPerFrame = layer === 1 ? 384 : layer === 3 && version !== 3 ? 576 : 1152;
  const length =
    layer === 1
      ? (Math.floor((12 * bitrate) / sampleRate) + padding) * 4
      : Math.floor(((samplesPerFrame / 8) * bitrate) / sampleRate) + padding;
  return { version, layer, bitrate, sampleRate, samplesPerFrame, mono: bytes[at + 3] >> 6 === 3, length };
}

function syncSafe(bytes: Uint8Array, at: number): number {
  return ((bytes[at] & 0x7f) << 21) | ((bytes[at + 1] & 0x7f) << 14) | ((bytes[at + 2] & 0x7f) << 7) | (bytes[at + 3] & 0x7f);
}

function uint32be(bytes: Uint8Array, at: number): number {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

/** Whether the bytes at `at` spell `text` (ASCII). */
export function isText(bytes: Uint8Array, at: number, text: string): boolean {
  if (at + text.length > bytes.length) return false;
  for (let i = 0; i < text.length; i++) if (bytes[at + i] !== text.charCodeAt(i)) return false;
  return true;
}

/** Where the audio begins: after every ID3v2 tag at the head (some files carry two), footers included. */
export function id3v2End(bytes: Uint8Array): number {
  let at = 0;
  while (at + 10 <= bytes.length && isText(bytes, at, "ID3")) {
    const footer = bytes[at + 3] === 4 && (bytes[at + 5] & 0x10) !== 0 ? 10 : 0;
    at += 10 + syncSafe(bytes, at + 6) + footer;
  }
  return at;
}

function sameStream(a: MpegFrame, b: MpegFrame): boolean {
  return a.version === b.version && a.layer === b.layer && a.sampleRate === b.sampleRate;
}

/**
 * The first frame at or after `from`: a header whose next frame also begins where its length says
 * (or whose frame ends the bytes at hand), so that a stray FF Ex byte pair in junk before the audio
 * is not taken for one.
 */
function firstFrame(bytes: Uint8Array, from: number): { at: number; frame: MpegFrame } | null {
  for (let at = from; at + 4 <= bytes.length; at++) {
    if (bytes[at] !== 0xff) continue;
    const frame = parseFrameHeader(bytes, at);
    if (!frame) continue;
    const next = at + frame.length;
    if (next + 4 > bytes.length) {
      if (next === bytes.length || hasCountHeader(bytes, at, frame)) return { at, frame };
      continue;
    }
    const following = parseFrameHeader(bytes, next);
    if (following && sameStream(frame, following)) return { at, frame };
  }
  return null;
}

/** Where a Xing/Info header sits in a Layer III frame: after the side information. */
function xingOffset(frame: MpegFrame): number {
  if (frame.version === 3) return frame.mono ? 21 : 36;
  return frame.mono ? 13 : 21;
}

function hasCountHeader(bytes: Uint8Array, at: number, frame: MpegFrame): boolean {
  return frameCount(bytes, at, frame) !== undefined;
}

/** The frame count of a Xing/Info or VBRI header in the frame at `at`; nothing when it has none. */
export function frameCount(bytes: Uint8Array, at: number, frame: MpegFrame): number | undefined {
  if (frame.layer === 3) {
    const xing = at + xingOffset(frame);
    if ((isText(bytes, xing, "Xing") || isText(bytes, xing, "Info")) && xing + 12 <= bytes.length) {
      const flags = uint32be(bytes, xing + 4);
      if (flags & 1) return uint32be(bytes, xing + 8);
    }
  }
  // VBRI always sits 32 bytes after the header: version, delay and quality, then bytes and frames.
  const vbri = at + 36;
  if (isText(bytes, vbri, "VBRI") && vbri + 18 <= bytes.length) return uint32be(bytes, vbri + 14);
  return undefined;
}

/**
 * The length in seconds of the mp3 whose first bytes are `bytes`, `fileSize` bytes long in all.
 * A Xing/Info or VBRI count is the figure decoders give. Without one, a head that holds the whole
 * file is counted frame by frame; else the frames at hand give the bit rate over the audio bytes
 * (one rate for a constant stream, their mean size for a variable one), the ID3v1 tag at the end
 * taken off when the head reaches it.
 */
export function mp3Duration(bytes: Uint8Array, fileSize?: number | null): number | undefined {
  const found = firstFrame(bytes, id3v2End(bytes));
  if (!found) return undefined;
  const { at, frame } = found;
  const seconds = (frames: number) => (frames * frame.samplesPerFrame) / frame.sampleRate;
  const counted = frameCount(bytes, at, frame);
  if (counted !== undefined) return counted > 0 ? seconds(counted) : undefined;

  const size = fileSize && fileSize > 0 ? fileSize : 0;
  const whole = size > 0 && bytes.length >= size;
  let end = size;
  if (whole && size >= 128 && isText(bytes, size - 128, "TAG")) end -= 128;
  // Walk the frames at hand.
  let frames = 0;
  let walked = 0;
  let constant = true;
  let p = at;
  for (;;) {
    const next = parseFrameHeader(bytes, p);
    if (!next || !sameStream(frame, next) || p + next.length > bytes.length) break;
    if (next.bitrate !== frame.bitrate) constant = false;
    frames++;
    walked += next.length;
    p += next.length;
  }
  if (whole) return frames > 0 ? seconds(frames) : undefined;
  if (end <= at) return undefined;
  const audioBytes = end - at;
  if (constant || frames === 0) return (audioBytes * 8) / frame.bitrate;
  return seconds(audioBytes / (walked / frames));
}

/** The length in seconds from a FLAC file's STREAMINFO block (total samples over the sample rate). */
export function flacDuration(bytes: Uint8Array): number | undefined {
  if (!isText(bytes, 0, "fLaC") || bytes.length < 8 + 18) return undefined;
  // STREAMINFO is always the first block.
  if ((bytes[4] & 0x7f) !== 0) return undefined;
  const d = 8;
  const sampleRate = (bytes[d + 10] << 12) | (bytes[d + 11] << 4) | (bytes[d + 12] >> 4);
  const totalSamples = (bytes[d + 13] & 0x0f) * 2 ** 32 + uint32be(bytes, d + 14);
  if (sampleRate === 0 || totalSamples === 0) return undefined;
  return totalSamples / sampleRate;
}

/** The length of a file of `format` ("mp3", "flac") from its head; nothing when the head does not say. */
export function audioDuration(format: string, bytes: Uint8Array, fileSize?: number | null): number | undefined {
  if (format === "flac") return flacDuration(bytes);
  if (format === "mp3") return mp3Duration(bytes, fileSize);
  return undefined;
}
