import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PREFERENCES_KEY, RECENT_KEY, SNAPSHOT_KEY, type PlayerSnapshot, type RecentPlay } from "./persistence";
import type { PlayableSong } from "../../shared/songs";
import { cloudSong, localSong, titles } from "./testing";

type PlayerModule = typeof import("./playerStore");

let player: PlayerModule;
let usePlayerStore: PlayerModule["usePlayerStore"];
const store = () => usePlayerStore.getState();

/** The player as a fresh page load makes it, from what local storage holds now. */
async function loadPlayer(): Promise<void> {
  vi.resetModules();
  player = await import("./playerStore");
  usePlayerStore = player.usePlayerStore;
}
const X = cloudSong(1, { title: "X" });
const A = cloudSong(2, { title: "A" });
const B = cloudSong(3, { title: "B" });
const C = cloudSong(4, { title: "C" });
const D = cloudSong(5, { title: "D" });

function snapshot(): PlayerSnapshot | null {
  const text = localStorage.getItem(SNAPSHOT_KEY);
  return text ? (JSON.parse(text) as PlayerSnapshot) : null;
}

function writeSnapshot(fields: Partial<PlayerSnapshot> & Record<string, unknown>): void {
  localStorage.setItem(SNAPSHOT_KEY, JSON.stringify(fields));
}

