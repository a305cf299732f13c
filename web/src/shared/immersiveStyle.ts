import { create } from "zustand";
import type { Theme } from "./theme";
import { readItem, writeItem } from "../native/storage";

export type ImmersiveStyleSource = "global" | "cover";
export type ImmersiveGlobalStyle = "auto" | "pastel" | "dark" | "warm" | "neon" | "galaxy";
export type ImmersiveStyleName = Exclude<ImmersiveGlobalStyle, "auto"> | "cover";

export const IMMERSIVE_SOURCES: { value: ImmersiveStyleSource; name: string }[] = [
  { value: "global", name: "跟随全局皮肤" },
  { value: "cover", name: "跟随封面氛围" },
];

export const IMMERSIVE_STYLES: { value: ImmersiveGlobalStyle; name: string; description: string }[] = [
  { value: "auto", name: "自动搭配", description: "浅色蓝粉，深色霓虹。" },
  { value: "pastel", name: "蓝粉清透", description: "蓝粉渐变，干净轻盈。" },
  { value: "dark", name: "固定深色", description: "暗色舞台，适合夜间。" },
  { value: "warm", name: "柔和暖色", description: "偏暖安静，适合舒缓歌曲。" },
  { value: "neon", name: "霓虹律动", description: "高饱和，更有节奏感。" },
  { value: "galaxy", name: "星蓝夜幕", description: "深蓝星点，清凉有空间感。" },
];

const SOURCE_KEY = "music.appearance.immersiveStyleSource";
const GLOBAL_STYLE_KEY = "music.appearance.immersiveGlobalStyle";
const REDUCED_MOTION_KEY = "music.appearance.immersiveReducedMotion";

function readSource(): ImmersiveStyleSource {
  return readItem(SOURCE_KEY) === "cover" ? "cover" : "global";
}

function readGlobalStyle(): ImmersiveGlobalStyle {
  const stored = readItem(GLOBAL_STYLE_KEY);
  return IMMERSIVE_STYLES.some((style) => style.value === stored) ? (stored as ImmersiveGlobalStyle) : "auto";
}

interface ImmersiveStyleState {
  immersiveStyleSource: ImmersiveStyleSource;
  immersiveGlobalStyle: ImmersiveGlobalStyle;
  immersiveReducedMotion: boolean;
  setImmersiveStyleSource: (source: ImmersiveStyleSource) => void;
  setImmersiveGlobalStyle: (style: ImmersiveGlobalStyle) => void;
  setImmersiveReducedMotion: (reduced: boolean) => void;
  resetImmersiveStyle: () => void;
}

export const useImmersiveStyleStore = create<ImmersiveStyleState>()((set) => ({
  immersiveStyleSource: readSource(),
  immersiveGlobalStyle: readGlobalStyle(),
  immersiveReducedMotion: readItem(REDUCED_MOTION_KEY) === "true",
  setImmersiveStyleSource: (source) => {
    writeItem(SOURCE_KEY, source);
    set({ immersiveStyleSource: source });
  },
  setImmersiveGlobalStyle: (style) => {
    writeItem(GLOBAL_STYLE_KEY, style);
    set({ immersiveGlobalStyle: style });
  },
  setImmersiveReducedMotion: (reduced) => {
    writeItem(REDUCED_MOTION_KEY, reduced ? "true" : "false");
    set({ immersiveReducedMotion: reduced });
  },
  resetImmersiveStyle: () => {
    writeItem(SOURCE_KEY, "global");
    writeItem(GLOBAL_STYLE_KEY, "auto");
    writeItem(REDUCED_MOTION_KEY, "false");
    set({ immersiveStyleSource: "global", immersiveGlobalStyle: "auto", immersiveReducedMotion: false });
  },
}));

export function resolveImmersiveStyle(source: ImmersiveStyleSource, globalStyle: ImmersiveGlobalStyle, theme: Theme): ImmersiveStyleName {
  if (source === "cover") return "cover";
  if (globalStyle === "auto") return theme === "light" ? "pastel" : "neon";
  return globalStyle;
}
