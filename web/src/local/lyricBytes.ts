import type { ByteArray } from "../native";

function toBytes(bytes: ByteArray): Uint8Array {
  return bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
}

/**
 * A lyric file's text: by its byte-order mark, else strict UTF-8, else GB18030 (the usual encoding of
 * Chinese lyric files without a mark), else lenient UTF-8 where no GB18030 decoder exists.
 */
export function decodeLyricBytes(bytes?: ByteArray | null): string | undefined {
  if (!bytes) return undefined;
  const data = toBytes(bytes);
  if (data.length >= 3 && data[0] === 0xef && data[1] === 0xbb && data[2] === 0xbf) {
    return new TextDecoder("utf-8").decode(data.subarray(3));
  }
  if (data.length >= 2 && data[0] === 0xff && data[1] === 0xfe) {
    return new TextDecoder("utf-16le").decode(data.subarray(2));
  }
  if (data.length >= 2 && data[0] === 0xfe && data[1] === 0xff) {
    return new TextDecoder("utf-16be").decode(data.subarray(2));
  }
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(data);
  } catch {
    // not UTF-8
  }
  try {
    return new TextDecoder("gb18030").decode(data);
  } catch {
    return new TextDecoder("utf-8").decode(data);
  }
}
