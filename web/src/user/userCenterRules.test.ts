import type { RecentPlay } from "../player/store/persistence";
import type { PlayableSong } from "../shared/songs";
import {
  avatarPath,
  displayName,
  formatPlayedAt,
  meterWidth,
  nameInitial,
  playProgress,
  recentForSpace,
  songSubtitle,
  userCenterSummary,
} from "./userCenterRules";

describe("name and avatar", () => {
  it.each([
    [{ nickname: "  小明 ", phone: "13800138000" }, "小明", "小"],
    [{ nickname: "  ", phone: "13800138000" }, "13800138000", "1"],
    [{ nickname: "alice" }, "alice", "A"],
    [{}, "用户", "用"],
    [undefined, "用户", "用"],
  ])("%j shows %s with the initial %s", (profile, name, initial) => {
    expect(displayName(profile)).toBe(name);
    expect(nameInitial(displayName(profile))).toBe(initial);
  });

  it.each([
    [{ avatarUrl: "avatars/1/a b" }, 0, "/api/user/avatar/image?v=avatars%2F1%2Fa%20b&t=0"],
    [{ avatarUrl: "x" }, 1_700_000_000_123, "/api/user/avatar/image?v=x&t=1700000000123"],
    [{ avatarUrl: "" }, 5, null],
    [undefined, 5, null],
  ])("avatar of %j with stamp %i is %s", (profile, stamp, path) => {
    expect(avatarPath(profile, stamp)).toBe(path);
  });
});

describe("summary", () => {
  const playlists = Array.from({ length: 6 }, (_, i) => ({ id: i + 1, name: `p${i}` }));

  it("prefers the statistics", () => {
    const summary = userCenterSummary({
      stats: {
        favoriteCount: 9,
        playlistCount: 7,
        usagePercent: 42,
        storageUsedFormatted: "1 MB",
        storageLimitFormatted: "2 MB",
        spaceName: "S",
        overQuota: false,
      },
      me: { usagePercent: 1, spaceName: "M", overQuota: true },
      favorites: { list: [], total: 3 },
      playlists,
      storeSpaceName: "Store",
    });
    expect(summary).toMatchObject({
      favoriteCount: 9,
      playlistCount: 7,
      usagePercent: 42,
      usedText: "1 MB",
      limitText: "2 MB",
      spaceName: "S",
      overQuota: false,
    });
  });

  it("without statistics (no current space) falls back to the user, the lists and the store", () => {
    const summary = userCenterSummary({
      me: { usagePercent: 130, storageUsedFormatted: "13 MB", storageLimitFormatted: "10 MB", overQuota: true },
      favorites: { list: [], total: 12 },
      playlists,
      storeSpaceName: "我的音乐空间",
    });
    // Seven playlists exist, but the preview holds six.
    expect(summary).toMatchObject({
      favoriteCount: 12,
      playlistCount: 6,
      usagePercent: 130,
      usedText: "13 MB",
      spaceName: "我的音乐空间",
      overQuota: true,
    });
    expect(meterWidth(summary.usagePercent)).toBe(100);
  });

  it("with nothing loaded shows its placeholders", () => {
    expect(userCenterSummary({})).toEqual({
      favorites: [],
      playlists: [],
      favoriteCount: 0,
      playlistCount: 0,
      usagePercent: 0,
      usedText: "-",
      limitText: "-",
      spaceName: "-",
      overQuota: false,
    });
  });

  it.each([
    [-5, 0],
    [0, 0],
    [55.5, 55.5],
    [100, 100],
    [130, 100],
  ])("usage %d fills %d %%", (usage, width) => {
    expect(meterWidth(usage)).toBe(width);
  });
});

describe("recent plays", () => {
  const cloud = (id: number): PlayableSong => ({ id, title: `c${id}`, sourceType: "cloud" });
  const local = (path: string): PlayableSong => ({ id: path, title: path, sourceType: "local", localPath: path });
  const entry = (song: PlayableSong, spaceId: number, playedAt = 1): RecentPlay => ({ song, spaceId, playedAt });

  it("keeps this space's songs, songs of no space and local songs, in order", () => {
    const recent = [entry(cloud(1), 2), entry(local("/a.mp3"), 3), entry(cloud(2), 3), entry(cloud(3), 0), entry(cloud(4), 2)];
    expect(recentForSpace(recent, 2).map((e) => e.song.id)).toEqual([1, "/a.mp3", 3, 4]);
  });

  it("keeps at most eight", () => {
    const recent = Array.from({ length: 12 }, (_, i) => entry(cloud(i), 1));
    expect(recentForSpace(recent, 1)).toHaveLength(8);
    expect(recentForSpace(recent, 1, 3).map((e) => e.song.id)).toEqual([0, 1, 2]);
  });
});

describe("texts", () => {
  const now = new Date(2026, 11, 16, 20, 0);
  it.each([
    [0, ""],
    [undefined, ""],
    [new Date(2026, 11, 16, 9, 5).getTime(), "今天 09:05"],
    [new Date(2026, 11, 15, 23, 59).getTime(), "12/15 23:59"],
    [new Date(2025, 0, 3, 0, 0).getTime(), "01/03 00:00"],
  ])("played at %s reads %j", (playedAt, text) => {
    expect(formatPlayedAt(playedAt, now)).toBe(text);
  });

  it.each([
    [30, 120, 25],
    [130, 120, 100],
    [5, 0, 0],
    [5, Number.NaN, 0],
  ])("%d of %d s is %d %%", (time, duration, progress) => {
    expect(playProgress(time, duration)).toBe(progress);
  });

  it.each([
    [{ singerName: "林乔", albumTitle: "潮汐之歌" }, "林乔 · 潮汐之歌"],
    [{ singerName: "林乔", albumName: "旧名" }, "林乔 · 旧名"],
    [{}, "未知歌手"],
  ])("%j reads %s", (song, text) => {
    expect(songSubtitle(song)).toBe(text);
  });
});
