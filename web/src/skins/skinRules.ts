// The skin management page: its stored tab and the texts of its choices.
import { readItem, writeItem } from "../native/storage";
import { IMMERSIVE_SOURCES, IMMERSIVE_STYLES, type ImmersiveGlobalStyle, type ImmersiveStyleSource } from "../shared/immersiveStyle";
import { themeName, type Theme } from "../shared/theme";

export type SkinTab = "main" | "immersive";

export const SKIN_TAB_KEY = "music.skins.activeTab";

export function skinTabOf(stored: string | null): SkinTab {
  return stored === "immersive" ? "immersive" : "main";
}

export function readSkinTab(): SkinTab {
  return skinTabOf(readItem(SKIN_TAB_KEY));
}

export function writeSkinTab(tab: SkinTab): void {
  writeItem(SKIN_TAB_KEY, tab);
}

export function alreadyInUseText(name: string): string {
  return `当前已在使用「${name}」`;
}

export function themeChoiceText(current: Theme, chosen: Theme): string {
  return current === chosen ? alreadyInUseText(themeName(chosen)) : `已切换到「${themeName(chosen)}」`;
}

function sourceName(source: ImmersiveStyleSource): string {
  return IMMERSIVE_SOURCES.find((item) => item.value === source)?.name ?? source;
}

function styleName(style: ImmersiveGlobalStyle): string {
  return IMMERSIVE_STYLES.find((item) => item.value === style)?.name ?? style;
}

export function sourceChoiceText(current: ImmersiveStyleSource, chosen: ImmersiveStyleSource): string {
  return current === chosen ? alreadyInUseText(sourceName(chosen)) : `沉浸页跟随方式已切换到「${sourceName(chosen)}」`;
}

export function styleChoiceText(current: ImmersiveGlobalStyle, chosen: ImmersiveGlobalStyle): string {
  return current === chosen ? alreadyInUseText(styleName(chosen)) : `沉浸页静态风格已切换到「${styleName(chosen)}」`;
}

export function reducedMotionText(reduced: boolean): string {
  return reduced ? "已减少沉浸页动效" : "已恢复沉浸页动效";
}

export interface SkinConfig {
  theme: Theme;
  source: ImmersiveStyleSource;
  style: ImmersiveGlobalStyle;
  reducedMotion: boolean;
}

export function isDefaultSkinConfig(config: SkinConfig): boolean {
  return config.theme === "dark" && config.source === "global" && config.style === "auto" && !config.reducedMotion;
}

export const ALREADY_DEFAULT_TEXT = "当前已经是默认皮肤配置";
export const RESET_DONE_TEXT = "已恢复默认皮肤配置";
