import { describe, expect, it } from "vitest";
import { mapWithConcurrency } from "./mapWithConcurrency";

describe("mapWithConcurrency", () => {
  it("keeps list order, runs at most `limit` at once and takes items in order", async () => {
    let running = 0;
    let peak = 0;
    const started: number[] = [];
    const delays = [30, 5, 20, 1, 10, 2];
    const out = await mapWithConcurrency(delays, 2, async (ms, i) => {
      started.push(i);
      running++;
      peak = Math.max(peak, running);
      await new Promise((r) => setTimeout(r, ms));
      running--;
      return ms * 2;
    });
    expect(out).toEqual(delays.map((d) => d * 2));
    expect(peak).toBe(2);
    expect(started).toEqual([0, 1, 2, 3, 4, 5]);
  });

  it("rejects with the first failure and resolves [] for no items", async () => {
    await expect(mapWithConcurrency([1, 2, 3], 4, async (n) => {
      if (n === 2) throw new Error("two");
      return n;
    })).rejects.toThrow("two");
    expect(await mapWithConcurrency([], 4, async () => 1)).toEqual([]);
  });
});
