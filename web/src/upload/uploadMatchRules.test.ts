import { describe, expect, it } from "vitest";
import { EMPTY_CATALOGUE, keepDuplicateItem, matchUploadItem, refreshItems, type UploadCatalogue } from "./uploadMatchRules";
import { catalogue, item, singers } from "./testing";

describe("matching against the catalogue", () => {
  it.each([
    ["missing title", { title: " ", singer: "Lin", album: "" }, "conflict", "conflict", "缺少歌名或歌手，需要确认"],
    ["missing singer", { title: "River", singer: "", album: "" }, "conflict", "conflict", "缺少歌名或歌手，需要确认"],
    [
      "same song, album given",
      { title: "river", singer: " LIN ", album: "First Light" },
      "skip",
      "skipped",
      "当前空间已存在同名歌曲（ID 501），默认跳过",
    ],
    [
      "same song on the album by its second name",
      { title: "River", singer: "Lin", album: "other" },
      "skip",
      "skipped",
      "当前空间已存在同名歌曲（ID 502），默认跳过",
    ],
    [
      "no album: any same-named song of the singer",
      { title: "River", singer: "Lin", album: "" },
      "skip",
      "skipped",
      "当前空间已存在同名歌曲（ID 501），默认跳过",
    ],
    ["same title on another album", { title: "River", singer: "Lin", album: "Elsewhere" }, "create", "ready", "未匹配到完全一致资料"],
    ["singer and its album exist", { title: "New", singer: "Lin", album: "First Light" }, "reuse", "ready", "匹配到已有歌手或专辑"],
    ["singer exists, no album", { title: "New", singer: "band x", album: "" }, "reuse", "ready", "匹配到已有歌手或专辑"],
    ["album belongs to another singer", { title: "New", singer: "Band X", album: "Night" }, "create", "ready", "未匹配到完全一致资料"],
    ["unknown singer", { title: "New", singer: "Nobody", album: "First Light" }, "create", "ready", "未匹配到完全一致资料"],
  ])("%s", (_name, candidate, action, status, reason) => {
    expect(matchUploadItem(candidate, catalogue)).toEqual({ action, status, reason });
  });

  it("uses the first singer of a name: an album of a later same-named singer does not count", () => {
    const cat: UploadCatalogue = { singers, albums: [{ id: 13, title: "Only Third", singerId: 3 }], songs: [] };
    expect(matchUploadItem({ title: "x", singer: "LIN", album: "Only Third" }, cat).action).toBe("create");
  });

  it("matches against empty lists as new", () => {
    expect(matchUploadItem({ title: "River", singer: "Lin", album: "" }, EMPTY_CATALOGUE).action).toBe("create");
  });
});

describe("matching the queue again", () => {
  it("refresh rematches all but uploaded, uploading and user-skipped entries, and keeps chosen duplicates", () => {
    const items = [
      item({ id: "1", title: "River", status: "uploaded" }),
      item({ id: "2", title: "River", status: "skipped", action: "skip", actionReason: "用户批量跳过" }),
      item({ id: "3", title: "River", allowDuplicate: true }),
      item({ id: "4", title: "New", precheck: { allowed: false } }),
    ];
    const after = refreshItems(items, catalogue);
    expect(after[0]).toBe(items[0]);
    expect(after[1]).toBe(items[1]);
    expect(after[2]).toMatchObject({ action: "create", status: "ready", actionReason: "用户选择保留同名版本" });
    expect(after[3]).toMatchObject({ action: "reuse", precheck: undefined });
  });

  it("keeping a duplicate reuses a matching singer and album, else creates", () => {
    expect(keepDuplicateItem(item({ title: "River", album: "First Light" }), catalogue)).toMatchObject({
      action: "reuse",
      allowDuplicate: true,
      status: "ready",
    });
    expect(keepDuplicateItem(item({ singer: "Nobody" }), catalogue).action).toBe("create");
  });
});
