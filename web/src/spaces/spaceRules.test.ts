import { describe, expect, it } from "vitest";
import type { Space, SpaceMember, SpaceStats } from "../api/records";
import { roleLabel } from "../shared/format";
import {
  canCancelInvitation,
  confirmationText,
  coverLetter,
  filterMembers,
  invitationStatusLabel,
  joinSuccessText,
  memberAvatarLetter,
  memberName,
  overviewFigures,
  spacesHeaderFigures,
  memberSelectRole,
  normalizeInvitationCode,
  roleChangeFor,
  roleDescription,
  roleSummary,
  shownSpaceOf,
  spaceAfterLeaving,
  spaceRoleLabel,
  usageBarPercent,
  usagePercentText,
} from "./spaceRules";

function space(spaceId: number, fields: Partial<Space> = {}): Space {
  return { spaceId, name: `空间${spaceId}`, role: "EDITOR", isDefault: 0, ...fields };
}

const members: SpaceMember[] = [
  { userId: 1, nickname: "演示用户", phone: "13800138000", role: "OWNER" },
  { userId: 2, nickname: "乐队主唱", phone: "13800138001", role: "EDITOR" },
  { userId: 3, nickname: "", phone: "13900001111", role: "VIEWER" },
  { userId: 4, nickname: "Ada", phone: "13900002222", role: "VIEWER" },
  { userId: 5, nickname: "管家", phone: "13900003333", role: "ADMIN" },
];

describe("labels", () => {
  it.each([
    ["OWNER", "所有者"],
    ["EDITOR", "可编辑"],
    ["VIEWER", "只读"],
    ["ADMIN", "管理员"],
    ["MEMBER", "成员"],
    ["GUEST", "GUEST"],
    ["", "-"],
    [null, "-"],
  ])("role %j reads %s on the spaces pages", (role, label) => {
    expect(spaceRoleLabel(role)).toBe(label);
  });

  it("the shared role label elsewhere is left as it is", () => {
    expect(roleLabel("ADMIN")).toBe("ADMIN");
  });

  it.each([
    ["OWNER", /^所有者：/],
    ["EDITOR", /^可编辑：/],
    ["VIEWER", /^只读：/],
    ["ADMIN", /^成员：/],
    [undefined, /^成员：/],
  ])("role %j is described by %s", (role, text) => {
    expect(roleDescription(role)).toMatch(text);
  });

  it.each([
    ["ACTIVE", "有效", true],
    ["USED", "已使用", false],
    ["CANCELLED", "已撤销", false],
    ["EXPIRED", "已过期", false],
    ["PAUSED", "PAUSED", false],
    ["", "-", false],
  ])("invitation status %j reads %s; cancellable: %s", (status, label, cancellable) => {
    expect(invitationStatusLabel(status)).toBe(label);
    expect(canCancelInvitation({ invitationId: 1, code: "A", status })).toBe(cancellable);
  });

  it.each([
    ["家庭", "家"],
    ["  Band ", "B"],
    ["", "空"],
    ["   ", "空"],
    [null, "空"],
    ["🎵乐", "🎵"],
  ])("cover letter of %j is %s", (name, letter) => {
    expect(coverLetter(name)).toBe(letter);
  });

  it.each([
    [undefined, 0, "0%"],
    [Number.NaN, 0, "0%"],
    [42.6, 42.6, "43%"],
    [130, 100, "130%"],
  ])("usage %j fills %d%% and reads %s", (usage, width, text) => {
    expect(usageBarPercent(usage)).toBe(width);
    expect(usagePercentText(usage)).toBe(text);
  });

  it.each([
    [members[1], "乐队主唱", "乐"],
    [members[2], "13900001111", "1"],
    [members[3], "Ada", "A"],
    [{ userId: 9, nickname: "ada", phone: "" }, "ada", "A"],
    [{ userId: 9 }, "", "-"],
  ])("member %j is shown as %j with letter %s", (member, name, letter) => {
    expect(memberName(member)).toBe(name);
    expect(memberAvatarLetter(member)).toBe(letter);
  });
});

describe("joining", () => {
  it.each([
    ["  ab-cd 12  ", "ABCD12"],
    ["ORVALE-JOIN-1", "ORVALEJOIN1"],
    ["a\tb\nc--d", "ABCD"],
    ["", ""],
    [" - ", ""],
  ])("code %j is sent as %j", (typed, sent) => {
    expect(normalizeInvitationCode(typed)).toBe(sent);
  });

  it("a joined space already on the list says so", () => {
    expect(joinSuccessText({ spaceId: 2, name: "乐队" }, [1, 2])).toBe("你已在「乐队」，已切换到该空间。");
    expect(joinSuccessText({ spaceId: 7, name: "新家" }, [1, 2])).toBe("已加入空间：新家，并已切换到该空间。");
  });
});

