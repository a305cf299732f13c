import { describe, expect, it } from "vitest";
import { inferTagsFromPath, parseUploadMode, sameText } from "./uploadEntryRules";

describe("small helpers", () => {
  it("compares texts trimmed and case-blind", () => {
    expect(sameText("  Lin ", "lin")).toBe(true);
    expect(sameText("Lin", "Lynn")).toBe(false);
  });

  it.each([
    ["filename", "filename"],
    ["manual", "manual"],
    ["smart", "smart"],
    ["MANUAL", "smart"],
    [null, "smart"],
  ])("stored mode %s reads as %s", (stored, mode) => expect(parseUploadMode(stored)).toBe(mode));
});

describe("inference from a path", () => {
  it.each([
    ["D:\\Music\\Band_X - Night Road - Blue Hour.flac", "smart", "Band X", "Night Road", "Blue Hour"],
    ["D:\\Music\\Pop\\Lin - River.mp3", "smart", "Lin", "", "River"],
    ["D:\\Music\\Lin\\First Light\\03 River.mp3", "filename", "Lin", "First Light", "03 River"],
    ["D:\\Music\\A-B - C - D.mp3", "smart", "A", "B", "C - D"],
    ["/music/x/y/a--b.mp3", "smart", "a", "", "-b"],
    ["/music/x/y/- lead - title.mp3", "smart", "- lead", "", "title"],
    ["/music/x/y/trail -.mp3", "smart", "x", "y", "trail -"],
    ["river.mp3", "smart", "", "", "river"],
    ["D:\\river.mp3", "filename", "", "", "river"],
    ["D:\\Music\\Lin\\First Light\\Lin - River.mp3", "manual", "", "", "Lin - River"],
    ["/a/b/c/__under__score__.mp3", "manual", "", "", "__under__score__"],
    ["/a/b/c/__under__score__.mp3", "smart", "b", "c", "under score"],
  ])("%s in %s: %s / %s / %s", (path, mode, singer, album, title) => {
    expect(inferTagsFromPath(path, mode as "smart")).toEqual({ singer, album, title });
  });
});
