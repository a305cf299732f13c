import { applyTheme, readTheme } from "../shared/theme";
import { resolveImmersiveStyle, type ImmersiveGlobalStyle } from "../shared/immersiveStyle";

describe("theme", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, "dark"],
    ["blue", "dark"],
    ["dark", "dark"],
    ["light", "light"],
  ])("stored %s reads as %s", (stored, theme) => {
    if (stored !== null) localStorage.setItem("music.theme", stored);
    expect(readTheme()).toBe(theme);
  });

  it("applyTheme stores the skin and marks the root element", () => {
    localStorage.setItem("music.theme", "blue");
    applyTheme(readTheme());
    expect(localStorage.getItem("music.theme")).toBe("dark");
    expect(document.documentElement.dataset.theme).toBe("dark");
    applyTheme("light");
    expect(document.documentElement.dataset.theme).toBe("light");
  });
});

describe("resolveImmersiveStyle", () => {
  it.each<["global" | "cover", ImmersiveGlobalStyle, "dark" | "light", string]>([
    ["cover", "warm", "dark", "cover"],
    ["cover", "auto", "light", "cover"],
    ["global", "auto", "dark", "neon"],
    ["global", "auto", "light", "pastel"],
    ["global", "galaxy", "light", "galaxy"],
  ])("%s / %s / %s gives %s", (source, style, theme, expected) => {
    expect(resolveImmersiveStyle(source, style, theme)).toBe(expected);
  });
});

describe("ImmersiveStyleStore", () => {
  beforeEach(() => {
    localStorage.clear();
  });

  it("falls back to defaults for values outside their lists and stores every change", async () => {
    localStorage.setItem("music.appearance.immersiveStyleSource", "sky");
    localStorage.setItem("music.appearance.immersiveGlobalStyle", "retro");
    localStorage.setItem("music.appearance.immersiveReducedMotion", "yes");
    vi.resetModules();
    const { useImmersiveStyleStore } = await import("../shared/immersiveStyle");
    const state = useImmersiveStyleStore.getState();
    expect([state.immersiveStyleSource, state.immersiveGlobalStyle, state.immersiveReducedMotion]).toEqual(["global", "auto", false]);
    state.setImmersiveGlobalStyle("warm");
    state.setImmersiveReducedMotion(true);
    expect(localStorage.getItem("music.appearance.immersiveGlobalStyle")).toBe("warm");
    expect(localStorage.getItem("music.appearance.immersiveReducedMotion")).toBe("true");
    useImmersiveStyleStore.getState().resetImmersiveStyle();
    expect(localStorage.getItem("music.appearance.immersiveStyleSource")).toBe("global");
    expect(localStorage.getItem("music.appearance.immersiveReducedMotion")).toBe("false");
    expect(useImmersiveStyleStore.getState().immersiveGlobalStyle).toBe("auto");
  });
});
