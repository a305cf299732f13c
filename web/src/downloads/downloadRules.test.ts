import { describe, expect, it } from "vitest";
import { downloadNotice, downloadOutcome, type DownloadOutcome } from "./downloadRules";

describe("downloadOutcome", () => {
  const record = { songId: 1, title: "a", fileName: "a.mp3", filePath: "/d/a.mp3", fileSize: 1 };
  it.each<[string, typeof record | undefined, boolean, DownloadOutcome]>([
    ["a saved file, inside the shell", record, true, "saved"],
    ["a saved file, in the browser", record, false, "saved"],
    ["no file, inside the shell: the save dialog was cancelled", undefined, true, "cancelled"],
    ["no file, in the browser: the browser saves it", undefined, false, "started"],
  ])("%s", (_name, saved, inShell, outcome) => {
    expect(downloadOutcome(saved, inShell)).toBe(outcome);
  });
});

describe("downloadNotice", () => {
  it.each<[DownloadOutcome, string | undefined, string]>([
    ["saved", "晴天", "已保存「晴天」到本地"],
    ["cancelled", "晴天", "已取消下载「晴天」"],
    ["started", "晴天", "已开始下载「晴天」"],
    ["saved", "", "已保存「」到本地"],
    ["saved", undefined, "已保存到本地"],
    ["cancelled", undefined, "已取消下载"],
    ["started", undefined, "已开始下载"],
  ])("%s with title %j", (outcome, title, text) => {
    expect(downloadNotice(outcome, title)).toBe(text);
  });
});
