/// <reference types="node" />
import { describe, expect, it, vi } from "vitest";
import { join } from "node:path";
import { readEmbeddedTags, TAG_HEAD_BYTES } from "./readEmbeddedTags";
import { FIRST_HEAD_READ_BYTES } from "./tagHead";
import { dir, id3, reads, setUpTagFiles, syncSafe, title, utf8, writeSong } from "./testing";

setUpTagFiles();

describe("readEmbeddedTags", () => {
  it("reads the head through the shell, a first read of far less than 16 MiB, and by upper-case extension", async () => {
    const file = writeSong("SONG.MP3", id3([title("夜曲")]));
    expect(await readEmbeddedTags({ ...file, fileFormat: "" })).toEqual({ title: "夜曲" });
    expect(reads).toEqual([{ path: file.path, maxBytes: FIRST_HEAD_READ_BYTES }]);
    expect(FIRST_HEAD_READ_BYTES).toBeLessThan(TAG_HEAD_BYTES);
  });

  it("reads on to the end of a tag larger than the first read, and no further", async () => {
    const picture = new Uint8Array(FIRST_HEAD_READ_BYTES).map((_, i) => 1 + (i % 250));
    const apicHead = [...utf8("APIC"), ...[24, 16, 8, 0].map((shift) => ((picture.length + 13) >>> shift) & 0xff), 0, 0];
    const frames = [...title("长"), ...apicHead, 0, ...utf8("image/png"), 0, 3, 0];
    const tagLength = 10 + frames.length + picture.length;
    const bytes = new Uint8Array(tagLength + 2 * FIRST_HEAD_READ_BYTES).fill(0xff);
    bytes.set([...utf8("ID3"), 3, 0, 0, ...syncSafe(tagLength - 10), ...frames]);
    bytes.set(picture, 10 + frames.length);
    const file = writeSong("long.mp3", bytes);
    const tags = await readEmbeddedTags(file);
    expect(tags?.title).toBe("长");
    expect(tags?.artwork?.bytes.length).toBe(picture.length);
    expect(reads.map((r) => r.maxBytes)).toEqual([FIRST_HEAD_READ_BYTES, tagLength]);
  });

  it.each([
    ["a wav file", "a.wav", "wav"],
    ["an m4a file", "a.m4a", ""],
  ])("never reads %s", async (_name, fileName, fileFormat) => {
    expect(await readEmbeddedTags({ path: join(dir, fileName), fileName, fileFormat })).toBeUndefined();
    expect(reads).toHaveLength(0);
  });

  it("sends a FLAC file labelled mp3 to the ID3 reader, which finds nothing", async () => {
    const file = writeSong("a.flac", new Uint8Array([0x66, 0x4c, 0x61, 0x43, 0x84, 0, 0, 0]));
    expect(await readEmbeddedTags({ ...file, fileFormat: "mp3" })).toEqual({});
  });

  it("rejects with the shell's text when the file is gone", async () => {
    await expect(readEmbeddedTags({ path: join(dir, "gone.mp3"), fileName: "gone.mp3" })).rejects.toBe("文件不存在，请重新选择");
  });

  it("gives nothing outside the shell for a file without a browser file", async () => {
    delete window.__ORVALE_SHELL__;
    expect(await readEmbeddedTags({ path: "/x/a.mp3", fileName: "a.mp3" })).toBeUndefined();
  });

  it("keeps 300 results in memory: the 301st read drops the first", async () => {
    const file = writeSong("a.mp3", id3([title("t")]));
    for (let i = 0; i <= 300; i++) await readEmbeddedTags({ ...file, modifiedAt: i });
    expect(reads).toHaveLength(301);
    await readEmbeddedTags({ ...file, modifiedAt: 300 });
    expect(reads).toHaveLength(301);
    await readEmbeddedTags({ ...file, modifiedAt: 0 });
    expect(reads).toHaveLength(302);
  });

  it("reads only the head of a browser-chosen file and never caches it", async () => {
    const tagBytes = id3([title("浏览器")]);
    const big = new Blob([tagBytes as BlobPart, new Uint8Array(TAG_HEAD_BYTES)]);
    const slice = vi.spyOn(big, "slice");
    const ref = { path: "b.mp3", fileName: "b.mp3", browserFile: big };
    expect(await readEmbeddedTags(ref)).toEqual({ title: "浏览器" });
    expect(slice.mock.calls).toEqual([[0, FIRST_HEAD_READ_BYTES]]);
    expect(reads).toHaveLength(0);
    // A file past the 16 MiB head is built in the test environment's Blob: seconds on a busy machine.
  }, 30_000);
});
