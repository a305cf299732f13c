import { id3v2End, MP3_FRAMES_LOOKAHEAD } from "./audioHeader";

/**
 * How many bytes of a file's head the tag readers look at, worked out from the bytes already read:
 * the ID3v2 header gives the tag's length (and the mp3 frames that give the duration follow it),
 * the FLAC metadata blocks give theirs one after another (STREAMINFO, with the duration, first).
 * Reading that much, never more than the cap, gives the readers exactly what a read of the whole
 * cap would give them, without carrying the audio behind the tag across the bridge.
 */

/**
 * The first read: the ID3v2 header, or the FLAC blocks before a cover (stream info, seek table,
 * comments with lyrics), and the whole of a tag with a cover of usual size. Over the bridge one call
 * costs about as much as a few hundred KiB of reply, and a tag that goes on past the first read is
 * read again whole by the second call, from the head: so the first read holds what most real tags
 * need (texts, lyrics and a cover of up to about 250 KB), and a larger tag costs one call more.
 */
export const FIRST_HEAD_READ_BYTES = 256 * 1024;

function isFlac(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x66 && bytes[1] === 0x4c && bytes[2] === 0x61 && bytes[3] === 0x43;
}

function isId3(bytes: Uint8Array): boolean {
  return bytes.length >= 10 && bytes[0] === 0x49 && bytes[1] === 0x44 && bytes[2] === 0x33;
}

/** FLAC block types the reader takes something from (Vorbis comment, picture). */
const READ_BLOCK_TYPES = new Set([4, 6]);

/**
 * The length of head the reader of `format` needs, given the first `bytes` of the file; a value at
 * most `bytes.length` means the bytes at hand are enough. `lookahead` is how much to ask for when
 * only the next block header is missing (its length is unknown until it is read).
 */
export function tagHeadBytesNeeded(format: string, bytes: Uint8Array, lookahead = FIRST_HEAD_READ_BYTES): number {
  if (format === "mp3") {
    // Fewer than 10 bytes or no marker: the reader gives empty tags whatever follows, and the
    // frames that tell the duration begin at once.
    if (!isId3(bytes)) return 0;
    // The first frames after the tag tell the duration: a count header, or their bit rate.
    return id3v2End(bytes) + MP3_FRAMES_LOOKAHEAD;
  }
  if (format !== "flac" || !isFlac(bytes)) return 0;
  let offset = 4;
  for (;;) {
    if (offset + 4 > bytes.length) return offset + lookahead;
    const header = bytes[offset];
    const last = (header & 0x80) !== 0;
    const length = (bytes[offset + 1] << 16) | (bytes[offset + 2] << 8) | bytes[offset + 3];
    const end = offset + 4 + length;
    if (end > bytes.length) {
      // A last block the reader skips changes nothing: it need not be read.
      if (last && !READ_BLOCK_TYPES.has(header & 0x7f)) return 0;
      return last ? end : end + 4;
    }
    if (last) return 0;
    offset = end;
  }
}

/**
 * Reads the head of a file in as few and as small reads as its tags allow: a first read, then
 * (only when the tag goes on past it) a read of exactly the length the tag says it needs, never
 * past `cap`. `read(n)` gives the first n bytes of the file, or fewer when the file is shorter.
 */
export async function readTagHead(
  format: string,
  cap: number,
  read: (maxBytes: number) => Promise<Uint8Array | null>,
): Promise<Uint8Array | null> {
  let want = Math.min(FIRST_HEAD_READ_BYTES, cap);
  let bytes = await read(want);
  while (bytes && bytes.length >= want && want < cap) {
    const need = tagHeadBytesNeeded(format, bytes);
    if (need <= bytes.length) break;
    want = Math.min(cap, need);
    bytes = await read(want);
  }
  return bytes;
}
