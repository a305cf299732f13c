/** Text helpers shared by the tag readers and the lyric converters. */
import { baseNameWithoutExtension } from "../shared/localFile";

const decoders = new Map<string, TextDecoder>();

function decoder(label: string): TextDecoder {
  let found = decoders.get(label);
  if (!found) {
    found = new TextDecoder(label);
    decoders.set(label, found);
  }
  return found;
}

// windows-1252 characters of the bytes 0x80-0x9F (0 = undefined, kept as the C1 control).
const CP1252_HIGH = [
  0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017d, 0, 0, 0x2018, 0x2019,
  0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178,
];

/**
 * ISO-8859-1 as the web platform reads that label: windows-1252. Done by table because some
 * runtimes' decoders map 0x80-0x9F to C1 controls instead.
 */
function decodeWindows1252(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 4096) {
    const chunk = bytes.subarray(i, i + 4096);
    const codes = new Array<number>(chunk.length);
    for (let j = 0; j < chunk.length; j++) {
      const b = chunk[j];
      codes[j] = b >= 0x80 && b <= 0x9f ? CP1252_HIGH[b - 0x80] || b : b;
    }
    out += String.fromCharCode(...codes);
  }
  return out;
}

/** Decodes with the web platform's decoder for `label` (replacement characters for bad input). */
export function decodeBytes(bytes: Uint8Array, label: string): string {
  if (label === "windows-1252") return decodeWindows1252(bytes);
  return decoder(label).decode(bytes);
}

/** Removes every NUL and trims white space (Unicode spaces, line breaks, U+FEFF) at both ends. */
export function cleanTagText(text: string): string {
  return text.replace(/\u0000/g, "").trim();
}

/** Drops one leading BOM, turns CR LF and lone CR into LF, and trims. */
export function normalizeLyricText(text?: string | null): string {
  if (!text) return "";
  let out = text.startsWith("\uFEFF") ? text.slice(1) : text;
  out = out.replace(/\r\n/g, "\n").replace(/\r/g, "\n");
  return out.trim();
}

export function artworkFileName(sourceName: string, mimeType: string): string {
  const ext = mimeType.includes("png") ? "png" : mimeType.includes("webp") ? "webp" : "jpg";
  return `${baseNameWithoutExtension(sourceName)}-cover.${ext}`;
}
