// Generated file heads: ID3v2.3 tags (text frames, lyrics, a cover) and FLAC metadata blocks.
const enc = new TextEncoder();
const utf8 = (t: string) => Array.from(enc.encode(t));
const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
const be32 = (n: number) => [(n >>> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
const le32 = (n: number) => [n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, (n >>> 24) & 0xff];

function cover(size: number, seed: number): number[] {
  const bytes = new Array<number>(size);
  bytes[0] = 0xff;
  bytes[1] = 0xd8;
  for (let i = 2; i < size; i++) bytes[i] = (i * 31 + seed) & 0xff;
  return bytes;
}

function lyrics(i: number): string {
  return Array.from({ length: 40 }, (_, k) => `[00:${String(k).padStart(2, "0")}.00]第${i}首 第${k}行歌词`).join("\n");
}

// One silent MPEG-1 layer III frame (128 kbit/s, 44.1 kHz) so that peers find the audio start.
function mpegFrame(): number[] {
  const frame = new Array<number>(417).fill(0);
  frame[0] = 0xff;
  frame[1] = 0xfb;
  frame[2] = 0x90;
  frame[3] = 0x64;
  return frame;
}

export function mp3Head(i: number, coverBytes: number): Uint8Array {
  const frame = (id: string, body: number[]) => [...utf8(id), ...be32(body.length), 0, 0, ...body];
  const frames = [
    frame("TIT2", [3, ...utf8(`歌曲 ${i}`)]),
    frame("TPE1", [3, ...utf8(`歌手 ${i % 97}`)]),
    frame("TALB", [3, ...utf8(`专辑 ${i % 31}`)]),
    frame("TCON", [3, ...utf8("Pop")]),
    frame("USLT", [3, ...utf8("chi"), 0, ...utf8(lyrics(i))]),
    frame("APIC", [0, ...utf8("image/jpeg"), 0, 3, 0, ...cover(coverBytes, i)]),
  ].flat();
  const padding = new Array<number>(256).fill(0);
  const body = [...frames, ...padding];
  return new Uint8Array([...utf8("ID3"), 3, 0, 0, ...syncSafe(body.length), ...body, ...mpegFrame(), ...mpegFrame()]);
}

export function flacHead(i: number, coverBytes: number): Uint8Array {
  const block = (type: number, data: number[], last = false) => [(last ? 0x80 : 0) | type, (data.length >> 16) & 0xff, (data.length >> 8) & 0xff, data.length & 0xff, ...data];
  const streamInfo = [0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x0a, 0xc4, 0x42, 0xf0, 0, 0, 0, 0, ...new Array(16).fill(0)];
  const comments = [`TITLE=歌曲 ${i}`, `ARTIST=歌手 ${i % 97}`, `ALBUM=专辑 ${i % 31}`, "GENRE=Pop", `LYRICS=${lyrics(i)}`];
  const vendor = utf8("bench");
  const vorbis = [...le32(vendor.length), ...vendor, ...le32(comments.length), ...comments.flatMap((c) => [...le32(utf8(c).length), ...utf8(c)])];
  const mime = utf8("image/jpeg");
  const pic = cover(coverBytes, i);
  const picture = [...be32(3), ...be32(mime.length), ...mime, ...be32(0), ...be32(500), ...be32(500), ...be32(24), ...be32(0), ...be32(pic.length), ...pic];
  return new Uint8Array([...utf8("fLaC"), ...block(0, streamInfo), ...block(4, vorbis), ...block(6, picture, true), 0xff, 0xf8, 0x69, 0x08]);
}
