import { mapInSlices, sliceClock, yieldToFrame } from "./yieldToFrame";

/** Holds the thread for `ms` milliseconds, as a piece of real work would. */
function busy(ms: number): void {
  const end = performance.now() + ms;
  while (performance.now() < end) {
    // spinning
  }
}

/** A task queued now: resolves `ran` when the thread gets to it. */
function queuedTask() {
  const state = { ran: false };
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    state.ran = true;
    channel.port1.close();
  };
  channel.port2.postMessage(null);
  return state;
}

afterEach(() => {
  delete (globalThis as { scheduler?: unknown }).scheduler;
});

describe("mapInSlices", () => {
  it("gives the thread back once a slice has used its budget, so a task queued meanwhile runs before the work ends", async () => {
    const task = queuedTask();
    const seenByItem: boolean[] = [];
    await mapInSlices(
      [0, 1, 2, 3],
      () => {
        seenByItem.push(task.ran);
        busy(4);
      },
      5,
    );
    expect(seenByItem[0]).toBe(false);
    expect(seenByItem.at(-1)).toBe(true);
  });

  it("keeps the items' order and indexes across slices, and never splits an item", async () => {
    const items = Array.from({ length: 30 }, (_, i) => `song ${i}`);
    const out = await mapInSlices(
      items,
      (item, index) => {
        if (index % 7 === 0) busy(2);
        return `${index}:${item}`;
      },
      1,
    );
    expect(out).toEqual(items.map((item, index) => `${index}:${item}`));
  });

  it("gives an empty list at once", async () => {
    await expect(mapInSlices([], () => 1)).resolves.toEqual([]);
  });
});

describe("sliceClock", () => {
  it("is due once its budget has passed, and a pause starts the next slice", async () => {
    let now = 100;
    const clock = sliceClock(10, () => now);
    now = 109;
    expect(clock.due()).toBe(false);
    now = 110;
    expect(clock.due()).toBe(true);
    await clock.pause();
    expect(clock.due()).toBe(false);
  });

  it("does not yield before its budget is used", async () => {
    const task = queuedTask();
    const clock = sliceClock(60_000);
    await clock.pause();
    expect(task.ran).toBe(false);
  });
});

describe("yieldToFrame", () => {
  it("uses the engine's scheduler.yield where there is one", async () => {
    const yieldNow = vi.fn(() => Promise.resolve());
    (globalThis as { scheduler?: unknown }).scheduler = { yield: yieldNow };
    await yieldToFrame();
    expect(yieldNow).toHaveBeenCalledTimes(1);
  });

  it("else resolves in a task of its own, after a task queued before it", async () => {
    const task = queuedTask();
    await yieldToFrame();
    expect(task.ran).toBe(true);
  });
});
