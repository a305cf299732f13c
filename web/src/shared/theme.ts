import { readItem, writeItem } from "../native/storage";
export type Theme = "dark" | "light";

export const THEME_KEY = "music.theme";

export const THEMES: { value: Theme; name: string; description: string }[] = [
  { value: "dark", name: "深色经典", description: "适合长时间整理和夜间播放，当前默认皮肤。" },
  { value: "light", name: "浅色清爽", description: "适合白天使用，信息区更明亮。" },
];

export function themeName(theme: Theme): string {
  return THEMES.find((item) => item.value === theme)?.name ?? THEMES[0].name;
}

export function readTheme(): Theme {
  return readItem(THEME_KEY) === "light" ? "light" : "dark";
}

export function applyTheme(theme: Theme): void {
  // Storage full or blocked: the skin still applies for this run.
  writeItem(THEME_KEY, theme);
  document.documentElement.setAttribute("data-theme", theme);
}
