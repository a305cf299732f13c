// parseLrc and the snapshot save against a straightforward regular-expression peer.
// Run: cd web && npx vitest bench --run --config ../bench/web/vitest.config.mjs (not part of the tests)
import { bench, describe } from "vitest";
import { parseLrc } from "../../web/src/lyrics/lrc";
import { buildPlayerSnapshot } from "../../web/src/player/store/persistence";
import type { PlayableSong } from "../../web/src/shared/songs";
import { peerBuildSnapshot, peerParseLrc } from "./peers";

function lyric(lines: number): string {
  const out: string[] = ["[ti:基准]", "[ar:歌手]", "[offset:0]"];
  for (let i = 0; i < lines; i += 1) {
    const seconds = i * 0.8;
    const stamp = (t: number) =>
      `[${String(Math.floor(t / 60)).padStart(2, "0")}:${(t % 60).toFixed(2).padStart(5, "0")}]`;
    // Every tenth line repeats under a second stamp, as choruses do.
    out.push(i % 10 === 0 ? `${stamp(seconds)}${stamp(seconds + 400)}副歌 第${i}行` : `${stamp(seconds)}第${i}行 歌词 lyric line`);
  }
  return out.join("\r\n");
}

const TEXT = lyric(5000);

function song(id: number): PlayableSong {
  return {
    id,
    title: `歌曲${id}`,
    sourceType: id % 3 === 0 ? "local" : "cloud",
    singerName: "歌手",
    albumTitle: "专辑",
    duration: 200 + (id % 60),
    coverUrl: id % 2 ? `blob:http://x/${id}` : `https://img.example/${id}.jpg`,
    fullCoverUrl: `https://img.example/full/${id}.jpg`,
    lyricText: "[00:01.00]很长的歌词".repeat(20),
    browserObjectUrl: id % 3 === 0 ? `blob:http://x/a${id}` : undefined,
  };
}

const QUEUE = Array.from({ length: 2000 }, (_, i) => song(i + 1));
const STATE = { currentSong: QUEUE[700], queue: QUEUE, currentIndex: 700, currentTime: 95, duration: 230 };

describe("parseLrc, 5,000 lines", () => {
  bench("parseLrc", () => {
    parseLrc(TEXT);
  });
  bench("peer: regular expressions per line", () => {
    peerParseLrc(TEXT);
  });
});

describe("snapshot save, 2,000 songs", () => {
  bench("buildPlayerSnapshot + JSON", () => {
    JSON.stringify(buildPlayerSnapshot(STATE));
  });
  bench("peer: regular-expression field filter + JSON", () => {
    JSON.stringify(peerBuildSnapshot(STATE));
  });
});
