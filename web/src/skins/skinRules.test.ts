import {
  isDefaultSkinConfig,
  readSkinTab,
  reducedMotionText,
  skinTabOf,
  sourceChoiceText,
  styleChoiceText,
  themeChoiceText,
  writeSkinTab,
  type SkinConfig,
} from "./skinRules";

describe("the skin page's tab", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["immersive", "immersive"],
    ["main", "main"],
    ["Immersive", "main"],
    [null, "main"],
  ])("stored %j opens %s", (stored, tab) => {
    expect(skinTabOf(stored)).toBe(tab);
  });

  it("is kept under music.skins.activeTab", () => {
    writeSkinTab("immersive");
    expect(localStorage.getItem("music.skins.activeTab")).toBe("immersive");
    expect(readSkinTab()).toBe("immersive");
  });
});

describe("texts of the choices", () => {
  it.each([
    [themeChoiceText("dark", "dark"), "当前已在使用「深色经典」"],
    [themeChoiceText("dark", "light"), "已切换到「浅色清爽」"],
    [sourceChoiceText("global", "global"), "当前已在使用「跟随全局皮肤」"],
    [sourceChoiceText("global", "cover"), "沉浸页跟随方式已切换到「跟随封面氛围」"],
    [styleChoiceText("auto", "auto"), "当前已在使用「自动搭配」"],
    [styleChoiceText("auto", "galaxy"), "沉浸页静态风格已切换到「星蓝夜幕」"],
    [reducedMotionText(true), "已减少沉浸页动效"],
    [reducedMotionText(false), "已恢复沉浸页动效"],
  ])("%s", (text, expected) => {
    expect(text).toBe(expected);
  });
});

describe("the default configuration", () => {
  const defaults: SkinConfig = { theme: "dark", source: "global", style: "auto", reducedMotion: false };
  it.each<[Partial<SkinConfig>, boolean]>([
    [{}, true],
    [{ theme: "light" }, false],
    [{ source: "cover" }, false],
    [{ style: "neon" }, false],
    [{ reducedMotion: true }, false],
  ])("%j is the default: %s", (change, isDefault) => {
    expect(isDefaultSkinConfig({ ...defaults, ...change })).toBe(isDefault);
  });
});
