import { describe, expect, it } from "vitest";
import { recheckItems, runCandidates } from "./uploadRunRules";
import { item, songs } from "./testing";

describe("the run's list", () => {
  it("the last check skips entries that now match a song, except kept duplicates", () => {
    const after = recheckItems(
      [item({ id: "1", title: "River" }), item({ id: "2", title: "River", allowDuplicate: true }), item({ id: "3", title: "New" })],
      songs,
    );
    expect(after.map((a) => a.status)).toEqual(["skipped", "ready", "ready"]);
    expect(after[0].actionReason).toBe("正式上传前发现当前空间已有同名歌曲，默认跳过");
  });

  it("candidates are ready or failed entries with title and singer that are not skipped", () => {
    const list = runCandidates([
      item({ id: "r" }),
      item({ id: "f", status: "failed" }),
      item({ id: "c", status: "conflict" }),
      item({ id: "s", status: "ready", action: "skip" }),
      item({ id: "e", singer: " " }),
      item({ id: "u", status: "uploaded" }),
    ]);
    expect(list.map((l) => l.id)).toEqual(["r", "f"]);
  });
});
