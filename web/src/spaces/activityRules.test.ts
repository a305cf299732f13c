import { describe, expect, it } from "vitest";
import type { SpaceActivity } from "../api/records";
import {
  activityActionLabel,
  activityCountText,
  activityDescription,
  activityPage,
  activityRequestLimit,
  activityTimeText,
  formatShortDateTime,
  isOpenableActivity,
} from "./activityRules";

const entries = (n: number): SpaceActivity[] => Array.from({ length: n }, (_, i) => ({ id: i + 1, title: `动态${i + 1}` }));

describe("paging", () => {
  it.each([
    [0, 30, 0, false, "暂无"],
    [4, 30, 4, false, "4 条"],
    [30, 30, 30, false, "30 条"],
    [31, 30, 30, true, "30+ 条"],
    [61, 60, 60, true, "60+ 条"],
  ])("a reply of %d with %d shown shows %d; more: %s; the overview reads %s", (got, shownCount, shown, more, count) => {
    const page = activityPage(entries(got), shownCount);
    expect(page.shown).toHaveLength(shown);
    expect(page.hasMore).toBe(more);
    expect(activityCountText(page.shown.length, page.hasMore)).toBe(count);
  });

  it("asks for one entry more than it shows", () => {
    expect(activityRequestLimit(30)).toBe(31);
    expect(activityRequestLimit(90)).toBe(91);
  });

  it("reads a reply that is not a list as empty", () => {
    expect(activityPage(null, 30)).toEqual({ shown: [], hasMore: false });
  });
});

describe("entries", () => {
  it.each([
    [{ targetType: "SONG", targetId: 5 }, true, "播放"],
    [{ targetType: "song", targetId: 5 }, true, "播放"],
    [{ targetType: "SONG" }, false, "播放"],
    [{ targetType: "ALBUM", targetId: 5 }, true, "打开专辑"],
    [{ targetType: "Singer", targetId: 5 }, true, "打开歌手"],
    [{ targetType: "PLAYLIST", targetId: 5 }, true, "打开歌单"],
    [{ targetType: "MEMBER", targetId: 5 }, false, ""],
    [{ targetType: "SPACE", targetId: 5 }, false, ""],
    [{}, false, ""],
  ])("%j is openable: %s, labelled %j", (fields, openable, label) => {
    const entry = { id: 1, ...fields } as SpaceActivity;
    expect(isOpenableActivity(entry)).toBe(openable);
    expect(activityActionLabel(entry)).toBe(label);
  });

  it.each([
    [{ content: "港口灯火", nickname: "演示用户" }, "港口灯火"],
    [{ nickname: "演示用户" }, "演示用户 产生了一条空间动态"],
    [{ phone: "13800138000" }, "13800138000 产生了一条空间动态"],
    [{}, "成员 产生了一条空间动态"],
  ])("%j reads %s", (fields, text) => {
    expect(activityDescription({ id: 1, ...fields })).toBe(text);
  });

  it.each([
    ["", ""],
    [null, ""],
    ["2026-11-01 08:05:09", "11/01 08:05"],
    ["2026-01-02T23:59:00", "01/02 23:59"],
    ["2026-03-04 00:00", "03/04 00:00"],
    ["昨天下午", "昨天下午"],
  ])("time %j reads %j", (text, shown) => {
    expect(formatShortDateTime(text)).toBe(shown);
  });

  it("an openable entry puts its action before the time", () => {
    expect(activityTimeText({ id: 1, targetType: "SONG", targetId: 5, createTime: "2026-11-01 08:05:00" })).toBe("播放 · 11/01 08:05");
    expect(activityTimeText({ id: 1, targetType: "MEMBER", targetId: 5, createTime: "2026-11-01 08:05:00" })).toBe("11/01 08:05");
  });
});
