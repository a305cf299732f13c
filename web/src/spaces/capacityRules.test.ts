import { describe, expect, it } from "vitest";
import type { Space } from "../api/records";
import {
  GIB,
  capacityBytes,
  checkNewSpace,
  checkResize,
  exactGigabyteText,
  formatGigabytes,
  gigabyteInputText,
  newSpaceCapacity,
  newSpacePresets,
  planStorageOf,
  resizeFieldText,
  resizePresets,
  spaceResizeCapacity,
  suggestedNewSpaceBytes,
  usedPresetText,
} from "./capacityRules";

let nextId = 1;
function space(fields: Partial<Space> = {}): Space {
  return { spaceId: nextId++, name: "空间", role: "OWNER", storageLimit: 0, storageUsed: 0, ...fields };
}

/** The bytes the page sends for a typed GB text. */
const typed = (text: string) => Math.round(Number(text) * GIB);

describe("size texts", () => {
  it.each([
    [Number.NaN, "0 GB"],
    [Number.POSITIVE_INFINITY, "0 GB"],
    [0, "0 GB"],
    [-5, "0 GB"],
    [1, "0.1 GB"],
    [0.04 * GIB, "0.1 GB"],
    [0.5 * GIB, "0.5 GB"],
    [0.96 * GIB, "1 GB"],
    [5 * GIB, "5 GB"],
    [2.25 * GIB, "2.3 GB"],
    [2.24 * GIB, "2.2 GB"],
    [3 * GIB - 1, "3 GB"],
    [typed("2.3"), "2.3 GB"],
    [typed("2.35"), "2.4 GB"],
    [typed("0.05"), "0.1 GB"],
    [1024 * GIB, "1024 GB"],
  ])("formatGigabytes(%d) is %s", (bytes, text) => {
    expect(formatGigabytes(bytes)).toBe(text);
  });

  it.each([
    [Number.NaN, "0"],
    [0, "0"],
    [-1, "0"],
    [5 * GIB, "5"],
    [2.25 * GIB, "2.2"],
    [3 * GIB - 1, "2.9"],
    [0.09 * GIB, "0"],
    [0.1 * GIB, "0.1"],
  ])("gigabyteInputText(%d) is %s", (bytes, text) => {
    expect(gigabyteInputText(bytes)).toBe(text);
  });

  // A size typed as a tenth is stored as the nearest whole byte, which may lie a fraction of
  // a byte below the tenth; its text must not drop a tenth, and a whole byte below must.
  it.each(["0.1", "0.3", "1.1", "2.3", "4.7", "9.9", "12.3", "199.9"])("a typed %s GB reads back as %s", (text) => {
    const bytes = typed(text);
    expect(gigabyteInputText(bytes)).toBe(text);
    expect(formatGigabytes(bytes)).toBe(`${text} GB`);
    expect(gigabyteInputText(bytes - 1)).not.toBe(text);
  });

  it.each([
    [2 * GIB, "2"],
    [2.25 * GIB, "2.25"],
    [typed("2.3"), "2.3"],
    [3 * GIB - 1, null],
    [123_456_789, null],
  ])("exactGigabyteText(%d) names the same bytes", (bytes, text) => {
    const exact = exactGigabyteText(bytes);
    if (text !== null) expect(exact).toBe(text);
    expect(typed(exact)).toBe(bytes);
  });

  it.each([
    ["", null],
    ["   ", null],
    ["abc", null],
    ["0", null],
    ["-1", null],
    ["Infinity", null],
    [" 2.5 ", Math.round(2.5 * GIB)],
    ["1e-9", 1],
    ["5", 5 * GIB],
  ])("capacity text %j is %j bytes", (text, bytes) => {
    expect(capacityBytes(text)).toBe(bytes);
  });

  it.each([
    [undefined, 0],
    [null, 0],
    [{}, 0],
    [{ storageLimit: 0 }, 0],
    [{ storageLimit: 10 * GIB }, 10 * GIB],
  ])("plan storage of %j is %d", (subscription, bytes) => {
    expect(planStorageOf(subscription as never)).toBe(bytes);
  });
});

