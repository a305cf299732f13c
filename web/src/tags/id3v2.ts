import { artworkFileName, cleanTagText, decodeBytes, normalizeLyricText } from "./text";
import type { EmbeddedTags } from "./types";

/** ID3v2 text encodings by their encoding byte; anything unknown reads as Latin-1 (windows-1252). */
function decodeId3Text(bytes: Uint8Array, encoding: number): string {
  let text: string;
  switch (encoding) {
    case 1: {
      if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) {
        text = decodeBytes(bytes.subarray(2), "utf-16be");
      } else if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) {
        text = decodeBytes(bytes.subarray(2), "utf-16le");
      } else {
        text = decodeBytes(bytes, "utf-16le");
      }
      break;
    }
    case 2:
      text = decodeBytes(bytes, "utf-16be");
      break;
    case 3:
      text = decodeBytes(bytes, "utf-8");
      break;
    default:
      text = decodeBytes(bytes, "windows-1252");
  }
  return cleanTagText(text);
}

/**
 * Finds the end of a terminated string inside [start, end). UTF-16 strings end at a zero pair on an
 * even step from their start. Returns the terminator's position and where the next string begins.
 */
export function findTerminator(bytes: Uint8Array, start: number, end: number, encoding: number): { at: number; next: number } | null {
  if (encoding === 1 || encoding === 2) {
    for (let i = start; i + 1 < end; i += 2) {
      if (bytes[i] === 0 && bytes[i + 1] === 0) return { at: i, next: i + 2 };
    }
    return null;
  }
  for (let i = start; i < end; i++) {
    if (bytes[i] === 0) return { at: i, next: i + 1 };
  }
  return null;
}

function syncSafe(bytes: Uint8Array, at: number): number {
  return ((bytes[at] & 0x7f) << 21) | ((bytes[at + 1] & 0x7f) << 14) | ((bytes[at + 2] & 0x7f) << 7) | (bytes[at + 3] & 0x7f);
}

function uint32be(bytes: Uint8Array, at: number): number {
  return ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
}

function isFrameIdChar(code: number): boolean {
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x30 && code <= 0x39);
}

const TEXT_FRAMES: Record<string, "title" | "singer" | "album" | "genre"> = {
  TIT2: "title",
  TPE1: "singer",
  TALB: "album",
  TCON: "genre",
};

/** Undoes unsynchronisation: every FF 00 pair stands for a lone FF. */
export function removeUnsynchronisation(bytes: Uint8Array): Uint8Array {
  let at = bytes.indexOf(0xff);
  if (at < 0 || at + 1 >= bytes.length) return bytes;
  const out = new Uint8Array(bytes.length);
  out.set(bytes.subarray(0, at));
  let written = at;
  for (let i = at; i < bytes.length; i++) {
    const b = bytes[i];
    out[written++] = b;
    if (b === 0xff && bytes[i + 1] === 0x00) i++;
  }
  return out.subarray(0, written);
}

// Tag header flags (v2.3 and v2.4).
const TAG_UNSYNCHRONISED = 0x80;
const TAG_EXTENDED_HEADER = 0x40;
// v2.4 frame format flags (the second flag byte).
const FRAME24_GROUPED = 0x40;
const FRAME24_UNSYNCHRONISED = 0x02;
const FRAME24_DATA_LENGTH = 0x01;

/** Reads the ID3v2.3/2.4 tag at the head of `bytes`; `name` names the cover picture. */
export function readId3v2Tags(bytes: Uint8Array, name: string): EmbeddedTags {
  const tags: EmbeddedTags = {};
  if (bytes.length < 10 || bytes[0] !== 0x49 || bytes[1] !== 0x44 || bytes[2] !== 0x33) return tags;
  const major = bytes[3];
  const flags = bytes[5];
  let end = Math.min(bytes.length, 10 + syncSafe(bytes, 6));
  let offset = 10;
  if (major === 3 && flags & TAG_UNSYNCHRONISED) {
    // A v2.3 tag is unsynchronised as a whole, extended header and frame headers included.
    bytes = concatHead(bytes.subarray(0, 10), removeUnsynchronisation(bytes.subarray(10, end)));
    end = bytes.length;
  }
  if ((major === 3 || major === 4) && flags & TAG_EXTENDED_HEADER) {
    if (offset + 4 > end) return tags;
    // v2.3 gives the size after its own four bytes, v2.4 a sync-safe size that counts them.
    offset += major === 3 ? 4 + uint32be(bytes, offset) : syncSafe(bytes, offset);
  }
  const unsyncEveryFrame = major === 4 && (flags & TAG_UNSYNCHRONISED) !== 0;
  while (offset + 10 <= end) {
    let id = "";
    for (let i = 0; i < 4; i++) {
      const code = bytes[offset + i];
      if (!isFrameIdChar(code)) return tags;
      id += String.fromCharCode(code);
    }
    // A v2.4 size is sync-safe: the top bit of each of its bytes is not part of it. In earlier
    // versions it is a plain 32-bit number, and one with the top bit set is no real frame.
    let size: number;
    if (major === 4) {
      size = syncSafe(bytes, offset + 4);
    } else {
      size = uint32be(bytes, offset + 4);
      if (size >= 0x80000000) break;
    }
    if (size === 0) break;
    const bodyStart = offset + 10;
    const bodyEnd = bodyStart + size;
    if (bodyEnd > end) break;
    let body = bytes.subarray(bodyStart, bodyEnd);
    if (major === 4) {
      const format = bytes[offset + 9];
      if (format & FRAME24_DATA_LENGTH) {
        // The group byte and the four bytes of the data length indicator come before the data.
        body = body.subarray((format & FRAME24_GROUPED ? 1 : 0) + 4);
      }
      if (unsyncEveryFrame || format & FRAME24_UNSYNCHRONISED) body = removeUnsynchronisation(body);
    }
    readFrame(tags, id, body, name, major);
    offset = bodyEnd;
  }
  return tags;
}

