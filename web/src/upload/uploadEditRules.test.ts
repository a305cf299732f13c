import { describe, expect, it } from "vitest";
import { applyBatch, applyQueueTool, editItem, matchesFilter, toggleAll } from "./uploadEditRules";
import { catalogue, item } from "./testing";

describe("edits and tools", () => {
  it("an edit rematches and drops the precheck, error and kept duplicate", () => {
    const edited = editItem(
      item({ allowDuplicate: true, precheck: { allowed: true }, uploadError: "x", title: "River" }),
      "album",
      "First Light",
      catalogue,
    );
    expect(edited).toMatchObject({
      album: "First Light",
      action: "skip",
      allowDuplicate: false,
      precheck: undefined,
      uploadError: undefined,
    });
    // Clearing the album of a skipped entry does not unskip it: the album only narrows.
    expect(editItem(edited, "album", "", catalogue).action).toBe("skip");
  });

  const queue = [
    item({ id: "same", status: "skipped", action: "skip", actionReason: "当前空间已存在同名歌曲（ID 1），默认跳过", allowDuplicate: true }),
    item({ id: "conf", status: "conflict", action: "conflict" }),
    item({ id: "new", precheck: { allowed: true } }),
    item({ id: "fail", status: "failed" }),
  ];
  it.each([
    ["ignoreExisting", ["same"]],
    ["skipConflicts", ["conf"]],
    ["onlyNew", ["same", "conf"]],
    ["skipSelected", ["new"]],
  ] as const)("%s skips %j", (tool, ids) => {
    const after = applyQueueTool(queue, tool, new Set(["new"]));
    const changed = after.filter((a, i) => a !== queue[i]).map((a) => a.id);
    expect(changed).toEqual(ids);
    for (const a of after.filter((x) => ids.includes(x.id as never)))
      expect(a).toMatchObject({ status: "skipped", action: "skip", precheck: undefined });
    if (tool === "skipSelected") expect(after[2].actionReason).toBe("用户批量跳过");
  });

  it("the batch edit sets the given fields on the selection only", () => {
    const after = applyBatch([item({ id: "a" }), item({ id: "b" })], new Set(["b"]), " Band X ", "", catalogue);
    expect(after.map((a) => [a.singer, a.action])).toEqual([
      ["Lin", "create"],
      ["Band X", "reuse"],
    ]);
  });

  it.each([
    ["all", 4],
    ["pending", 1],
    ["failed", 1],
    ["conflict", 1],
    ["skipped", 1],
    ["create", 2],
    ["reuse", 0],
  ] as const)("filter %s shows %d", (filter, n) => expect(queue.filter((q) => matchesFilter(q, filter))).toHaveLength(n));

  it("the head box selects the visible entries, and deselects them once all are selected", () => {
    const visible = queue.slice(0, 2);
    const once = toggleAll(new Set(["new"]), visible);
    expect([...once].sort()).toEqual(["conf", "new", "same"]);
    expect([...toggleAll(once, visible)]).toEqual(["new"]);
    expect(toggleAll(new Set(), []).size).toBe(0);
  });
});
