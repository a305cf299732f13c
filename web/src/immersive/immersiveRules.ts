// Rules of the immersive view that need no screen.
import { findCurrentLyricIndex, lyricContextWindow, parseLrc, type LyricLine, type LyricWindowLine } from "../lyrics/lrc";

export type ImmersiveEffect = "none" | "spectrum" | "aquarium" | "cityNeon";

export const IMMERSIVE_EFFECTS: ReadonlyArray<{ value: ImmersiveEffect; label: string }> = [
  { value: "none", label: "无效果" },
  { value: "spectrum", label: "频谱图" },
  { value: "aquarium", label: "鱼缸" },
  { value: "cityNeon", label: "城市霓虹" },
];

export const NO_LYRIC_LINES = ["暂无歌词", "播放在线音乐时会自动尝试加载云端歌词。"] as const;
export const ACTION_MESSAGE_MS = 1800;

/** Favourite, playlist and download work only for a song of the service. */
export function isImmersiveCloudSong(
  song: { id?: unknown; sourceType?: unknown } | null | undefined,
): song is { id: number; sourceType: "cloud" } {
  return !!song && typeof song.id === "number" && song.sourceType === "cloud";
}

export interface ShownLyricLine {
  key: string;
  text: string;
  active: boolean;
}

/** The lines around the current one (5 before and after), or the two fixed lines without lyrics. */
export function immersiveLyricLines(lyricText: string | null | undefined, currentTime: number): ShownLyricLine[] {
  const lines = parseLrc(lyricText);
  return linesAround(lines, findCurrentLyricIndex(lines, currentTime));
}

/** The shown lines of lyrics already parsed, around the line at `index`. */
export function linesAround(lines: readonly LyricLine[], index: number): ShownLyricLine[] {
  if (lines.length === 0) return NO_LYRIC_LINES.map((text, i) => ({ key: `none-${i}`, text, active: false }));
  return lyricContextWindow(lines, index, 5).map((line: LyricWindowLine) => ({
    key: `${line.sourceIndex}`,
    text: line.text,
    active: line.sourceIndex === index,
  }));
}
