import { latestRequest } from "./latestRequest";

describe("latestRequest", () => {
  it("a begun request stays current until another begins or everything is dropped", () => {
    const latest = latestRequest();
    const first = latest.begin();
    expect(first()).toBe(true);
    const second = latest.begin();
    expect([first(), second()]).toEqual([false, true]);
    latest.drop();
    expect(second()).toBe(false);
  });

  it.each([
    ["a begin", (l: ReturnType<typeof latestRequest>) => void l.begin()],
    ["a drop", (l: ReturnType<typeof latestRequest>) => l.drop()],
  ])("a watch starts nothing and goes stale at %s", (_name, overtake) => {
    const latest = latestRequest();
    const begun = latest.begin();
    const watched = latest.watch();
    expect([begun(), watched()]).toEqual([true, true]);
    const before = latest.generation;
    overtake(latest);
    expect([begun(), watched(), latest.generation === before]).toEqual([false, false, false]);
  });

  it("each guard counts on its own", () => {
    const a = latestRequest();
    const b = latestRequest();
    const check = a.begin();
    b.begin();
    b.drop();
    expect(check()).toBe(true);
  });
});
