// Repair of service texts that reach the page as UTF-8 bytes read as Windows-1252.

/** Characters Windows-1252 puts at bytes 0x80 to 0x9F (five positions are undefined). */
const CP1252_HIGH: Record<number, number> = {
  0x20ac: 0x80,
  0x201a: 0x82,
  0x0192: 0x83,
  0x201e: 0x84,
  0x2026: 0x85,
  0x2020: 0x86,
  0x2021: 0x87,
  0x02c6: 0x88,
  0x2030: 0x89,
  0x0160: 0x8a,
  0x2039: 0x8b,
  0x0152: 0x8c,
  0x017d: 0x8e,
  0x2018: 0x91,
  0x2019: 0x92,
  0x201c: 0x93,
  0x201d: 0x94,
  0x2022: 0x95,
  0x2013: 0x96,
  0x2014: 0x97,
  0x02dc: 0x98,
  0x2122: 0x99,
  0x0161: 0x9a,
  0x203a: 0x9b,
  0x0153: 0x9c,
  0x017e: 0x9e,
  0x0178: 0x9f,
};

const NEEDS_REPAIR = /[\u00c2-\u00ff\ufffd]/;
const EDGE_SPACE = /^[\s\ufeff]+|[\s\ufeff]+$/g;

function trimAll(text: string): string {
  return text.replace(EDGE_SPACE, "");
}

/** The bytes the text was read from, or null when a character cannot have come from one byte. */
function singleBytes(text: string): Uint8Array | null {
  const bytes: number[] = [];
  for (const char of text) {
    const code = char.codePointAt(0)!;
    if (code <= 0xff) bytes.push(code);
    else if (code in CP1252_HIGH) bytes.push(CP1252_HIGH[code]!);
    else return null;
  }
  return Uint8Array.from(bytes);
}

function repaired(text: string): string {
  if (!NEEDS_REPAIR.test(text)) return text;
  try {
    const bytes = singleBytes(text);
    if (!bytes) return text;
    const decoded = trimAll(new TextDecoder("utf-8").decode(bytes));
    return decoded && !decoded.includes("\ufffd") ? decoded : text;
  } catch {
    return text;
  }
}

/** A service text made readable: garbling undone, replacement characters dropped, trimmed. */
export function repairServerText(value: unknown): string {
  let text: string;
  if (typeof value === "string") text = value;
  else if (typeof value === "number" && Number.isFinite(value)) text = String(value);
  else return "";
  const result = trimAll(repaired(text).replace(/\ufffd/g, ""));
  if (!result || result.includes("锟锟")) return "";
  return result;
}
