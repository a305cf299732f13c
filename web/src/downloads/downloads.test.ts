import { describe, expect, it } from "vitest";
import { downloadDirectory, downloadFileName } from "./downloads";
import { downloadCloudSong } from "./downloadQueries";

describe("downloadCloudSong", () => {
  it.each([
    ["a local song", { id: "/music/a.mp3", sourceType: "local" as const }],
    ["a numeric text id", { id: "12" }],
    ["a non-finite id", { id: Number.NaN }],
  ])("refuses %s before any request", async (_name, song) => {
    await expect(downloadCloudSong(song)).rejects.toBe("只能下载云端歌曲");
  });
});

describe("downloadDirectory", () => {
  it.each([
    [null, ""],
    ["  /home/u/Music  ", "/home/u/Music"],
    ["系统默认音乐目录", ""],
    [" 系统默认音乐目录 ", ""],
  ])("setting %j means %j", (stored, expected) => {
    if (stored === null) localStorage.removeItem("music.settings.downloadDir");
    else localStorage.setItem("music.settings.downloadDir", stored);
    expect(downloadDirectory()).toBe(expected);
  });
});

describe("downloadFileName", () => {
  it.each([
    ["晴天", "mp3", "晴天.mp3"],
    ["", "", "music.mp3"],
    [null, null, "music.mp3"],
    ['\\/:*?"<>|', "flac", "_________.flac"],
    ["a/b", ".flac", "a_b.flac"],
    ["  spaced  ", " .wav", "spaced..wav"],
    ["   ", "ogg", "music.ogg"],
    ["x", " ", "x.mp3"],
  ])("(%j, %j) gives %j", (title, format, expected) => {
    expect(downloadFileName(title, format)).toBe(expected);
  });
});
