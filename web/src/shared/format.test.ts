import { formatDuration, roleLabel } from "./format";
import type { PlayableSong } from "../player/store";
import { isSameSong, playModeInfo, singerDisplayName, songCoverPath, songCoverUrl } from "./playerHelpers";

describe("formatDuration", () => {
  it.each<[unknown, string]>([
    [0, "--:--"],
    [-5, "--:--"],
    ["abc", "--:--"],
    [undefined, "--:--"],
    [null, "--:--"],
    [Number.NaN, "--:--"],
    [Number.POSITIVE_INFINITY, "--:--"],
    [59.9, "00:59"],
    [187, "03:07"],
    [7500, "125:00"],
    [0.5, "00:00"],
  ])("%s gives %s", (input, expected) => {
    expect(formatDuration(input as number)).toBe(expected);
  });
});

describe("roleLabel", () => {
  it.each<[string | null | undefined, string]>([
    ["OWNER", "所有者"],
    ["EDITOR", "可编辑"],
    ["VIEWER", "只读"],
    ["ADMIN", "ADMIN"],
    ["", "-"],
    [undefined, "-"],
    [null, "-"],
  ])("%s gives %s", (role, expected) => {
    expect(roleLabel(role)).toBe(expected);
  });
});

describe("player helpers", () => {
  it.each([
    ["single_loop", "单曲循环"],
    ["random", "随机播放"],
    ["sequential", "顺序播放"],
    ["list_loop", "列表循环"],
    ["bogus", "列表循环"],
  ])("playModeInfo(%s) is %s", (mode, label) => {
    expect(playModeInfo(mode).label).toBe(label);
  });

  it("falls back for singer names and covers", () => {
    expect(singerDisplayName({ singerName: "" })).toBe("未知歌手");
    expect(singerDisplayName(null)).toBe("未知歌手");
    expect(songCoverUrl({ fullCoverUrl: "", coverUrl: "c.png" })).toBe("c.png");
    expect(songCoverUrl({ fullCoverUrl: "f.png", coverUrl: "c.png" })).toBe("f.png");
    expect(songCoverUrl({})).toBe("");
  });

  it.each([
    [{ id: 7, sourceType: "cloud" }, "/api/songs/7/cover"],
    [{ id: "/music/a.mp3", sourceType: "local", cloudSongId: 9 }, "/api/songs/9/cover"],
    [{ id: "/music/a.mp3", sourceType: "local" }, ""],
    [{ id: 7 }, ""],
    [null, ""],
  ])("songCoverPath(%j) is %s", (song, path) => {
    expect(songCoverPath(song)).toBe(path);
  });

  it.each<[PlayableSong, PlayableSong | null, boolean]>([
    [{ id: 1 }, { id: 1, sourceType: "cloud" }, true],
    [{ id: 1, sourceType: "local" }, { id: 1, sourceType: "cloud" }, false],
    [{ id: 1 }, { id: 2 }, false],
    [{ id: 1 }, null, false],
  ])("isSameSong(%j, %j) is %s", (a, b, same) => {
    expect(isSameSong(a, b)).toBe(same);
  });
});
