import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "../native/testing";
import { playableSource } from "../shared/localFile";
import { buildLocalSong } from "./localSong";

afterEach(() => {
  removeFakeShell();
});

describe("buildLocalSong without tags", () => {
  it.each([
    ["singer - title in an album folder", "周杰伦 - 晴天.mp3", "/music/周杰伦/叶惠美/周杰伦 - 晴天.mp3", "晴天", "周杰伦", "叶惠美"],
    [
      "the same file in a folder named like the title",
      "周杰伦 - 晴天.mp3",
      "/music/x/晴天/周杰伦 - 晴天.mp3",
      "晴天",
      "周杰伦",
      "本地音乐",
    ],
    ["no dash, two segments", "song.mp3", "/music/song.mp3", "song", "本地音乐", "music"],
    ["no dash, three or more segments", "song.flac", "D:\\歌手\\专辑\\song.flac", "song", "歌手", "专辑"],
    ["a dash at the start belongs to the stem", "-intro.mp3", "/a/b/c/-intro.mp3", "-intro", "b", "c"],
    ["a dash at the end belongs to the stem", "intro-.mp3", "/intro-.mp3", "intro-", "本地音乐", "本地音乐"],
    ["blank around the dash", "A  -  B-C.mp3", "/x/A  -  B-C.mp3", "B-C", "A", "x"],
  ])("%s", (_name, fileName, path, title, singer, album) => {
    const song = buildLocalSong({ fileName, path, fileSize: 10, fileFormat: "mp3", modifiedAt: 5, metadataKey: "k" });
    expect({ title: song.title, singer: song.singerName, album: song.albumTitle }).toEqual({ title, singer, album });
    expect(song).toMatchObject({ id: path, localPath: path, sourceType: "local", localMetadataKey: "k" });
  });

  it("prefers trimmed tags, then the lyric file, and takes the cover address", () => {
    const song = buildLocalSong({
      fileName: "a - b.mp3",
      path: "/x/y/a - b.mp3",
      fileSize: 1,
      fileFormat: "mp3",
      modifiedAt: 0,
      sidecarLyricText: "sidecar",
      metadataKey: "k",
      metadata: { title: " 标题 ", singer: " ", album: "专辑", lyrics: "  ", coverUrl: "blob:c" },
    });
    expect(song).toMatchObject({ title: "标题", singerName: "a", albumTitle: "专辑", lyricText: "sidecar", coverUrl: "blob:c" });
  });

  it("plays inside the shell from the shell's address, outside only from an object address", () => {
    const outside = buildLocalSong({ fileName: "a.mp3", path: "/m/a.mp3", fileSize: 1, fileFormat: "mp3", modifiedAt: 0 });
    expect(playableSource(outside)).toBe("");
    expect(playableSource({ ...outside, browserObjectUrl: "blob:x" })).toBe("blob:x");
    installFakeShell();
    const inside = buildLocalSong({ fileName: "a.mp3", path: "/m/a.mp3", fileSize: 1, fileFormat: "mp3", modifiedAt: 0 });
    expect(inside.localAssetUrl).toBe("file:///m/a.mp3");
    expect(playableSource({ ...outside })).toBe("file:///m/a.mp3");
  });
});