describe("capacity of a new space", () => {
  it("is absent without plan storage, and the presets are 1GB and the suggestion of 5", () => {
    const spaces = [space({ storageLimit: 2 * GIB, storageUsed: GIB })];
    expect(newSpaceCapacity(spaces, 0)).toBeNull();
    expect(newSpacePresets(null).map((p) => [p.label, p.text])).toEqual([
      ["1GB", "1"],
      ["建议 5GB", "5"],
    ]);
    // Any positive size is left to the service.
    expect(checkNewSpace("家", "500", null)).toEqual({ ok: true, name: "家", bytes: 500 * GIB });
  });

  it("plan 10, one owned space of 10 with 2 used: maximum 8 from its empty limit", () => {
    const capacity = newSpaceCapacity([space({ storageLimit: 10 * GIB, storageUsed: 2 * GIB })], 10 * GIB)!;
    expect(capacity).toEqual({ planStorageLimit: 10 * GIB, allocatedLimit: 10 * GIB, usedStorage: 2 * GIB, maxNewSpaceLimit: 8 * GIB });
    expect(newSpacePresets(capacity).map((p) => p.label)).toEqual(["1GB", "建议 5GB", "最大 8GB"]);
    expect(checkNewSpace("家", "8.5", capacity)).toEqual({ ok: false, error: "当前账号最多还能为新空间分配 8 GB。" });
    expect(checkNewSpace("家", "8", capacity)).toMatchObject({ ok: true, bytes: 8 * GIB });
  });

  it("plan 3 with one empty owned space of 3: the space keeps one byte", () => {
    const capacity = newSpaceCapacity([space({ storageLimit: 3 * GIB, storageUsed: 0 })], 3 * GIB)!;
    expect(capacity.maxNewSpaceLimit).toBe(3 * GIB - 1);
    expect(suggestedNewSpaceBytes(capacity)).toBe(3 * GIB - 1);
    // The maximum writes the same text as the suggestion and is dropped.
    expect(newSpacePresets(capacity).map((p) => p.label)).toEqual(["1GB", "建议 2.9GB"]);
    expect(formatGigabytes(capacity.maxNewSpaceLimit)).toBe("3 GB");
    expect(checkNewSpace("家", "3", capacity)).toEqual({ ok: false, error: "当前账号最多还能为新空间分配 3 GB。" });
    expect(checkNewSpace("家", "2.9", capacity)).toMatchObject({ ok: true });
  });

  it("a plan fully allocated and used sets no bound", () => {
    const capacity = newSpaceCapacity([space({ storageLimit: 4 * GIB, storageUsed: 4 * GIB })], 4 * GIB)!;
    expect(capacity.maxNewSpaceLimit).toBe(0);
    expect(formatGigabytes(capacity.maxNewSpaceLimit)).toBe("0 GB");
    expect(newSpacePresets(capacity).map((p) => p.label)).toEqual(["1GB", "建议 5GB"]);
    expect(checkNewSpace("家", "50", capacity)).toMatchObject({ ok: true, bytes: 50 * GIB });
  });

  it("spaces where the user is only a member do not count", () => {
    const own = space({ storageLimit: 2 * GIB, storageUsed: 0.5 * GIB });
    const alone = newSpaceCapacity([own], 10 * GIB);
    const joined = newSpaceCapacity(
      [own, space({ role: "EDITOR", storageLimit: 50 * GIB, storageUsed: 40 * GIB }), space({ role: "VIEWER", storageLimit: 9 * GIB })],
      10 * GIB,
    );
    expect(joined).toEqual(alone);
    expect(alone!.maxNewSpaceLimit).toBe(8 * GIB + 1.5 * GIB);
  });

  it("the plan's unallocated part and the empty limit of each owned space add up; over-full spaces give nothing", () => {
    const capacity = newSpaceCapacity(
      [
        space({ storageLimit: 5 * GIB, storageUsed: GIB }),
        space({ storageLimit: 2 * GIB, storageUsed: 3 * GIB }),
        space({ storageLimit: 1 * GIB }),
      ],
      20 * GIB,
    )!;
    expect(capacity.allocatedLimit).toBe(8 * GIB);
    expect(capacity.usedStorage).toBe(4 * GIB);
    expect(capacity.maxNewSpaceLimit).toBe(12 * GIB + 4 * GIB + (GIB - 1));
  });

  it("absent limits and usage count as 0", () => {
    const capacity = newSpaceCapacity([space({ storageLimit: undefined, storageUsed: undefined })], 6 * GIB)!;
    expect(capacity).toEqual({ planStorageLimit: 6 * GIB, allocatedLimit: 0, usedStorage: 0, maxNewSpaceLimit: 6 * GIB });
  });

  it("a maximum below 1 GB is suggested whole and 1GB stays offered", () => {
    const capacity = newSpaceCapacity([space({ storageLimit: 2 * GIB, storageUsed: 2 * GIB })], 2.5 * GIB)!;
    expect(newSpacePresets(capacity).map((p) => [p.label, p.text])).toEqual([
      ["1GB", "1"],
      ["建议 0.5GB", "0.5"],
    ]);
  });

  it.each([
    ["", "5", "请输入空间名称。"],
    ["   ", "5", "请输入空间名称。"],
    ["家", "", "请输入有效的空间容量。"],
    ["家", "abc", "请输入有效的空间容量。"],
    ["家", "0", "请输入有效的空间容量。"],
    ["家", "-2", "请输入有效的空间容量。"],
  ])("name %j with capacity %j is refused: %s", (name, text, error) => {
    expect(checkNewSpace(name, text, null)).toEqual({ ok: false, error });
  });

  it("the name is trimmed and the size rounded to whole bytes", () => {
    expect(checkNewSpace("  家庭  ", " 1.5 ", null)).toEqual({ ok: true, name: "家庭", bytes: Math.round(1.5 * GIB) });
  });
});

