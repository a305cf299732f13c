import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLoadGate, FAILED_START_SETTLE_MS, START_SETTLE_BOUND_MS } from "./loadGate";

describe("load gate", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("runs work at once when no start is under way", () => {
    const gate = createLoadGate();
    const work = vi.fn();
    gate.run(work);
    expect(work).toHaveBeenCalledTimes(1);
    expect(gate.waiting()).toBe(false);
  });

  it.each([
    ["the media's metadata", (gate: ReturnType<typeof createLoadGate>) => gate.settled(), 0],
    ["a failure, a moment after it", (gate: ReturnType<typeof createLoadGate>) => gate.failed(), FAILED_START_SETTLE_MS],
    ["nothing: the bound", () => undefined, START_SETTLE_BOUND_MS],
  ])("holds work during a start until %s", (_name, end, after) => {
    const gate = createLoadGate();
    const work = vi.fn();
    gate.started();
    gate.run(work);
    expect(gate.waiting()).toBe(true);
    end(gate);
    if (after > 0) {
      vi.advanceTimersByTime(after - 1);
      expect(work).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
    }
    expect(work).toHaveBeenCalledTimes(1);
    expect(gate.waiting()).toBe(false);
  });

  it("runs only the latest waiting work, and a start it makes holds the next", () => {
    const gate = createLoadGate();
    const order: string[] = [];
    gate.started();
    gate.run(() => order.push("first"));
    gate.run(() => {
      order.push("second");
      gate.started();
    });
    gate.settled();
    expect(order).toEqual(["second"]);
    gate.run(() => order.push("third"));
    expect(order).toEqual(["second"]);
    gate.settled();
    expect(order).toEqual(["second", "third"]);
  });

  it("a failure while the start's bound runs waits only the short settle from the failure", () => {
    const gate = createLoadGate();
    const work = vi.fn();
    gate.started();
    vi.advanceTimersByTime(100);
    gate.failed();
    gate.run(work);
    vi.advanceTimersByTime(FAILED_START_SETTLE_MS);
    expect(work).toHaveBeenCalledTimes(1);
    // The bound of the start that failed no longer fires anything.
    const later = vi.fn();
    gate.run(later);
    expect(later).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("metadata after the start settled and dispose drop nothing they should not", () => {
    const gate = createLoadGate();
    gate.settled();
    const work = vi.fn();
    gate.started();
    gate.run(work);
    gate.dispose();
    vi.advanceTimersByTime(START_SETTLE_BOUND_MS);
    expect(work).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
    const after = vi.fn();
    gate.run(after);
    expect(after).toHaveBeenCalledTimes(1);
  });
});
