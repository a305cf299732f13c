import { describe, expect, it } from "vitest";
import { IMMERSIVE_EFFECTS, immersiveLyricLines, isImmersiveCloudSong } from "./immersiveRules";

describe("immersive lyric lines", () => {
  it("no lyric text shows the two fixed lines, none active", () => {
    expect(immersiveLyricLines("", 10)).toEqual([
      { key: "none-0", text: "暂无歌词", active: false },
      { key: "none-1", text: "播放在线音乐时会自动尝试加载云端歌词。", active: false },
    ]);
  });

  it("three timed lines show all three with the current one active", () => {
    const lines = immersiveLyricLines("[00:01.00]一\n[00:05.00]二\n[00:09.00]三", 6);
    expect(lines.map((line) => [line.text, line.active])).toEqual([
      ["一", false],
      ["二", true],
      ["三", false],
    ]);
  });

  it("shows at most 5 lines on each side of the current one", () => {
    const text = Array.from({ length: 30 }, (_, i) => `[00:${String(i).padStart(2, "0")}.00]第${i}行`).join("\n");
    const lines = immersiveLyricLines(text, 15.5);
    expect(lines).toHaveLength(11);
    expect(lines[0].text).toBe("第10行");
    expect(lines.find((line) => line.active)?.text).toBe("第15行");
  });
});

describe("immersive songs and effects", () => {
  it.each([
    ["cloud song", { id: 3, sourceType: "cloud" }, true],
    ["local song (text id)", { id: "/a.mp3", sourceType: "local" }, false],
    ["local song made from a download", { id: "/a.mp3", sourceType: "local", cloudSongId: 3 }, false],
    ["untagged song", { id: 3 }, false],
  ])("%s", (_name, song, cloud) => {
    expect(isImmersiveCloudSong(song)).toBe(cloud);
  });

  it("offers the effects in order", () => {
    expect(IMMERSIVE_EFFECTS.map((effect) => effect.label)).toEqual(["无效果", "频谱图", "鱼缸", "城市霓虹"]);
  });
});
