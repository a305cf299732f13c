import { describe, expect, it } from "vitest";
import { isNearSongEnd, nextPlayMode, nextQueueIndex, previousQueueIndex, randomQueueIndex } from "./queueRules";
import { isCloudSong, isSameSong, stripRuntimeFields } from "../../shared/songs";

describe("next and previous index", () => {
  it.each<[string, number, number, number, number]>([
    // mode, length, current, next, previous
    ["list_loop", 0, -1, -1, -1],
    ["sequential", 0, -1, -1, -1],
    ["single_loop", 0, -1, -1, -1],
    ["list_loop", 3, 0, 1, 2],
    ["list_loop", 3, 2, 0, 1],
    ["list_loop", 3, -1, 0, 2],
    ["sequential", 3, 2, -1, 1],
    ["sequential", 3, 0, 1, -1],
    ["sequential", 3, -1, 0, -1],
    ["single_loop", 3, 1, 1, 1],
    ["single_loop", 3, -1, 0, 0],
    ["unknown-mode", 3, 2, 0, 1],
  ])("%s over %i songs at %i: next %i, previous %i", (mode, length, current, next, previous) => {
    expect(nextQueueIndex(mode, length, current)).toBe(next);
    expect(previousQueueIndex(mode, length, current)).toBe(previous);
  });
});

describe("random mode", () => {
  it("picks index 0 for a single song", () => {
    expect(randomQueueIndex(1, 0)).toBe(0);
    expect(nextQueueIndex("random", 1, 0)).toBe(0);
  });

  it("draws again while the draw is the current song", () => {
    const draws = [0.5, 0.55, 0.1];
    const random = () => draws.shift() ?? 0;
    // 0.5 * 4 = 2 and 0.55 * 4 = 2 are the current index: both rejected.
    expect(randomQueueIndex(4, 2, random)).toBe(0);
    expect(draws).toEqual([]);
  });

  it.each([2, 3, 10])("with %i songs never picks the current one", (length) => {
    for (let current = 0; current < length; current += 1) {
      for (let i = 0; i < 200; i += 1) {
        const next = nextQueueIndex("random", length, current);
        const previous = previousQueueIndex("random", length, current);
        expect(next).not.toBe(current);
        expect(previous).not.toBe(current);
        expect(next).toBeGreaterThanOrEqual(0);
        expect(next).toBeLessThan(length);
      }
    }
  });
});

describe("play mode order", () => {
  it.each([
    ["list_loop", "single_loop"],
    ["single_loop", "random"],
    ["random", "sequential"],
    ["sequential", "list_loop"],
    ["shuffle", "list_loop"],
  ])("%s -> %s", (mode, next) => {
    expect(nextPlayMode(mode)).toBe(next);
  });
});

describe("the ten-second rule", () => {
  it.each<[number, number, boolean]>([
    [195, 200, true],
    [190, 200, true],
    [185, 200, false],
    [7, 8, false],
    [0, 10, false],
    [1, 10.5, true],
  ])("position %d of %d counts as the end: %s", (position, duration, end) => {
    expect(isNearSongEnd(position, duration)).toBe(end);
  });
});

describe("song identity", () => {
  it.each<[string, object | null, object | null, boolean]>([
    ["same cloud id", { id: 1, sourceType: "cloud" }, { id: 1, sourceType: "cloud" }, true],
    ["untagged counts as cloud", { id: 1 }, { id: 1, sourceType: "cloud" }, true],
    ["cloud and local with the same id", { id: "/a.mp3", sourceType: "local" }, { id: "/a.mp3" }, false],
    ["number and text ids differ", { id: 1 }, { id: "1" }, false],
    ["absent song", null, { id: 1 }, false],
  ])("%s", (_name, a, b, same) => {
    expect(isSameSong(a as never, b as never)).toBe(same);
  });

  it("an untagged entry is a cloud entry", () => {
    expect(isCloudSong({ id: 3 })).toBe(true);
    expect(isCloudSong({ id: "/x", sourceType: "local" })).toBe(false);
    expect(isCloudSong(null)).toBe(false);
  });

  it("keeps runtime addresses and lyrics out of storage", () => {
    const stripped = stripRuntimeFields({
      id: 1,
      title: "t",
      lyricText: "[00:01.00]x",
      browserObjectUrl: "blob:abc",
      coverUrl: "blob:cover",
      fullCoverUrl: "https://img.example/c.jpg",
      extra: 5,
    });
    expect(stripped).toEqual({ id: 1, title: "t", fullCoverUrl: "https://img.example/c.jpg", extra: 5 });
    expect(stripRuntimeFields(undefined)).toBeUndefined();
  });
});