beforeEach(async () => {
  localStorage.clear();
  await loadPlayer();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("starting songs", () => {
  it("setQueueAndPlay starts the entry and raises the play version", () => {
    store().setQueueAndPlay([X, A, B], 1);
    expect(store()).toMatchObject({ currentSong: A, currentIndex: 1, playing: true, currentTime: 0, duration: 200, playVersion: 1 });
    expect(snapshot()?.currentIndex).toBe(1);
  });

  it.each([-1, 3, 1.5])("setQueueAndPlay with index %d outside the list does nothing", (index) => {
    store().setQueueAndPlay([X, A, B], index);
    expect(store().currentSong).toBeNull();
    expect(store().playVersion).toBe(0);
  });

  it("setCurrentSong finds the song in the list by id", () => {
    store().setCurrentSong(B, [X, A, B]);
    expect(store().currentIndex).toBe(2);
    expect(titles(store().queue)).toEqual(["X", "A", "B"]);
  });

  it("setCurrentSong without a list plays the song alone", () => {
    store().setCurrentSong(B);
    expect(titles(store().queue)).toEqual(["B"]);
    expect(store().currentIndex).toBe(0);
  });

  it("setCurrentSong with a list lacking the song keeps index and song in step", () => {
    store().setCurrentSong(D, [X, A]);
    const { queue, currentIndex, currentSong } = store();
    expect(queue[currentIndex]).toEqual(currentSong);
    expect(currentSong).toEqual(D);
    expect(titles(queue)).toEqual(["D", "X", "A"]);
  });

  it("opens the queue drawer on start only with the auto-open switch", () => {
    store().toggleQueue(true);
    store().setQueueAndPlay([X, A]);
    expect(store().queueOpen).toBe(false);
    localStorage.setItem("music.settings.autoOpenQueue", "true");
    store().playAt(1);
    expect(store().queueOpen).toBe(true);
  });
});

describe("play next", () => {
  beforeEach(() => {
    store().setQueueAndPlay([X, D], 0);
  });

  it("plays songs in the order they were put, after the current song", () => {
    store().playNextAfterCurrent(A);
    store().playNextAfterCurrent(B);
    store().playNextAfterCurrent(C);
    expect(titles(store().queue)).toEqual(["X", "A", "B", "C", "D"]);
    expect(titles(store().nextUpQueue)).toEqual(["A", "B", "C"]);
    store().playNextAfterCurrent(A);
    expect(titles(store().queue)).toEqual(["X", "B", "C", "A", "D"]);
    expect(titles(store().nextUpQueue)).toEqual(["B", "C", "A"]);
  });

  it("keeps the current song, position and play version while placing", () => {
    store().setCurrentTime(42);
    const version = store().playVersion;
    store().playNextAfterCurrent(A);
    expect(store()).toMatchObject({ currentSong: X, currentIndex: 0, currentTime: 42, playVersion: version, playing: true });
  });

  it("the waiting run beats every play mode, then the mode decides", () => {
    store().setPlayMode("single_loop");
    store().playNextAfterCurrent(A);
    store().playNextAfterCurrent(B);
    store().playNextAfterCurrent(C);
    store().playNextAfterCurrent(A);
    const played: string[] = [];
    for (let i = 0; i < 4; i += 1) {
      store().playNext();
      played.push(String(store().currentSong?.title));
    }
    expect(played).toEqual(["B", "C", "A", "A"]);
    expect(store().nextUpQueue).toEqual([]);
  });

  it("putting the current song changes nothing", () => {
    const before = store();
    store().playNextAfterCurrent({ ...X });
    expect(store().queue).toBe(before.queue);
    expect(store().nextUpQueue).toBe(before.nextUpQueue);
  });

  it("a waiting song that left the queue is put back after the current one", () => {
    store().playNextAfterCurrent(A);
    store().removeFromQueue(1);
    // Removing A also drops it from the waiting run; put it again and remove it from the queue only.
    store().playNextAfterCurrent(B);
    usePlayerStore.setState({ queue: store().queue.filter((song) => song.title !== "B") });
    store().playNext();
    expect(store().currentSong?.title).toBe("B");
    expect(titles(store().queue)).toEqual(["X", "B", "D"]);
    expect(store().currentIndex).toBe(1);
  });

  it("strips runtime fields of the song it places", () => {
    store().playNextAfterCurrent({ ...A, browserObjectUrl: "blob:x", lyricText: "l" });
    expect(store().queue[1]).toEqual(A);
  });
});

describe("play next with nothing playing", () => {
  it("starts the song alone", () => {
    store().playNextAfterCurrent(A);
    expect(store()).toMatchObject({ currentSong: A, currentIndex: 0, playing: true, playVersion: 1 });
    expect(titles(store().queue)).toEqual(["A"]);
  });
});

describe("next and previous", () => {
  it.each<[string, "playNext" | "playPrev", number, number, boolean]>([
    // mode, action, start index, resulting index, still playing
    ["sequential", "playNext", 2, 2, false],
    ["sequential", "playPrev", 0, 0, false],
    ["list_loop", "playNext", 2, 0, true],
    ["list_loop", "playPrev", 0, 2, true],
    ["single_loop", "playNext", 1, 1, true],
  ])("%s %s from %i", (mode, action, from, to, playing) => {
    store().setQueueAndPlay([X, A, B], from);
    store().setPlayMode(mode as never);
    store().setCurrentTime(30);
    store()[action]();
    expect(store().currentIndex).toBe(to);
    expect(store().playing).toBe(playing);
    expect(store().currentTime).toBe(0);
  });

  it("on an empty queue both stop", () => {
    usePlayerStore.setState({ playing: true, currentTime: 12 });
    store().playNext();
    expect(store()).toMatchObject({ playing: false, currentTime: 0 });
    usePlayerStore.setState({ playing: true, currentTime: 12 });
    store().playPrev();
    expect(store()).toMatchObject({ playing: false, currentTime: 0 });
  });

  it("single loop restarts the current entry (a new play version)", () => {
    store().setQueueAndPlay([X, A], 1);
    store().setPlayMode("single_loop");
    const version = store().playVersion;
    store().playNext();
    expect(store().currentSong).toEqual(A);
    expect(store().playVersion).toBe(version + 1);
  });

  it("random with one song starts it again", () => {
    store().setQueueAndPlay([X]);
    store().setPlayMode("random");
    store().playNext();
    expect(store()).toMatchObject({ currentIndex: 0, playVersion: 2 });
  });
});

describe("removing from the queue", () => {
  it.each<[string, number, number, number, string | null, boolean]>([
    // name, current index, removed index, new index, new current title, reloads
    ["before the current one", 2, 0, 1, "B", false],
    ["after the current one", 0, 2, 0, "X", false],
    ["the current one", 1, 1, 1, "B", true],
    ["the current last one", 2, 2, 1, "A", true],
  ])("%s", (_name, current, removed, index, title, reloads) => {
    store().setQueueAndPlay([X, A, B], current);
    store().setCurrentTime(33);
    const version = store().playVersion;
    store().removeFromQueue(removed);
    expect(store().currentIndex).toBe(index);
    expect(store().currentSong?.title).toBe(title);
    expect(store().playing).toBe(true);
    expect(store().playVersion).toBe(reloads ? version + 1 : version);
    expect(store().currentTime).toBe(reloads ? 0 : 33);
    expect(snapshot()?.queue).toHaveLength(2);
  });

  it("removing the only entry empties the player and deletes the snapshot", () => {
    store().setQueueAndPlay([X]);
    expect(snapshot()).not.toBeNull();
    store().removeFromQueue(0);
    expect(store()).toMatchObject({ currentSong: null, currentIndex: -1, playing: false, queue: [], duration: 0 });
    expect(snapshot()).toBeNull();
  });

  it.each([-1, 3, 99, 0.5])("ignores index %d outside the queue", (index) => {
    store().setQueueAndPlay([X, A, B], 1);
    const before = store();
    store().removeFromQueue(index);
    expect(store().queue).toBe(before.queue);
    expect(store().currentSong).toBe(before.currentSong);
    expect(store().playVersion).toBe(before.playVersion);
  });

  it("also drops the removed song from the waiting run", () => {
    store().setQueueAndPlay([X, D]);
    store().playNextAfterCurrent(A);
    store().removeFromQueue(1);
    expect(store().nextUpQueue).toEqual([]);
  });
});

describe("clearCloudQueue", () => {
  const L1 = localSong("/music/l1.mp3", { title: "L1" });
  const L2 = localSong("/music/l2.mp3", { title: "L2" });

  function listenStop() {
    const handler = vi.fn();
    window.addEventListener(player.PLAYER_STOP_AUDIO_EVENT, handler);
    return { handler, stop: () => window.removeEventListener(player.PLAYER_STOP_AUDIO_EVENT, handler) };
  }

  it("with a local song current keeps it, its position and playing", () => {
    store().setQueueAndPlay([X, L1, A, L2], 3);
    store().setCurrentTime(50);
    store().setDuration(180);
    store().clearCloudQueue();
    expect(titles(store().queue)).toEqual(["L1", "L2"]);
    expect(store()).toMatchObject({ currentSong: L2, currentIndex: 1, playing: true, currentTime: 50, duration: 180 });
  });

  it("with a cloud song current makes the first local song current, paused at 0", () => {
    store().setQueueAndPlay([X, L1, L2], 0);
    store().setCurrentTime(50);
    store().toggleImmersive(true);
    store().clearCloudQueue();
    expect(store()).toMatchObject({
      currentSong: L1,
      currentIndex: 0,
      playing: false,
      currentTime: 0,
      duration: 180,
      immersiveOpen: false,
      queueOpen: false,
    });
  });

  it("a local current song that is not in the queue does not lend its position to another", () => {
    store().setQueueAndPlay([X, L1], 0);
    usePlayerStore.setState({ currentSong: L2, currentIndex: 0, currentTime: 70, duration: 180 });
    store().clearCloudQueue();
    expect(store()).toMatchObject({ currentSong: L1, currentIndex: 0, playing: false, currentTime: 0 });
  });

  it("with no local song left empties the player, deletes the snapshot and switches off the desktop lyrics", () => {
    store().setQueueAndPlay([X, A]);
    store().toggleDesktopLyrics(true);
    const stop = listenStop();
    store().clearCloudQueue();
    stop.stop();
    expect(stop.handler).toHaveBeenCalledTimes(1);
    expect(store()).toMatchObject({ currentSong: null, currentIndex: -1, playing: false, desktopLyricsOpen: false });
    expect(snapshot()).toBeNull();
    expect(JSON.parse(localStorage.getItem(PREFERENCES_KEY)!).desktopLyricsOpen).toBe(false);
  });

  it("keeps the local songs of the waiting run only", () => {
    store().setQueueAndPlay([L1, X]);
    store().playNextAfterCurrent(A);
    store().playNextAfterCurrent(L2);
    store().clearCloudQueue();
    expect(titles(store().nextUpQueue)).toEqual(["L2"]);
  });

  it("on local songs only does nothing and fires no event", () => {
    store().setQueueAndPlay([L1, L2], 1);
    const before = store();
    const stop = listenStop();
    store().clearCloudQueue();
    stop.stop();
    expect(stop.handler).not.toHaveBeenCalled();
    expect(store().playVersion).toBe(before.playVersion);
  });
});

describe("preferences", () => {
  it.each<[unknown, number]>([
    ["0.5", 0.75],
    [1.7, 1],
    [-1, 0],
    [0.3, 0.3],
    [null, 0.75],
  ])("a stored volume %j reads as %d", async (volume, expected) => {
    localStorage.setItem(PREFERENCES_KEY, JSON.stringify({ volume }));
    await loadPlayer();
    expect(store().volume).toBe(expected);
  });

  it("reads an unknown play mode and unreadable JSON as the defaults", async () => {
    localStorage.setItem(PREFERENCES_KEY, JSON.stringify({ playMode: "shuffle", desktopLyricsOpen: 1 }));
    await loadPlayer();
    expect(store()).toMatchObject({ playMode: "list_loop", desktopLyricsOpen: true });
    localStorage.setItem(PREFERENCES_KEY, "{not json");
    await loadPlayer();
    expect(store()).toMatchObject({ playMode: "list_loop", volume: 0.75, desktopLyricsOpen: false });
  });

  it("writes all three fields whenever one changes", () => {
    store().setVolume(0.2);
    store().togglePlayMode();
    expect(JSON.parse(localStorage.getItem(PREFERENCES_KEY)!)).toEqual({ volume: 0.2, playMode: "single_loop", desktopLyricsOpen: false });
  });
});

describe("snapshot restore", () => {
  it.each<[string, number, number, number]>([
    ["5 s before the end of a 200 s song", 195, 200, 0],
    ["15 s before the end", 185, 200, 185],
    ["any position of an 8 s song", 7.5, 8, 7.5],
    ["a negative position", -3, 200, 0],
  ])("%s", async (_name, currentTime, duration, expected) => {
    writeSnapshot({ currentSong: X, queue: [X, A], currentIndex: 0, currentTime, duration, spaceId: 0 });
    await loadPlayer();
    expect(store()).toMatchObject({ currentSong: X, currentTime: expected, duration, playing: false });
  });

  it("restores the queue at 0 when progress is not resumed", async () => {
    localStorage.setItem("music.settings.resumeProgress", "false");
    writeSnapshot({ currentSong: A, queue: [X, A], currentIndex: 1, currentTime: 50, duration: 200 });
    await loadPlayer();
    expect(store()).toMatchObject({ currentSong: A, currentIndex: 1, currentTime: 0 });
  });

  it("restores nothing when playback is not resumed", async () => {
    localStorage.setItem("music.settings.resumePlayback", "false");
    writeSnapshot({ currentSong: A, queue: [X, A], currentIndex: 1 });
    await loadPlayer();
    expect(store().currentSong).toBeNull();
  });

  const L = localSong("/m/l.mp3", { title: "L" });
  it.each<[string, PlayableSong[], unknown, string | null, boolean]>([
    ["cloud songs of another space", [X, A], 7, "3", false],
    ["cloud songs of this space", [X, A], 3, "3", true],
    ["only local songs, any space", [L], 7, "3", true],
    ["no space id stored in the snapshot", [X], undefined, "3", true],
    ["space id 0 in the snapshot", [X], 0, "3", true],
    ["a mixed queue from another space", [L, X], 7, "3", false],
    ["cloud songs and no current space", [X], 7, null, false],
  ])("space test: %s", async (_name, queue, spaceId, current, restored) => {
    if (current !== null) localStorage.setItem("music.spaceId", current);
    writeSnapshot({ currentSong: queue[0], queue, currentIndex: 0, currentTime: 1, duration: 200, spaceId: spaceId as number });
    await loadPlayer();
    expect(store().currentSong !== null).toBe(restored);
  });

  it.each<[string, Record<string, unknown>]>([
    ["an empty queue", { currentSong: X, queue: [] }],
    ["no queue", { currentSong: X }],
    ["no current song", { queue: [X] }],
  ])("gives up on %s", async (_name, fields) => {
    writeSnapshot(fields);
    await loadPlayer();
    expect(store()).toMatchObject({ currentSong: null, queue: [], currentIndex: -1 });
  });

  it.each<[unknown, number]>([
    [9, 1],
    [-4, 0],
    ["1", 1],
  ])("clamps a stored index %j to %i", async (currentIndex, expected) => {
    writeSnapshot({ currentSong: A, queue: [X, A], currentIndex: currentIndex as number });
    await loadPlayer();
    expect(store().currentIndex).toBe(expected);
    expect(store().currentSong).toEqual(store().queue[expected]);
  });

  it("takes the song's own duration when the snapshot has none", async () => {
    writeSnapshot({ currentSong: A, queue: [A], currentIndex: 0, currentTime: 100 });
    await loadPlayer();
    expect(store()).toMatchObject({ duration: 200, currentTime: 100 });
  });
});

describe("snapshot saving", () => {
  it("stores stripped songs, the space and the ten-second rule", () => {
    localStorage.setItem("music.spaceId", "4");
    store().setQueueAndPlay([{ ...X, lyricText: "lrc", coverUrl: "blob:c" }, A]);
    store().setDuration(200);
    usePlayerStore.setState({ currentTime: 195 });
    store().setDuration(200);
    const saved = snapshot()!;
    expect(saved).toMatchObject({ currentIndex: 0, currentTime: 0, duration: 200, spaceId: 4 });
    expect(saved.currentSong).toEqual(X);
    expect(saved.queue[0]).toEqual(X);
    expect(typeof saved.savedAt).toBe("number");
  });

  it("position updates save at most once per 1,500 ms", () => {
    vi.useFakeTimers();
    vi.setSystemTime(100_000);
    store().setQueueAndPlay([X]);
    store().setCurrentTime(20);
    expect(snapshot()?.currentTime).toBe(20);
    vi.setSystemTime(101_000);
    store().setCurrentTime(21);
    expect(snapshot()?.currentTime).toBe(20);
    vi.setSystemTime(101_499);
    store().setCurrentTime(22);
    expect(snapshot()?.currentTime).toBe(20);
    vi.setSystemTime(101_500);
    store().setCurrentTime(23);
    expect(snapshot()?.currentTime).toBe(23);
  });

  it("immediate saves do not move the throttle clock; clearPlaybackCache resets it", () => {
    vi.useFakeTimers();
    vi.setSystemTime(200_000);
    store().setQueueAndPlay([X, A]);
    store().setCurrentTime(5);
    vi.setSystemTime(200_100);
    store().setDuration(201);
    store().setCurrentTime(6);
    expect(snapshot()?.currentTime).toBe(5);
    store().clearPlaybackCache();
    expect(snapshot()).toBeNull();
    store().setCurrentTime(7);
    expect(snapshot()?.currentTime).toBe(7);
  });

  it("clearPlaybackCache keeps the queue and the current song", () => {
    store().setQueueAndPlay([X, D]);
    store().playNextAfterCurrent(A);
    store().clearPlaybackCache();
    expect(store()).toMatchObject({ currentSong: X, recentSongs: [], nextUpQueue: [] });
    expect(localStorage.getItem(RECENT_KEY)).toBeNull();
    store().playNext();
    expect(snapshot()?.currentSong).toEqual(A);
  });
});

describe("recent plays", () => {
  const recent = () => JSON.parse(localStorage.getItem(RECENT_KEY) ?? "[]") as RecentPlay[];

  it("the same song in two spaces gives two entries; twice in one space, one moved to the top", () => {
    localStorage.setItem("music.spaceId", "1");
    store().setCurrentSong(X);
    localStorage.setItem("music.spaceId", "2");
    store().setCurrentSong(X);
    store().setCurrentSong(A);
    store().setCurrentSong(X);
    expect(recent().map((play) => [play.song.title, play.spaceId])).toEqual([
      ["X", 2],
      ["A", 2],
      ["X", 1],
    ]);
    expect(store().recentSongs).toHaveLength(3);
  });

  it("keeps 30 entries", () => {
    for (let id = 1; id <= 35; id += 1) store().setCurrentSong(cloudSong(id));
    expect(recent()).toHaveLength(30);
    expect(recent()[0].song.id).toBe(35);
  });

  it("reads back dropping entries without a song and zeroing bad numbers", async () => {
    localStorage.setItem(
      RECENT_KEY,
      JSON.stringify([{ song: X, playedAt: "yesterday", spaceId: null }, { playedAt: 5 }, { song: A, playedAt: 9, spaceId: 2 }]),
    );
    await loadPlayer();
    expect(store().recentSongs).toEqual([
      { song: X, playedAt: 0, spaceId: 0 },
      { song: A, playedAt: 9, spaceId: 2 },
    ]);
  });
});

describe("what the player learns about the current song", () => {
  it("lyric text reaches the current song and its queue entries, never storage", () => {
    store().setQueueAndPlay([X, A, X], 0);
    store().setCurrentSongLyricText(1, "[00:01.00]hi");
    expect(store().currentSong?.lyricText).toBe("[00:01.00]hi");
    expect(store().queue.map((song) => song.lyricText)).toEqual(["[00:01.00]hi", undefined, "[00:01.00]hi"]);
    store().setDuration(200);
    expect(JSON.stringify(snapshot())).not.toContain("hi");
  });

  it("ignores a song that is no longer current", () => {
    store().setQueueAndPlay([X, A], 1);
    store().mergeCurrentSongMetadata(1, { title: "late" });
    store().setCurrentSongLyricText(1, "late");
    expect(titles(store().queue)).toEqual(["X", "A"]);
  });
});
