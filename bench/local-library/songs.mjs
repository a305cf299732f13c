// A music folder as a listener has one: mp3 files of about 3 MB (180 s of 128 kbit/s audio made by
// lame, with its Info frame), each with an ID3v2.3 tag as common taggers write it (UTF-16 texts,
// unsynchronised lyrics, a 600 x 600 JPEG cover of about 200 KB, another one per song), in
// artist/album folders. Made once per folder and kept: a marker names what the folder holds.
//   node bench/local-library/songs.mjs --files 2000 --out /work/benchdata/songs-2000
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

export const SONG_SECONDS = 180;

const singers = ["周深", "林晓", "Lin Qiao", "陈奕", "The Harbour Band", "王菲菲", "Nadia K", "许嵩然"];
const albums = ["十一月", "Tide Songs", "夜航船", "城南旧事", "Blue Hour", "山海", "Northbound", "雨季"];
const lyricsOf = (i) =>
  Array.from({ length: 24 }, (_, l) => `[${String(Math.floor(l / 6)).padStart(2, "0")}:${String((l * 10) % 60).padStart(2, "0")}.00]第${i}首 第${l + 1}行 风吹过旧城的街`).join("\n");

/** Ten songs an album, two albums a singer: 2,000 songs are 100 singers. */
export function tagsOf(i) {
  const singerIndex = Math.floor(i / 20);
  const singer = `${singers[singerIndex % singers.length]}${singerIndex >= singers.length ? ` ${Math.floor(singerIndex / singers.length) + 1}` : ""}`;
  return {
    title: `第${i + 1}首 · 晚风${i % 7 === 0 ? " (Live)" : ""}`,
    singer,
    album: `${albums[Math.floor(i / 10) % albums.length]} ${Math.floor(i / 10) + 1}`,
    genre: i % 2 ? "流行" : "Folk",
    lyrics: lyricsOf(i),
  };
}

/** A 600 x 600 JPEG of about 200 KB (a gradient under grain, cjpeg at quality 80), another one per song. */
export function cover(i) {
  const size = 600;
  const pixels = Buffer.alloc(size * size * 3);
  let x = (0x9e3779b9 ^ (i * 2654435761)) >>> 0 || 1;
  const hue = (i * 47) % 256;
  for (let y = 0; y < size; y++) {
    for (let c = 0; c < size; c++) {
      x ^= x << 13;
      x ^= x >>> 17;
      x ^= x << 5;
      const grain = x & 0xff;
      const at = (y * size + c) * 3;
      pixels[at] = ((c * 255) / size + hue + grain * 0.5) & 0xff;
      pixels[at + 1] = ((y * 255) / size + grain * 0.4) & 0xff;
      pixels[at + 2] = (((c + y) * 128) / size + 255 - hue + grain * 0.6) & 0xff;
    }
  }
  const ppm = Buffer.concat([Buffer.from(`P6\n${size} ${size}\n255\n`, "latin1"), pixels]);
  return execFileSync("cjpeg", ["-quality", "80"], { input: ppm, maxBuffer: 1 << 24 });
}

const be32 = (n) => Buffer.from([(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff]);
const syncSafe = (n) => Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
const utf16 = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, "utf16le")]);
const id3Frame = (id, body) => Buffer.concat([Buffer.from(id, "latin1"), be32(body.length), Buffer.from([0, 0]), body]);
const textFrame = (id, text) => id3Frame(id, Buffer.concat([Buffer.from([1]), utf16(text)]));

/** An ID3v2.3 tag as common taggers write it (UTF-16 texts, USLT, APIC) with some padding. */
export function id3Tag(tags, picture) {
  const frames = Buffer.concat([
    textFrame("TIT2", tags.title),
    textFrame("TPE1", tags.singer),
    textFrame("TALB", tags.album),
    textFrame("TCON", tags.genre),
    id3Frame("USLT", Buffer.concat([Buffer.from([1]), Buffer.from("chi"), utf16(""), Buffer.from([0, 0]), utf16(tags.lyrics)])),
    id3Frame("APIC", Buffer.concat([Buffer.from([0]), Buffer.from("image/jpeg\0", "latin1"), Buffer.from([3, 0]), picture])),
    Buffer.alloc(2048),
  ]);
  return Buffer.concat([Buffer.from("ID3", "latin1"), Buffer.from([3, 0, 0]), syncSafe(frames.length), frames]);
}

/** 180 s of stereo music-like sound (chords over pink noise) encoded by lame at 128 kbit/s CBR. */
function encodedAudio(work, variant) {
  const wav = path.join(work, `base-${variant}.wav`);
  const mp3 = path.join(work, `base-${variant}.mp3`);
  if (!existsSync(mp3)) {
    const root = 110 * 2 ** (variant / 12);
    execFileSync("sox", [
      "-n", "-r", "44100", "-b", "16", "-c", "2", wav,
      "synth", String(SONG_SECONDS), "sine", String(root), "sine", String(root * 1.25), "pinknoise", "vol", "0.4",
    ]);
    execFileSync("lame", ["--quiet", "-b", "128", "--cbr", wav, mp3]);
  }
  return readFileSync(mp3);
}

/**
 * Makes (or finds made) `files` songs under `root`; gives the folder and the files' paths in the
 * walk's usual order. Four audio bodies, each another key, so files do not all share one.
 */
export function makeSongs(root, files) {
  const marker = path.join(root, `made-${files}-mp3-180s-v1.json`);
  if (existsSync(marker)) return JSON.parse(readFileSync(marker, "utf8"));
  const music = path.join(root, "music");
  const work = path.join(root, "work");
  mkdirSync(music, { recursive: true });
  mkdirSync(work, { recursive: true });
  const audio = [0, 3, 5, 7].map((variant) => encodedAudio(work, variant));
  const all = [];
  for (let i = 0; i < files; i++) {
    const tags = tagsOf(i);
    const dir = path.join(music, tags.singer, tags.album);
    mkdirSync(dir, { recursive: true });
    const file = path.join(dir, `${String((i % 10) + 1).padStart(2, "0")} ${tags.singer} - ${tags.title.replace(/[ ·()]/g, "_")}.mp3`);
    writeFileSync(file, Buffer.concat([id3Tag(tags, cover(i)), audio[i % audio.length]]));
    all.push(file);
  }
  const made = { folder: music, all };
  writeFileSync(marker, JSON.stringify(made));
  return made;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({ options: { files: { type: "string", default: "200" }, out: { type: "string" } } });
  if (!values.out) throw new Error("--out FOLDER is needed");
  const made = makeSongs(path.resolve(values.out), Number(values.files));
  console.log(`${made.all.length} songs in ${made.folder}`);
}
