import { describe, expect, it, vi } from "vitest";
import { handlePlayerKey, type PlayerKeyContext } from "./keyboard";
import { queueBadge, queueRowTitle } from "./queueBadges";

function context(overrides: Partial<PlayerKeyContext> = {}): PlayerKeyContext {
  return {
    hasSong: true,
    immersiveOpen: false,
    queueOpen: false,
    closeImmersive: vi.fn(),
    closeQueue: vi.fn(),
    togglePlaying: vi.fn(),
    seekBy: vi.fn(),
    playPrev: vi.fn(),
    playNext: vi.fn(),
    ...overrides,
  };
}

const key = (key: string, code = "", target: EventTarget | null = document.body) => ({ key, code, target });

describe("player keys", () => {
  it("Escape closes the immersive view first, then the queue drawer", () => {
    const both = context({ immersiveOpen: true, queueOpen: true });
    expect(handlePlayerKey(key("Escape"), both)).toBe(true);
    expect(both.closeImmersive).toHaveBeenCalled();
    expect(both.closeQueue).not.toHaveBeenCalled();
    const queueOnly = context({ queueOpen: true });
    expect(handlePlayerKey(key("Escape"), queueOnly)).toBe(true);
    expect(queueOnly.closeQueue).toHaveBeenCalled();
    expect(handlePlayerKey(key("Escape"), context())).toBe(false);
  });

  it.each([
    ["Space by its code", key(" ", "Space"), "togglePlaying", true],
    ["MediaPlayPause", key("MediaPlayPause"), "togglePlaying", true],
    ["MediaTrackPrevious", key("MediaTrackPrevious"), "playPrev", true],
    ["MediaTrackNext", key("MediaTrackNext"), "playNext", true],
  ] as const)("%s", (_name, event, action, suppressed) => {
    const ctx = context();
    expect(handlePlayerKey(event, ctx)).toBe(suppressed);
    expect(ctx[action]).toHaveBeenCalledTimes(1);
  });

  it("arrows seek 5 s and are always suppressed; without a song they do nothing else", () => {
    const ctx = context();
    handlePlayerKey(key("ArrowLeft"), ctx);
    handlePlayerKey(key("ArrowRight"), ctx);
    expect(ctx.seekBy).toHaveBeenNthCalledWith(1, -5);
    expect(ctx.seekBy).toHaveBeenNthCalledWith(2, 5);
    const none = context({ hasSong: false });
    expect(handlePlayerKey(key("ArrowLeft"), none)).toBe(true);
    expect(none.seekBy).not.toHaveBeenCalled();
    expect(handlePlayerKey(key(" ", "Space"), none)).toBe(false);
    expect(none.togglePlaying).not.toHaveBeenCalled();
  });

  it.each([
    ["an input", () => document.createElement("input")],
    ["a text area", () => document.createElement("textarea")],
    ["a select", () => document.createElement("select")],
    [
      "inside an editable element",
      () => {
        const box = document.createElement("div");
        box.setAttribute("contenteditable", "true");
        const inner = document.createElement("span");
        box.appendChild(inner);
        return inner;
      },
    ],
  ])("ignores keys typed into %s", (_name, make) => {
    const ctx = context({ queueOpen: true });
    expect(handlePlayerKey(key(" ", "Space", make()), ctx)).toBe(false);
    expect(handlePlayerKey(key("Escape", "Escape", make()), ctx)).toBe(false);
    expect(ctx.togglePlaying).not.toHaveBeenCalled();
    expect(ctx.closeQueue).not.toHaveBeenCalled();
  });
});

describe("queue badges", () => {
  const a = { id: 1, sourceType: "cloud" as const };
  const b = { id: 2, sourceType: "cloud" as const };
  const c = { id: "/c.mp3", sourceType: "local" as const };
  it.each([
    [a, "下一曲"],
    [b, "待播 2"],
    [c, "待播 3"],
    [{ id: 1, sourceType: "local" as const }, ""],
    [{ id: 9 }, ""],
  ])("entry %j", (entry, badge) => {
    expect(queueBadge(entry, [a, b, c])).toBe(badge);
  });

  it("titles a row with its badge", () => {
    expect(queueRowTitle("下一曲")).toBe("双击播放 · 下一曲");
    expect(queueRowTitle("")).toBe("双击播放");
  });
});
