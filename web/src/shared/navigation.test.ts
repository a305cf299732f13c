import { goBack, goForward, navigate, savedPage, startHistory, type History } from "./navigation";
import { readCloseBehavior, rememberCloseBehavior } from "../layout/closeBehavior";

describe("savedPage", () => {
  it.each([
    [null, "library"],
    ["subscription", "library"],
    ["libary", "library"],
    ["", "library"],
    ["settings", "settings"],
    ["space-detail", "space-detail"],
    ["user-center", "user-center"],
    ["playlist-detail", "playlist-detail"],
  ])("%s restores %s", (stored, page) => {
    expect(savedPage(stored)).toBe(page);
  });
});

describe("history", () => {
  const walk = (...steps: Array<string | "<" | ">">): History =>
    steps.reduce<History>(
      (h, step) => (step === "<" ? goBack(h) : step === ">" ? goForward(h) : navigate(h, step)),
      startHistory("library"),
    );

  it.each<[string, Array<string>, History]>([
    ["same page adds nothing", ["library", "library"], { page: "library", back: [], forward: [] }],
    ["two pages", ["upload", "spaces"], { page: "spaces", back: ["library", "upload"], forward: [] }],
    ["back twice", ["upload", "spaces", "<", "<"], { page: "library", back: [], forward: ["upload", "spaces"] }],
    ["back on empty does nothing", ["<"], { page: "library", back: [], forward: [] }],
    ["forward on empty does nothing", ["upload", ">"], { page: "upload", back: ["library"], forward: [] }],
    ["back then forward", ["upload", "spaces", "<", ">"], { page: "spaces", back: ["library", "upload"], forward: [] }],
    [
      "back then a new page empties forward",
      ["upload", "spaces", "<", "settings"],
      { page: "settings", back: ["library", "upload"], forward: [] },
    ],
    ["back to the page shown keeps forward", ["upload", "<", "library"], { page: "library", back: [], forward: ["upload"] }],
  ])("%s", (_name, steps, expected) => {
    expect(walk(...steps)).toEqual(expected);
  });

  it("a hand-off serves the one step that carried it", () => {
    const opened = navigate(startHistory("upload"), "library", { libraryTab: "singers" });
    expect(opened.handoff).toEqual({ libraryTab: "singers" });
    // Staying on the page keeps what it started with; any other step brings none.
    expect(navigate(opened, "library").handoff).toEqual({ libraryTab: "singers" });
    const onward = navigate(opened, "spaces");
    expect(onward.handoff).toBeUndefined();
    expect(goBack(onward)).toEqual({ page: "library", back: ["upload"], forward: ["spaces"] });
    expect(goForward(goBack(opened))).toEqual({ page: "library", back: ["upload"], forward: [] });
  });
});

describe("close behaviour", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, "ask"],
    ["quit", "quit"],
    ["minimize", "minimize"],
    ["hide", "ask"],
    ["QUIT", "ask"],
  ])("stored %s reads as %s", (stored, behavior) => {
    if (stored !== null) localStorage.setItem("music.closeBehavior", stored);
    expect(readCloseBehavior()).toBe(behavior);
  });

  it("remembers the chosen behaviour", () => {
    rememberCloseBehavior("minimize");
    expect(readCloseBehavior()).toBe("minimize");
  });
});