describe("resizing a space", () => {
  const plan = 20 * GIB;
  const shown = space({ storageLimit: 5 * GIB, storageUsed: GIB, storageUsedFormatted: "1 GB" });
  const spaces = [shown, space({ storageLimit: 12 * GIB, storageUsed: GIB }), space({ role: "EDITOR", storageLimit: 30 * GIB })];
  const capacity = spaceResizeCapacity(spaces, shown, plan)!;

  it("may grow into what the plan has not given to the other owned spaces", () => {
    expect(capacity).toEqual({
      planStorageLimit: plan,
      otherAllocatedLimit: 12 * GIB,
      currentSpaceUsed: GIB,
      maxCurrentSpaceLimit: 8 * GIB,
    });
  });

  it.each([
    ["9", { kind: "error", error: "当前账号下，这个空间最多可调整到 8 GB。" }],
    ["0.5", { kind: "error", error: "空间容量不能小于当前已用容量（1 GB）。" }],
    ["", { kind: "error", error: "请输入有效的空间容量。" }],
    ["x", { kind: "error", error: "请输入有效的空间容量。" }],
    ["0", { kind: "error", error: "请输入有效的空间容量。" }],
    ["8", { kind: "send", bytes: 8 * GIB }],
    ["1", { kind: "send", bytes: GIB }],
    ["5", { kind: "unchanged" }],
  ])("saving %j gives %j", (text, result) => {
    expect(checkResize(text, shown, capacity)).toEqual(result);
  });

  it("never counts as room the limit of other spaces that holds no data, but never falls below the used size", () => {
    const full = space({ storageLimit: 3 * GIB, storageUsed: 3 * GIB });
    const other = space({ storageLimit: 10 * GIB });
    expect(spaceResizeCapacity([full, other], full, 10 * GIB)!.maxCurrentSpaceLimit).toBe(3 * GIB);
  });

  it("without plan storage only the used size bounds it", () => {
    expect(spaceResizeCapacity(spaces, shown, 0)).toBeNull();
    expect(checkResize("900", shown, null)).toEqual({ kind: "send", bytes: 900 * GIB });
    expect(checkResize("0.5", shown, null)).toMatchObject({ kind: "error" });
  });

  it.each([
    [5 * GIB, "5"],
    [2.25 * GIB, "2.25"],
    [typed("2.3"), "2.3"],
    [3 * GIB - 1, null],
  ])("opens with the exact limit %d and saving it untouched sends nothing", (limit, text) => {
    const odd = space({ storageLimit: limit, storageUsed: limit });
    const field = resizeFieldText(odd);
    if (text !== null) expect(field).toBe(text);
    // Even a space that is over what the plan now allows is not refused for an untouched save.
    const tight = spaceResizeCapacity([odd, space({ storageLimit: 100 * GIB })], odd, GIB);
    expect(checkResize(field, odd, tight)).toEqual({ kind: "unchanged" });
  });

  it("presets: used, current and the maximum, without zeros and repeats", () => {
    expect(resizePresets(shown, capacity).map((p) => [p.label, p.text])).toEqual([
      ["已用 1GB", "1"],
      ["当前 5GB", "5"],
      ["最大 8GB", "8"],
    ]);
    const empty = space({ storageLimit: 8 * GIB, storageUsed: 0 });
    expect(resizePresets(empty, spaceResizeCapacity([empty], empty, 8 * GIB)).map((p) => p.label)).toEqual(["当前 8GB"]);
    expect(resizePresets(empty, null).map((p) => p.label)).toEqual(["当前 8GB"]);
  });

  it("the used-size preset writes a size the save accepts", () => {
    const used = Math.round(1.26 * GIB);
    const odd = space({ storageLimit: 4 * GIB, storageUsed: used });
    const preset = resizePresets(odd, null)[0]!;
    expect(preset.label).toBe("已用 1.2GB");
    expect(preset.text).toBe("1.3");
    expect(checkResize(preset.text, odd, null)).toEqual({ kind: "send", bytes: typed("1.3") });
  });

  it.each([
    [GIB, undefined, "1"],
    [typed("2.3"), undefined, "2.3"],
    [Math.round(1.26 * GIB), undefined, "1.3"],
    [Math.round(1.26 * GIB), Math.round(1.26 * GIB), "1.26"],
    [0, undefined, "0"],
  ])("used %d with maximum %j writes %s", (used, max, text) => {
    expect(usedPresetText(used, max)).toBe(text);
    if (used > 0) expect(typed(text)).toBeGreaterThanOrEqual(used);
  });
});