function concatHead(head: Uint8Array, rest: Uint8Array): Uint8Array {
  const out = new Uint8Array(head.length + rest.length);
  out.set(head);
  out.set(rest, head.length);
  return out;
}

/**
 * A text frame's value. In v2.4 a frame may hold several values, each ended by the encoding's
 * terminator and each UTF-16 value with its own byte-order mark: each is decoded on its own and
 * they are joined with "/", as v2.3 writers put several values into one.
 */
function readTextFrame(body: Uint8Array, major: number): string {
  if (body.length === 0) return "";
  const encoding = body[0];
  if (major !== 4) {
    if (encoding === 1) return joinValues(body, encoding, startsWithMark);
    return decodeId3Text(body.subarray(1), encoding);
  }
  return joinValues(body, encoding, () => true);
}

function startsWithMark(bytes: Uint8Array, at: number): boolean {
  return at + 1 < bytes.length && ((bytes[at] === 0xff && bytes[at + 1] === 0xfe) || (bytes[at] === 0xfe && bytes[at + 1] === 0xff));
}

/**
 * The values of a text frame, each decoded on its own and joined with "/". A terminator ends a
 * value when `startsValue` says the bytes after it begin the next one: every terminator in v2.4;
 * in v2.3, whose rule knows one value, only before a byte-order mark, as taggers write several
 * UTF-16 values (each with its own mark, which would otherwise read as U+FEFF inside the text).
 */
function joinValues(body: Uint8Array, encoding: number, startsValue: (bytes: Uint8Array, at: number) => boolean): string {
  const values: string[] = [];
  let start = 1;
  let from = 1;
  while (start < body.length) {
    let term = findTerminator(body, from, body.length, encoding);
    while (term && term.next < body.length && !startsValue(body, term.next)) term = findTerminator(body, term.next, body.length, encoding);
    const value = decodeId3Text(body.subarray(start, term ? term.at : body.length), encoding);
    if (value) values.push(value);
    if (!term) break;
    start = from = term.next;
  }
  return values.join("/");
}

function readFrame(tags: EmbeddedTags, id: string, body: Uint8Array, name: string, major: number): void {
  const field = TEXT_FRAMES[id];
  if (field) {
    tags[field] = readTextFrame(body, major);
    return;
  }
  if (id === "USLT") {
    if (tags.lyrics) return;
    if (body.length <= 4) {
      tags.lyrics = "";
      return;
    }
    const encoding = body[0];
    const term = findTerminator(body, 4, body.length, encoding);
    const text = decodeId3Text(body.subarray(term ? term.next : 4), encoding);
    tags.lyrics = normalizeLyricText(text);
    return;
  }
  if (id === "TXXX") {
    if (tags.lyrics || body.length === 0) return;
    const encoding = body[0];
    const term = findTerminator(body, 1, body.length, encoding);
    if (!term || term.next >= body.length) return;
    const description = decodeId3Text(body.subarray(1, term.at), encoding);
    const value = decodeId3Text(body.subarray(term.next), encoding);
    if (description.toLowerCase() === "lyrics") tags.lyrics = normalizeLyricText(value);
    return;
  }
  if (id === "APIC") {
    if (tags.artwork || body.length === 0) return;
    const encoding = body[0];
    const mimeEnd = body.indexOf(0, 1);
    if (mimeEnd < 0) return;
    const mimeType = cleanTagText(decodeBytes(body.subarray(1, mimeEnd), "windows-1252")) || "image/jpeg";
    // Skip the MIME terminator and the picture-type byte; the first APIC that parses wins.
    const term = findTerminator(body, mimeEnd + 2, body.length, encoding);
    if (!term || term.next >= body.length) return;
    tags.artwork = {
      bytes: body.slice(term.next),
      mimeType,
      fileName: artworkFileName(name, mimeType),
    };
  }
}
