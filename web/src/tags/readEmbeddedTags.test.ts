/// <reference types="node" />
import { describe, expect, it, vi } from "vitest";
import { execFileSync } from "node:child_process";
import { statSync } from "node:fs";
import { join } from "node:path";
import { MP3_FRAMES_LOOKAHEAD } from "./audioHeader";
import { readEmbeddedTags, TAG_HEAD_BYTES } from "./readEmbeddedTags";
import { FIRST_HEAD_READ_BYTES } from "./tagHead";
import { dir, id3, reads, setUpTagFiles, syncSafe, title, utf8, writeSong, tagState } from "./testing";

setUpTagFiles();

describe("readEmbeddedTags", () => {
  it("reads the head through the shell, a first read of far less than 16 MiB, and by upper-case extension", async () => {
    const file = writeSong("SONG.MP3", id3([title("夜曲")]));
    expect(await readEmbeddedTags(tagState, { ...file, fileFormat: "" })).toEqual({ title: "夜曲" });
    expect(reads).toEqual([{ path: file.path, maxBytes: FIRST_HEAD_READ_BYTES }]);
    expect(FIRST_HEAD_READ_BYTES).toBeLessThan(TAG_HEAD_BYTES);
  });

  it("reads on to the end of a tag larger than the first read and the first frames after it, and no further", async () => {
    const picture = new Uint8Array(FIRST_HEAD_READ_BYTES).map((_, i) => 1 + (i % 250));
    const apicHead = [...utf8("APIC"), ...[24, 16, 8, 0].map((shift) => ((picture.length + 13) >>> shift) & 0xff), 0, 0];
    const frames = [...title("长"), ...apicHead, 0, ...utf8("image/png"), 0, 3, 0];
    const tagLength = 10 + frames.length + picture.length;
    const bytes = new Uint8Array(tagLength + 2 * FIRST_HEAD_READ_BYTES).fill(0xff);
    bytes.set([...utf8("ID3"), 3, 0, 0, ...syncSafe(tagLength - 10), ...frames]);
    bytes.set(picture, 10 + frames.length);
    const file = writeSong("long.mp3", bytes);
    const tags = await readEmbeddedTags(tagState, file);
    expect(tags?.title).toBe("长");
    expect(tags?.artwork?.bytes.length).toBe(picture.length);
    expect(reads.map((r) => r.maxBytes)).toEqual([FIRST_HEAD_READ_BYTES, tagLength + MP3_FRAMES_LOOKAHEAD]);
  });

  describe("durations of real files, with their tags", () => {
    const run = (command: string, args: string[]) => execFileSync(command, args, { stdio: ["ignore", "pipe", "pipe"] });
    const ffprobe = (path: string) =>
      Number(run("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path]).toString());
    const made = (name: string) => {
      const path = join(dir, name);
      return { path, fileName: name, fileSize: statSync(path).size, modifiedAt: 1, fileFormat: name.split(".").pop() };
    };

    it.each([
      // A cover of about 500 KB: the frames come with the second read.
      ["a VBR mp3 behind a tag larger than the first read", "big.mp3", 2, true],
      ["a CBR mp3 without a count header behind a small tag", "cbr.mp3", 1, false],
      // Its reads are the FLAC blocks' own (STREAMINFO comes first): not counted here.
      ["a FLAC file with a cover", "song.flac", null, true],
    ])("%s", async (_name, fileName, readCount, withCover) => {
      run("sox", ["-n", "-r", "44100", "-b", "16", "-c", "2", join(dir, "src.wav"), "synth", "6.5", "pinknoise"]);
      run("ffmpeg", [
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        "nullsrc=s=600x600,geq=random(1)*255:128:128",
        "-frames:v",
        "1",
        join(dir, "big.png"),
      ]);
      if (fileName === "big.mp3") {
        run("lame", ["-S", "-V", "3", join(dir, "src.wav"), join(dir, "plain.mp3")]);
        run("ffmpeg", [
          "-v",
          "error",
          "-y",
          "-i",
          join(dir, "plain.mp3"),
          "-i",
          join(dir, "big.png"),
          "-map",
          "0",
          "-map",
          "1",
          "-c",
          "copy",
          "-id3v2_version",
          "3",
          "-metadata",
          "title=晴天",
          join(dir, fileName),
        ]);
      } else if (fileName === "cbr.mp3") {
        run("lame", ["-S", "-t", "-b", "96", "--tt", "晴天", "--add-id3v2", join(dir, "src.wav"), join(dir, fileName)]);
      } else {
        run("ffmpeg", [
          "-v",
          "error",
          "-y",
          "-i",
          join(dir, "src.wav"),
          "-i",
          join(dir, "big.png"),
          "-map",
          "0",
          "-map",
          "1",
          "-c:v",
          "copy",
          "-disposition:v",
          "attached_pic",
          "-metadata",
          "title=晴天",
          join(dir, fileName),
        ]);
      }
      const file = made(fileName);
      const tags = await readEmbeddedTags(tagState, file);
      expect(tags?.title).toBe("晴天");
      expect(Boolean(tags?.artwork)).toBe(withCover);
      expect(Math.abs(tags!.duration! - ffprobe(file.path))).toBeLessThan(1);
      if (readCount !== null) expect(reads).toHaveLength(readCount);
    });
  });

  it.each([
    ["a wav file", "a.wav", "wav"],
    ["an m4a file", "a.m4a", ""],
  ])("never reads %s", async (_name, fileName, fileFormat) => {
    expect(await readEmbeddedTags(tagState, { path: join(dir, fileName), fileName, fileFormat })).toBeUndefined();
    expect(reads).toHaveLength(0);
  });

  it("sends a FLAC file labelled mp3 to the ID3 reader, which finds nothing", async () => {
    const file = writeSong("a.flac", new Uint8Array([0x66, 0x4c, 0x61, 0x43, 0x84, 0, 0, 0]));
    expect(await readEmbeddedTags(tagState, { ...file, fileFormat: "mp3" })).toEqual({});
  });

  it("rejects with the shell's text when the file is gone", async () => {
    await expect(readEmbeddedTags(tagState, { path: join(dir, "gone.mp3"), fileName: "gone.mp3" })).rejects.toBe("文件不存在，请重新选择");
  });

  it("gives nothing outside the shell for a file without a browser file", async () => {
    delete window.__ORVALE_SHELL__;
    expect(await readEmbeddedTags(tagState, { path: "/x/a.mp3", fileName: "a.mp3" })).toBeUndefined();
  });

  it("keeps 300 results in memory: the 301st read drops the first", async () => {
    const file = writeSong("a.mp3", id3([title("t")]));
    for (let i = 0; i <= 300; i++) await readEmbeddedTags(tagState, { ...file, modifiedAt: i });
    expect(reads).toHaveLength(301);
    await readEmbeddedTags(tagState, { ...file, modifiedAt: 300 });
    expect(reads).toHaveLength(301);
    await readEmbeddedTags(tagState, { ...file, modifiedAt: 0 });
    expect(reads).toHaveLength(302);
  });

  it("reads only the head of a browser-chosen file and never caches it", async () => {
    const tagBytes = id3([title("浏览器")]);
    const big = new Blob([tagBytes as BlobPart, new Uint8Array(TAG_HEAD_BYTES)]);
    const slice = vi.spyOn(big, "slice");
    const ref = { path: "b.mp3", fileName: "b.mp3", browserFile: big };
    expect(await readEmbeddedTags(tagState, ref)).toEqual({ title: "浏览器" });
    expect(slice.mock.calls).toEqual([[0, FIRST_HEAD_READ_BYTES]]);
    expect(reads).toHaveLength(0);
    // A file past the 16 MiB head is built in the test environment's Blob: seconds on a busy machine.
  }, 30_000);
});