describe("members", () => {
  it.each([
    ["", "ALL", [1, 2, 3, 4, 5]],
    ["只读", "ALL", [3, 4]],
    ["ada", "ALL", [4]],
    ["  乐队 ", "ALL", [2]],
    ["13900001111", "ALL", []],
    ["138", "ALL", []],
    ["管理员", "ALL", [5]],
    ["", "VIEWER", [3, 4]],
    ["ada", "EDITOR", []],
    ["", "OWNER", [1]],
  ])("search %j with role %s finds %j", (search, role, ids) => {
    expect(filterMembers(members, search, role).map((m) => m.userId)).toEqual(ids);
  });

  it("counts the roles", () => {
    expect(roleSummary(members)).toEqual({ owners: 1, editors: 1, viewers: 2, total: 5 });
  });

  it.each([
    ["VIEWER", "VIEWER"],
    ["EDITOR", "EDITOR"],
    ["ADMIN", "EDITOR"],
    ["MEMBER", "EDITOR"],
    [undefined, "EDITOR"],
  ])("the selector of a %j stands on %s", (role, shown) => {
    expect(memberSelectRole(role)).toBe(shown);
  });

  // The selector stands on what the page last read; the service may hold another role by now.
  it.each([
    ["VIEWER", "VIEWER"],
    ["EDITOR", "EDITOR"],
    ["OWNER", null],
    ["ADMIN", null],
    ["", null],
  ])("choosing %s sends %j, whatever the member is shown as", (chosen, sent) => {
    expect(roleChangeFor(chosen)).toBe(sent);
  });

  it.each([
    [{ type: "remove", member: members[1] }, "确定要将「乐队主唱」移出「家」吗？移出后该成员将不能继续访问这个空间。"],
    [{ type: "transfer", member: members[2] }, "确定把「家」转让给「13900001111」吗？转让后你会变成可编辑成员。"],
    [{ type: "leave" }, "确定要退出「家」吗？退出后你将无法继续访问这个空间，需要新的邀请码才能重新加入。"],
    [
      { type: "cancelInvitation", invitation: { invitationId: 3, code: "ABCD1234" } },
      "确定撤销邀请码「ABCD1234」吗？撤销后还没使用的人将无法再通过它加入空间。",
    ],
  ])("confirmation %j reads its text", (confirmation, text) => {
    expect(confirmationText(confirmation as never, "家")).toBe(text);
  });
});

describe("leaving", () => {
  it.each([
    ["the default space other than the one left", [space(1), space(2), space(3, { isDefault: true })], 1, 3],
    ["any other space when the default is the one left", [space(1, { isDefault: 1 }), space(2), space(3)], 1, 2],
    ["another space when a stale list still holds the one left first", [space(5, { isDefault: 1 }), space(6)], 5, 6],
    ["nothing when the one left is all a stale list holds", [space(5, { isDefault: 1 })], 5, null],
    ["nothing when the list is empty", [], 5, null],
  ])("goes to %s", (_what, spaces, left, next) => {
    expect(spaceAfterLeaving(spaces, left)?.spaceId ?? null).toBe(next);
  });
});

describe("the space a detail page shows", () => {
  const spaces = [space(1), space(2)];
  it.each([
    ["the held space", spaces, 2, 1, true, 2, false],
    ["the current space when nothing is held", spaces, null, 1, true, 1, false],
    ["the current space when the held one has gone", spaces, 9, 1, true, 1, false],
    ["nothing, and clears the held id, when neither is listed", spaces, 9, 8, true, null, true],
    ["nothing while the list is empty, keeping the held id", [], 9, 8, true, null, false],
    ["nothing before the list loaded, keeping the held id", spaces, 9, 8, false, null, false],
  ])("is %s", (_what, list, held, current, loaded, shown, clear) => {
    const result = shownSpaceOf(list, held, current, loaded);
    expect(result.space?.spaceId ?? null).toBe(shown);
    expect(result.clearHeld).toBe(clear);
  });
});

describe("spaces list header figures", () => {
  it.each<[string, SpaceStats | undefined, boolean, { usage: string; songCount: string }]>([
    ["before the statistics arrive", undefined, true, { usage: "-", songCount: "-" }],
    ["while they reload, the song count waits", { usagePercent: 40, songCount: 12 }, true, { usage: "40%", songCount: "-" }],
    ["the usage is rounded", { usagePercent: 12.5, songCount: 3 }, false, { usage: "13%", songCount: "3" }],
    ["no song is a count of 0", { usagePercent: 0, songCount: 0 }, false, { usage: "0%", songCount: "0" }],
    ["a usage that is no number", { usagePercent: "12" as unknown as number, songCount: 3 }, false, { usage: "-", songCount: "3" }],
    ["a song count sent as null", { songCount: null as unknown as number }, false, { usage: "-", songCount: "-" }],
  ])("%s", (_name, stats, loading, expected) => {
    expect(spacesHeaderFigures(stats, loading)).toEqual(expected);
  });
});

describe("overview figures", () => {
  const space = { songCount: 7, storageUsedFormatted: "1 GB", storageLimitFormatted: "5 GB" };
  const members = { pending: false, failed: false, count: 3 };
  const stats: SpaceStats = {
    songCount: 9,
    singerCount: 2,
    albumCount: 4,
    playlistCount: 1,
    storageUsedFormatted: "2 GB",
    storageLimitFormatted: "10 GB",
  };
  it.each<[string, Parameters<typeof overviewFigures>[0], ReturnType<typeof overviewFigures>]>([
    [
      "the current space, from its statistics",
      { stats, statsLoading: false, space, members },
      { songs: "9 首", singersAndAlbums: "2 / 4", playlistsAndFavorites: "1 / -", storage: "2 GB / 10 GB", members: "3 人" },
    ],
    [
      "another space, from its list entry",
      { stats: undefined, statsLoading: false, space, members },
      { songs: "7 首", singersAndAlbums: "-", playlistsAndFavorites: "-", storage: "1 GB / 5 GB", members: "3 人" },
    ],
    [
      "statistics and members on their way",
      { stats: undefined, statsLoading: true, space, members: { pending: true, failed: false, count: undefined } },
      { songs: "加载中", singersAndAlbums: "-", playlistsAndFavorites: "-", storage: "1 GB / 5 GB", members: "加载中" },
    ],
    [
      "a failed member list and an entry without figures",
      { stats: undefined, statsLoading: false, space: {}, members: { pending: false, failed: true, count: undefined } },
      { songs: "0 首", singersAndAlbums: "-", playlistsAndFavorites: "-", storage: " / ", members: "-" },
    ],
  ])("%s", (_name, input, expected) => {
    expect(overviewFigures(input)).toEqual(expected);
  });
});
