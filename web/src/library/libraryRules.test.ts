import { describe, expect, it } from "vitest";
import { canEditCatalogue, currentCloudSongId, favoriteIdSet, INITIAL_LETTERS, presentOrUndefined, scopeIds } from "./libraryRules";
import { albumCoverImagePath, singerAvatarImagePath } from "../shared/media/artworkPaths";
import { toPlayerEntries } from "../shared/songs";

describe("catalogue rules", () => {
  it.each([
    ["VIEWER", false],
    ["OWNER", true],
    ["EDITOR", true],
    ["", true],
    [null, true],
    ["MEMBER", true],
  ])("role %j may edit: %s", (role, allowed) => {
    expect(canEditCatalogue(role)).toBe(allowed);
  });

  it("offers A to Z and # as initials", () => {
    expect(INITIAL_LETTERS).toHaveLength(27);
    expect(INITIAL_LETTERS[0]).toBe("A");
    expect(INITIAL_LETTERS[25]).toBe("Z");
    expect(INITIAL_LETTERS[26]).toBe("#");
  });

  it.each([
    ["", undefined],
    ["  ", "  "],
    [" 夜 ", " 夜 "],
    [null, undefined],
    [undefined, undefined],
    [0, 0],
  ])("parameter %j is sent as %j", (value, sent) => {
    expect(presentOrUndefined(value)).toBe(sent);
  });

  it.each([
    [null, {}],
    [{ singer: { id: 7, name: "林乔" } }, { singerId: 7 }],
    [{ album: { id: 9, title: "夜航" } }, { albumId: 9 }],
  ])("scope %j asks with %j", (scope, ids) => {
    expect(scopeIds(scope as never)).toEqual(ids);
  });
});

describe("artwork paths", () => {
  it.each([
    [{ id: 4, name: "a" }, "/api/singers/4/avatar/image"],
    [{ id: 4, name: "a", avatarUrl: "/files/a b.png" }, `/api/singers/4/avatar/image?v=${encodeURIComponent("/files/a b.png")}`],
    [
      { id: 4, name: "a", avatarUrl: "/small.png", fullAvatarUrl: "https://x/y?z=1&w=2" },
      `/api/singers/4/avatar/image?v=${encodeURIComponent("https://x/y?z=1&w=2")}`,
    ],
  ])("singer %j", (singer, path) => {
    expect(singerAvatarImagePath(singer as never)).toBe(path);
  });

  it.each([
    [{ id: 2, title: "t" }, "/api/albums/2/cover"],
    [{ id: 2, title: "t", coverUrl: "/c.jpg", fullCoverUrl: "" }, `/api/albums/2/cover?v=${encodeURIComponent("/c.jpg")}`],
  ])("album %j", (album, path) => {
    expect(albumCoverImagePath(album as never)).toBe(path);
  });
});

describe("player entries and favourite marks", () => {
  it("tags every shown song as a cloud song, in the order shown", () => {
    const entries = toPlayerEntries([{ id: 3, title: "b", sourceType: "local" } as never, { id: 1, title: "a" } as never]);
    expect(entries.map((e) => [e.id, e.sourceType])).toEqual([
      [3, "cloud"],
      [1, "cloud"],
    ]);
  });

  it("marks by the number of the id", () => {
    const ids = favoriteIdSet([{ id: 5 }, { id: "6" }, { id: "x" }] as never);
    expect([...ids].sort()).toEqual([5, 6]);
    expect(favoriteIdSet(undefined).size).toBe(0);
  });

  // The song table marks the row whose id is the current cloud song's; a local file or an
  // untagged entry with the same number marks none.
  it.each([
    ["a cloud song", { id: 7, sourceType: "cloud" }, 7],
    ["cloud song 0", { id: 0, sourceType: "cloud" }, 0],
    ["a local file", { id: "/music/7.mp3", sourceType: "local" }, null],
    ["a local file with a numeric id", { id: 7, sourceType: "local" }, null],
    ["an untagged entry", { id: 7 }, null],
    ["no song", null, null],
  ] as const)("the current cloud id of %s", (_name, song, id) => {
    expect(currentCloudSongId(song)).toBe(id);
  });
});
