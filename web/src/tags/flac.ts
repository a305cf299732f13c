import { artworkFileName, cleanTagText, decodeBytes, normalizeLyricText } from "./text";
import type { EmbeddedTags } from "./types";

function uint32le(bytes: Uint8Array, at: number): number {
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

function uint32be(bytes: Uint8Array, at: number): number {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

const COMMENT_FIELDS: Record<string, "title" | "singer" | "album" | "genre" | "lyrics"> = {
  title: "title",
  artist: "singer",
  albumartist: "singer",
  album: "album",
  genre: "genre",
  lyrics: "lyrics",
  unsyncedlyrics: "lyrics",
  syncedlyrics: "lyrics",
};

/** One "KEY=value" Vorbis comment; each field keeps the first value met. */
export function applyVorbisComment(tags: EmbeddedTags, comment: string): void {
  const eq = comment.indexOf("=");
  if (eq <= 0) return;
  const key = comment.slice(0, eq).trim().toLowerCase();
  const value = comment.slice(eq + 1).trim();
  if (!value) return;
  const field = COMMENT_FIELDS[key];
  if (!field || tags[field]) return;
  tags[field] = field === "lyrics" ? normalizeLyricText(value) : value;
}

function readVorbisComments(tags: EmbeddedTags, data: Uint8Array): void {
  if (data.length < 8) return;
  const vendorLength = uint32le(data, 0);
  let p = 4 + vendorLength;
  if (p + 4 > data.length) return;
  const count = uint32le(data, p);
  p += 4;
  for (let i = 0; i < count && p + 4 <= data.length; i++) {
    const length = uint32le(data, p);
    p += 4;
    if (p + length > data.length) return;
    applyVorbisComment(tags, decodeBytes(data.subarray(p, p + length), "utf-8"));
    p += length;
  }
}

function readPicture(tags: EmbeddedTags, data: Uint8Array, name: string): void {
  if (data.length < 32) return;
  const mimeLength = uint32be(data, 4);
  let p = 8 + mimeLength;
  if (mimeLength === 0 || data.length - p < 20) return;
  const mimeType = cleanTagText(decodeBytes(data.subarray(8, p), "windows-1252")) || "image/jpeg";
  const descriptionLength = uint32be(data, p);
  p += 4 + descriptionLength;
  if (data.length - p < 20) return;
  p += 16; // width, height, colour depth, colour count
  const dataLength = uint32be(data, p);
  p += 4;
  if (dataLength === 0 || p + dataLength > data.length) return;
  tags.artwork = { bytes: data.slice(p, p + dataLength), mimeType, fileName: artworkFileName(name, mimeType) };
}

/** Reads the Vorbis comments and the first picture from the metadata blocks of a FLAC head. */
export function readFlacTags(bytes: Uint8Array, name: string): EmbeddedTags {
  const tags: EmbeddedTags = {};
  if (bytes.length < 4 || bytes[0] !== 0x66 || bytes[1] !== 0x4c || bytes[2] !== 0x61 || bytes[3] !== 0x43) return tags;
  let offset = 4;
  while (offset + 4 <= bytes.length) {
    const header = bytes[offset];
    const last = (header & 0x80) !== 0;
    const type = header & 0x7f;
    const length = (bytes[offset + 1] << 16) | (bytes[offset + 2] << 8) | bytes[offset + 3];
    const start = offset + 4;
    if (start + length > bytes.length) break;
    const data = bytes.subarray(start, start + length);
    if (type === 4) readVorbisComments(tags, data);
    else if (type === 6 && !tags.artwork) readPicture(tags, data, name);
    if (last) break;
    offset = start + length;
  }
  return tags;
}
