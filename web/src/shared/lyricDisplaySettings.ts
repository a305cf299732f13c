// The lyric size and place the settings page sets and the desktop lyrics window shows.

export const FONT_SIZE_KEY = "music.settings.lyricFontSize";
export const POSITION_KEY = "music.settings.lyricPosition";

export type LyricPosition = "top" | "center" | "bottom";

export const DEFAULT_LYRIC_FONT_SIZE = 28;
export const MIN_LYRIC_FONT_SIZE = 16;
export const MAX_LYRIC_FONT_SIZE = 48;
export const DEFAULT_LYRIC_POSITION: LyricPosition = "bottom";
