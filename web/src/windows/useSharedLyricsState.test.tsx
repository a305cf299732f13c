import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CHANNEL_POLL_MS, SNAPSHOT_KEY } from "./desktopLyricsChannel";
import { FONT_SIZE_KEY, POSITION_KEY } from "./desktopLyricsRules";
import { useSharedLyricsState } from "./useSharedLyricsState";

const LYRIC = "[00:10.00]港口的灯火亮起\n[00:14.00]海风吹过旧码头";

function storeSnapshot(currentTime: number, extra: Record<string, unknown> = {}) {
  localStorage.setItem(
    SNAPSHOT_KEY,
    JSON.stringify({
      open: true,
      playing: true,
      currentTime,
      songKey: "cloud:1",
      title: "港口灯火",
      artist: "歌手",
      lyricText: LYRIC,
      updatedAt: Date.now(),
      ...extra,
    }),
  );
}

/** How often the window's state runs, and what it last gave. */
function renderCounted() {
  const seen = { renders: 0, fontSize: 0, position: "", currentTime: -1 };
  function Harness() {
    const state = useSharedLyricsState();
    seen.renders++;
    seen.fontSize = state.fontSize;
    seen.position = state.position;
    seen.currentTime = state.snapshot.currentTime;
    return null;
  }
  render(<Harness />);
  return seen;
}

const poll = (rounds = 1) => act(() => void vi.advanceTimersByTime(CHANNEL_POLL_MS * rounds));

describe("useSharedLyricsState", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    localStorage.setItem(FONT_SIZE_KEY, "30");
    localStorage.setItem(POSITION_KEY, "top");
    storeSnapshot(11);
  });
  afterEach(() => vi.useRealTimers());

  it("runs the window only for what it shows: polls that find the same keys, or a new write time alone, run nothing", () => {
    const seen = renderCounted();
    poll(3);
    const settled = seen.renders;
    // A step of the fill: one run, and none in the polls after it.
    storeSnapshot(12);
    poll();
    expect(seen).toMatchObject({ currentTime: 12, renders: settled + 1 });
    poll(5);
    storeSnapshot(12, { updatedAt: 1 });
    poll(5);
    expect(seen.renders).toBe(settled + 1);
    // The other keys are taken on the next poll.
    localStorage.setItem(FONT_SIZE_KEY, "100");
    localStorage.setItem(POSITION_KEY, "center");
    poll();
    expect(seen).toMatchObject({ fontSize: 48, position: "center", renders: settled + 2 });
    poll(5);
    expect(seen.renders).toBe(settled + 2);
  });
});
