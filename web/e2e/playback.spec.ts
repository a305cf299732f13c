import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { launchOptions } from "./support/chromium";
import { holdRequests, settled } from "./support/heldRequests";
import { makeSeededAccountViewer } from "./support/roles";

const HERE = dirname(fileURLToPath(import.meta.url));
const FLAC_FIXTURE = resolve(HERE, "../../stand-in/fixtures/harbour-lights.flac");

// Songs start without a press on the page, as they do in the desktop shell.
test.use({ launchOptions: launchOptions(["--autoplay-policy=no-user-gesture-required"]) });

const audioTime = (page: Page) => page.evaluate(() => document.querySelector<HTMLAudioElement>(".player-bar audio")?.currentTime ?? 0);
const audioPaused = (page: Page) => page.evaluate(() => document.querySelector<HTMLAudioElement>(".player-bar audio")?.paused ?? true);

type Watched = { __streamFetches: string[]; __emptied: boolean };
/**
 * From now on, records the stream fetches the page starts. The returned function gives them once
 * the player's element has been emptied and the page has drawn twice since: whatever the page
 * does about the emptied element has started by then.
 */
async function streamFetchesOnceEmptied(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const watched = window as unknown as Watched;
    watched.__streamFetches = [];
    watched.__emptied = false;
    const original = window.fetch;
    window.fetch = (input, init) => {
      const url = input instanceof Request ? input.url : String(input);
      if (/\/api\/songs\/\d+\/stream/.test(url)) watched.__streamFetches.push(url);
      return original(input, init);
    };
    document.querySelector(".player-bar audio")!.addEventListener("emptied", () => (watched.__emptied = true), { once: true });
  });
  return async () => {
    await page.waitForFunction(() => (window as unknown as Watched).__emptied);
    await settled(page);
    return page.evaluate(() => (window as unknown as Watched).__streamFetches);
  };
}

/** Resolves once the player's audio is past `seconds`; only the test's own time limit bounds the wait. */
const audioPast = (page: Page, seconds: number) =>
  page.waitForFunction((at) => (document.querySelector<HTMLAudioElement>(".player-bar audio")?.currentTime ?? 0) > at, seconds, {
    timeout: 0,
  });

/** A silent mono 16-bit WAV of the given length (8 kHz). */
function silentWav(seconds: number): Buffer {
  const rate = 8000;
  const dataBytes = seconds * rate * 2;
  const wav = Buffer.alloc(44 + dataBytes);
  wav.write("RIFF", 0, "ascii");
  wav.writeUInt32LE(36 + dataBytes, 4);
  wav.write("WAVEfmt ", 8, "ascii");
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36, "ascii");
  wav.writeUInt32LE(dataBytes, 40);
  return wav;
}

async function openLibrary(app: { open(): Promise<void>; signIn(): Promise<void> }, page: Page) {
  await app.open();
  await app.signIn();
  await expect(page.locator(".library-page")).toBeVisible();
  await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
}

const songRow = (page: Page, title: string) => page.locator(".cloud-song-row.dblclick-play-row", { hasText: title });

test.describe("cloud playback", () => {
  test("a cloud song plays from audio fetched with the token", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect(page.locator(".player-bar .song-title")).toHaveText("夜航船");
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.5);
    await expect(page.getByTitle("播放/暂停")).toBeEnabled();
    const streams = (await standIn.log()).filter((e) => /^\/api\/songs\/\d+\/stream$/.test(e.path));
    expect(streams).toHaveLength(1);
    const auth = Object.entries(streams[0].headers ?? {}).find(([name]) => name.toLowerCase() === "authorization")?.[1];
    expect(auth).toMatch(/^Bearer \S+/);
    // The lyric comes along and shows in the page's own lyric box (outside the desktop shell).
    expect((await standIn.log()).some((e) => /^\/api\/songs\/\d+\/lyric$/.test(e.path))).toBe(true);
  });

  test("pause and resume keep the position; the row button toggles the current song", async ({ app, page }) => {
    await openLibrary(app, page);
    const row = songRow(page, "夜航船");
    await row.dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(1);
    await row.getByTitle("暂停").click();
    await expect.poll(() => audioPaused(page)).toBe(true);
    const at = await audioTime(page);
    // A paused element stands still without any event: only time passing shows that it stays.
    await page.waitForTimeout(400);
    expect(await audioTime(page)).toBeCloseTo(at, 1);
    await row.getByTitle("播放").click();
    await expect.poll(() => audioTime(page)).toBeGreaterThan(at + 0.2);
  });

  test("the rows' marks follow the current song, and a row plays the list as it is shown now", async ({ app, page }) => {
    await openLibrary(app, page);
    const rows = page.locator(".cloud-song-row.dblclick-play-row");
    const total = await rows.count();
    await rows.nth(0).dblclick();
    await expect(rows.nth(0).getByTitle("暂停")).toBeVisible();
    await page.locator('.player-bar [title="下一曲"]').click();
    await expect(rows.nth(1).getByTitle("暂停")).toBeVisible();
    await expect(rows.nth(0).getByTitle("播放")).toBeVisible();
    await expect(rows.getByTitle("暂停")).toHaveCount(1);
    // A narrower list: a row kept from before queues the rows shown now, not the list it first rendered with.
    await page.getByPlaceholder("筛选当前列表").fill("夜");
    await expect.poll(() => rows.count()).toBeLessThan(total);
    const shown = await rows.count();
    const last = rows.nth(shown - 1);
    const title = (await last.locator("strong").textContent()) ?? "";
    await last.dblclick();
    await expect(page.locator(".player-bar .song-title")).toHaveText(title);
    await expect(last.getByTitle("暂停")).toBeVisible();
    await page.locator('.player-bar [title="播放队列"]').click();
    await expect(page.locator(".queue-drawer")).toContainText(`${shown} 首歌曲`);
    await expect(page.locator(".queue-drawer .queue-item.active")).toContainText(title);
  });

  test("the progress slider's fill stays on the position's pixel: playing, paused, seeking and narrowed", async ({ app, page }) => {
    // How far the drawn fill and the thumb's value are from where the element's position puts
    // them, in device pixels; the value moves in steps of 0.1 s, so it may be off by half a step.
    const fillOffPixels = () =>
      page.evaluate(() => {
        const audio = document.querySelector<HTMLAudioElement>(".player-bar audio")!;
        const slider = document.querySelector<HTMLInputElement>(".player-bar .progress-slider")!;
        const width = slider.getBoundingClientRect().width * devicePixelRatio;
        const drawn = (parseFloat(slider.style.getPropertyValue("--progress")) / 100) * width;
        const due = (Math.min(audio.currentTime, audio.duration) / audio.duration) * width;
        const value = (Number(slider.value) / Number(slider.max)) * width;
        const halfStep = (0.05 / audio.duration) * width;
        return Math.max(Math.abs(drawn - due), Math.abs(value - due) - halfStep);
      });
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(1);
    await expect.poll(fillOffPixels).toBeLessThanOrEqual(1.5);
    await page.getByTitle("播放/暂停").click();
    await expect.poll(() => audioPaused(page)).toBe(true);
    await expect.poll(fillOffPixels).toBeLessThanOrEqual(1);
    await page.keyboard.press("ArrowRight");
    await expect.poll(fillOffPixels).toBeLessThanOrEqual(1);
    await page.setViewportSize({ width: 980, height: 680 });
    await expect.poll(fillOffPixels).toBeLessThanOrEqual(1);
  });

  test("a failed fetch leaves the song paused, and pressing play fetches again", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await standIn.faults([{ method: "GET", path: "/api/songs/503/stream", status: 500, message: "boom", times: 1 }]);
    await songRow(page, "夜航船").dblclick();
    await expect(page.locator(".player-bar .song-title")).toHaveText("夜航船");
    await expect(page.getByTitle("播放/暂停").locator("svg")).toHaveClass(/lucide-play/);
    await page.getByTitle("播放/暂停").click();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    const streams = (await standIn.log()).filter((e) => e.path === "/api/songs/503/stream");
    expect(streams).toHaveLength(2);
  });

  test("after a failed fetch, choosing the same song again fetches it again", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await standIn.faults([{ method: "GET", path: "/api/songs/503/stream", status: 404, message: "gone for now", times: 1 }]);
    await songRow(page, "夜航船").dblclick();
    await expect(page.getByTitle("播放/暂停").locator("svg")).toHaveClass(/lucide-play/);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    expect((await standIn.log()).filter((e) => e.path === "/api/songs/503/stream")).toHaveLength(2);
  });

  test("an unplayable source shows a notice and the play button", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await standIn.faults([{ method: "GET", path: "/api/songs/503/stream", status: 200, message: "not audio" }]);
    await songRow(page, "夜航船").dblclick();
    await expect(page.locator(".player-bar .song-meta")).toHaveText("无法播放当前歌曲");
    await expect(page.getByTitle("播放/暂停").locator("svg")).toHaveClass(/lucide-play/);
    // Pressing play again on the same unplayable audio says so again instead of showing pause:
    // once the first notice has gone, the second is the press's own.
    await expect(page.locator(".player-bar .song-meta")).not.toHaveText("无法播放当前歌曲");
    await page.getByTitle("播放/暂停").click();
    await expect(page.locator(".player-bar .song-meta")).toHaveText("无法播放当前歌曲");
    await settled(page);
    await expect(page.getByTitle("播放/暂停").locator("svg")).toHaveClass(/lucide-play/);
  });

  test("the notice stays on show when the queue is emptied under it", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    // One song from the quick search makes a queue of one; its audio answers late, so the drawer
    // is open by the time the notice comes.
    await standIn.faults([{ method: "GET", path: "/api/songs/503/stream", status: 200, message: "not audio", delayMs: 1500 }]);
    await page.getByRole("searchbox", { name: "全局搜索" }).fill("夜航船");
    await page.locator(".search-panel-section[aria-label='歌曲'] .search-panel-row", { hasText: "夜航船" }).click();
    await page.getByTitle("播放队列").click();
    const remove = page.locator(".queue-drawer").getByTitle("移出队列");
    await expect(remove).toHaveCount(1);
    const meta = page.locator(".player-bar .song-meta");
    await expect(meta).toHaveText("无法播放当前歌曲");
    await remove.click();
    await expect(page.locator(".player-bar .song-title")).toHaveText("未选择歌曲");
    await expect(meta).toHaveText("无法播放当前歌曲");
    await expect(meta).toHaveText("从云端或本地音乐库选择一首歌");
  });
});

test.describe("leaving and choosing again", () => {
  const streamsOf = async (standIn: { log(): Promise<Array<{ path: string }>> }) =>
    (await standIn.log()).filter((e) => /^\/api\/songs\/\d+\/stream$/.test(e.path)).length;

  test("signing out while a cloud song plays stops it without fetching its audio again", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    expect(await streamsOf(standIn)).toBe(1);
    const fetchedSince = await streamFetchesOnceEmptied(page);
    await page.getByTitle("用户中心").click();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    await expect(page.locator(".player-bar .song-title")).toHaveText("未选择歌曲");
    expect(await audioPaused(page)).toBe(true);
    expect(await fetchedSince()).toEqual([]);
    expect(await streamsOf(standIn)).toBe(1);
  });

  test("switching space while a cloud song plays stops it without fetching its audio again", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    const fetchedSince = await streamFetchesOnceEmptied(page);
    await page.getByRole("button", { name: "切换空间" }).click();
    await page.getByRole("option", { name: "乐队共享空间" }).click();
    await expect(page.locator(".player-bar .song-title")).toHaveText("未选择歌曲");
    expect(await fetchedSince()).toEqual([]);
    expect(await streamsOf(standIn)).toBe(1);
  });

  test("switching space keeps a local song playing where it was", async ({ app, page }) => {
    // Sign-in, a local pick, a queue, a seek and a switch: allow for a busy machine.
    test.slow();
    await openLibrary(app, page);
    await page.getByRole("button", { name: "本地与下载" }).click();
    // A song far longer than the test may run: however slowly the machine goes, it cannot end
    // (and start again) while the test looks at it.
    await page.getByTestId("local-file-input").setInputFiles({
      name: "Harbour Lights.wav",
      mimeType: "audio/wav",
      buffer: silentWav(600),
    });
    const row = page.locator(".local-row:not(.table-head)");
    await expect(row).toHaveCount(1);
    await row.dblclick();
    await audioPast(page, 0.3);
    // A cloud song waits behind it in the queue.
    await page.getByRole("button", { name: "云端音乐库" }).click();
    await songRow(page, "夜航船").click({ button: "right" });
    await page.getByRole("menuitem", { name: "下一曲播放" }).click();
    // Far into the song: played from its start again, it could not get back there before the
    // test's time runs out (400 s against a limit of 270 s).
    await page.getByRole("slider", { name: "播放进度" }).fill("400");
    await audioPast(page, 400);
    await page.getByRole("button", { name: "切换空间" }).click();
    await page.getByRole("option", { name: "乐队共享空间" }).click();
    await expect(page.getByRole("button", { name: "切换空间" })).toHaveText("乐队共享空间");
    await expect(page.locator(".player-bar .song-title")).toHaveText("Harbour Lights");
    // The switch has stopped the element by now (the stop comes before the new space is shown);
    // the song is taken up again where the player held it, and plays on.
    await page.waitForFunction(
      () => {
        const audio = document.querySelector<HTMLAudioElement>(".player-bar audio");
        return Boolean(audio && !audio.paused && audio.currentTime >= 400);
      },
      null,
      { timeout: 0 },
    );
    await audioPast(page, await audioTime(page));
    expect(await audioPaused(page)).toBe(false);
  });

  test("the same song chosen again from the list gets its lyric back", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await page.getByTitle("桌面歌词").click();
    await songRow(page, "夜航船").dblclick();
    const line = page.locator(".desktop-lyrics-preview-line");
    await expect(line).toHaveText("夜色里的航船", { timeout: 10_000 });
    await songRow(page, "夜航船").dblclick();
    await expect(line).toHaveText("夜色里的航船", { timeout: 10_000 });
    const lyrics = (await standIn.log()).filter((e) => e.path === "/api/songs/503/lyric");
    expect(lyrics).toHaveLength(2);
    // Starting it again keeps its fetched audio.
    expect(await streamsOf(standIn)).toBe(1);
  });
});

test.describe("play modes and the queue drawer", () => {
  test("the mode pop-over lists four modes and sets one", async ({ app, page }) => {
    await openLibrary(app, page);
    await page.getByTitle("列表循环").click();
    await expect(page.locator(".mode-popover .mode-option")).toHaveText(["列表循环", "单曲循环", "随机播放", "顺序播放"]);
    await expect(page.locator(".mode-option.active")).toHaveText("列表循环");
    await page.locator(".mode-option", { hasText: "顺序播放" }).click();
    await expect(page.locator(".mode-popover")).toHaveCount(0);
    await expect(page.getByTitle("顺序播放")).toBeVisible();
    const prefs = JSON.parse((await app.localStorage())["music.player.preferences"]);
    expect(prefs.playMode).toBe("sequential");
  });

  test("sequential mode stops at the end of the last song: play shown, position 0", async ({ app, page }) => {
    await openLibrary(app, page);
    await page.getByTitle("列表循环").click();
    await page.locator(".mode-option", { hasText: "顺序播放" }).click();
    const rows = page.locator(".cloud-song-row.dblclick-play-row");
    const count = await rows.count();
    await rows.nth(count - 1).dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.2);
    await page.evaluate(() => {
      const audio = document.querySelector<HTMLAudioElement>(".player-bar audio")!;
      audio.currentTime = Math.max(0, audio.duration - 0.3);
    });
    await expect(page.getByTitle("播放/暂停").locator("svg")).toHaveClass(/lucide-play/, { timeout: 10_000 });
    await expect(page.locator(".mini-progress .progress-time").first()).toHaveText("--:--");
  });

  test("single loop starts the song again at its end without fetching it again", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await page.getByTitle("列表循环").click();
    await page.locator(".mode-option", { hasText: "单曲循环" }).click();
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    await page.evaluate(() => {
      const audio = document.querySelector<HTMLAudioElement>(".player-bar audio")!;
      audio.currentTime = Math.max(0, audio.duration - 0.3);
    });
    // Back at the start and playing on.
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeLessThan(3);
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    await expect(page.locator(".player-bar .song-title")).toHaveText("夜航船");
    expect(await audioPaused(page)).toBe(false);
    expect((await standIn.log()).filter((e) => e.path === "/api/songs/503/stream")).toHaveLength(1);
  });

  test("the drawer lists the queue with play-next badges and closes on Escape", async ({ app, page }) => {
    await openLibrary(app, page);
    const rows = page.locator(".cloud-song-row.dblclick-play-row");
    const total = await rows.count();
    await rows.first().dblclick();
    // The first song is a few seconds long: paused, it cannot end and move the queue on while a busy
    // machine takes its time over the steps below.
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0);
    await page.getByTitle("播放/暂停").click();
    await expect.poll(() => audioPaused(page)).toBe(true);
    for (const title of ["北方的风", "City Lights"]) {
      await songRow(page, title).click({ button: "right" });
      await page.getByRole("menuitem", { name: "下一曲播放" }).click();
    }
    await page.getByTitle("播放队列").click();
    const drawer = page.locator(".queue-drawer");
    await expect(drawer).toBeVisible();
    await expect(drawer.locator(".queue-count")).toHaveText(`${total} 首歌曲`);
    const items = drawer.locator(".queue-item");
    await expect(items.nth(0)).toHaveClass(/active/);
    await expect(items.nth(1)).toContainText("北方的风");
    await expect(items.nth(1).locator(".queue-badge")).toHaveText("下一曲");
    await expect(items.nth(2).locator(".queue-badge")).toHaveText("待播 2");
    await expect(items.nth(1)).toHaveAttribute("title", "双击播放 · 下一曲");
    // Removing does not play; a double click plays that row.
    await items.nth(2).getByTitle("移出队列").click();
    await expect(drawer.locator(".queue-count")).toHaveText(`${total - 1} 首歌曲`);
    await expect(items.nth(0)).toHaveClass(/active/);
    await items.nth(1).dblclick();
    await expect(page.locator(".player-bar .song-title")).toHaveText("北方的风");
    await page.locator(".library-page h1").click();
    await expect(drawer).toHaveCount(0);
    await page.getByTitle("播放队列").click();
    await page.keyboard.press("Escape");
    await expect(drawer).toHaveCount(0);
  });

  test("space on a focused player button toggles playback once", async ({ app, page }) => {
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    const button = page.getByTitle("播放/暂停");
    await button.click();
    await expect.poll(() => audioPaused(page)).toBe(true);
    await expect(button).toBeFocused();
    await page.keyboard.press("Space");
    await expect(button.locator("svg")).toHaveClass(/lucide-pause/);
    // The key is up and the page has drawn twice since: a second toggle from it would show by now.
    await settled(page);
    await expect(button.locator("svg")).toHaveClass(/lucide-pause/);
    expect(await audioPaused(page)).toBe(false);
  });

  test("space toggles playback, but types a space in a text box", async ({ app, page }) => {
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    await page.locator(".library-page h1").click();
    await page.keyboard.press("Space");
    await expect.poll(() => audioPaused(page)).toBe(true);
    const box = page.getByPlaceholder("筛选当前列表");
    await box.click();
    await page.keyboard.type("a b");
    await expect(box).toHaveValue("a b");
    expect(await audioPaused(page)).toBe(true);
  });
});

test.describe("library tabs", () => {
  test("each tab asks the service with its page size and filters", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    const queryOf = (e: { query?: unknown }) =>
      typeof e.query === "string" ? Object.fromEntries(new URLSearchParams(e.query)) : ((e.query as Record<string, string>) ?? {});
    let log = await standIn.log();
    const songs = log.find((e) => e.path === "/api/songs");
    expect(queryOf(songs!)).toMatchObject({ pageNum: "1", pageSize: "50" });
    expect(log.some((e) => e.path === "/api/favorites" && String(queryOf(e).pageSize) === "500")).toBe(true);
    await expect(page.locator(".header-stats")).toContainText("歌曲");

    await page.getByRole("tab", { name: "歌手" }).click();
    await expect(page.locator(".artist-card").first()).toBeVisible();
    await page.getByPlaceholder("筛选当前列表").fill("夜");
    await expect.poll(async () => (await standIn.log()).some((e) => e.path === "/api/singers" && queryOf(e).keyword === "夜")).toBe(true);

    await page.getByRole("tab", { name: "专辑" }).click();
    await page.getByPlaceholder("筛选当前列表").fill("");
    await expect(page.locator(".album-card").first()).toBeVisible();
    await expect(page.getByLabel("按语言筛选")).toHaveCount(0);
    log = await standIn.log();
    const albums = log.filter((e) => e.path === "/api/albums");
    expect(queryOf(albums[albums.length - 1])).toMatchObject({ pageNum: "1", pageSize: "100" });
    expect(queryOf(albums[albums.length - 1]).keyword).toBeUndefined();
  });

  test("刷新 on the singers tab reads 刷新中 until the albums list is in as well", async ({ app, page }) => {
    await openLibrary(app, page);
    await page.getByRole("tab", { name: "歌手" }).click();
    await expect(page.locator(".artist-card").first()).toBeVisible();
    // The albums are held back until the tab's own list has come in again.
    const albums = await holdRequests(page, "GET", "/api/albums");
    const singers = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/singers" && r.request().method() === "GET");
    const button = page.locator(".library-search-actions .ghost-button");
    await button.click();
    await expect(button).toHaveText("刷新中");
    await expect(button).toBeDisabled();
    await (await singers).finished();
    await albums.waitForHeld();
    await settled(page);
    await expect(button).toHaveText("刷新中");
    await albums.release();
    await expect(button).toHaveText("刷新");
    // The album count of the header follows the refreshed reply.
    await expect(page.locator(".header-stats > div").nth(2).locator("strong")).not.toHaveText("-");
  });

  test("a failed list shows its error on its own tab only, and 刷新 tries again", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    // The first ask and the cache's three retries fail.
    await standIn.faults([{ method: "GET", path: "/api/singers", status: 500, message: "歌手服务暂不可用", times: 4 }]);
    await page.getByPlaceholder("筛选当前列表").fill("夜");
    const content = page.locator(".library-page > .error-panel");
    // The songs tab still lists its songs; the header shows no singer count.
    await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
    await expect(page.locator(".header-stats > div").nth(1).locator("strong")).toHaveText("-", { timeout: 15_000 });
    await expect(content).toHaveCount(0);
    await page.getByRole("tab", { name: "歌手" }).click();
    await expect(content).toContainText("歌手服务暂不可用", { timeout: 15_000 });
    await page.getByRole("button", { name: "刷新", exact: true }).click();
    await expect(page.locator(".library-page .empty-panel")).toHaveText("当前空间还没有歌手。");
    await expect(content).toHaveCount(0);
  });

  test("a keyword matching nothing shows the empty text", async ({ app, page }) => {
    await openLibrary(app, page);
    await page.getByPlaceholder("筛选当前列表").fill("没有这首歌zzz");
    await expect(page.locator(".empty-panel")).toHaveText("当前空间还没有歌曲。");
  });

  test("查看歌曲 scopes the songs tab to a singer and the chip clears it", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await page.getByRole("tab", { name: "歌手" }).click();
    const card = page.locator(".artist-card").first();
    const name = (await card.locator(".media-card-title").textContent()) ?? "";
    await card.click({ button: "right" });
    await page.getByRole("menuitem", { name: "查看歌曲" }).click();
    await expect(page.locator(".library-filter-chip")).toHaveText(`正在查看 歌手：${name}`);
    await expect
      .poll(async () => (await standIn.log()).some((e) => e.path === "/api/songs" && /singerId/.test(JSON.stringify(e.query))))
      .toBe(true);
    await page.getByTitle("清除筛选").click();
    await expect(page.locator(".library-filter-chip")).toHaveCount(0);
  });

  test("a favourite toggles through the service and the mark follows", async ({ app, page }) => {
    await openLibrary(app, page);
    const heart = songRow(page, "晨光").locator(".favorite-inline");
    const was = await heart.getAttribute("class");
    await heart.click();
    await expect(heart).not.toHaveClass(was ?? "");
  });
});

test.describe("downloads in a plain browser", () => {
  test("a row's download starts the browser's own download under the cleaned name", async ({ app, page }) => {
    await openLibrary(app, page);
    const downloading = page.waitForEvent("download");
    await songRow(page, "夜航船").getByTitle("下载").click();
    const download = await downloading;
    expect(download.suggestedFilename()).toBe("夜航船.mp3");
    await expect(page.locator(".library-toast")).toContainText("已开始下载「夜航船」");
  });
});

test.describe("local music in a plain browser", () => {
  test("chosen files are read for their tags and play from an object address", async ({ app, page }) => {
    await app.open({ path: "/" });
    await page.evaluate(() => localStorage.setItem("music.currentPage", "local-downloads"));
    await page.reload();
    await expect(page.getByRole("heading", { name: "本地与下载" })).toBeVisible();
    await expect(page.locator(".guest-tip")).toBeVisible();
    await page.getByTestId("local-file-input").setInputFiles({
      name: "harbour-lights.flac",
      mimeType: "audio/flac",
      buffer: readFileSync(FLAC_FIXTURE),
    });
    await expect(page.locator(".success-panel")).toHaveText("已导入 1 首本地歌曲。当前是浏览器预览模式，桌面版会读取真实文件路径。");
    const row = page.locator(".local-row:not(.table-head)");
    await expect(row).toHaveCount(1);
    await expect(row.locator("strong")).toHaveText("Harbour Lights");
    await expect(row).toContainText("Lin Qiao");
    // The duration probe fills the length in.
    await expect(row).toContainText(/00:0[1-9]/);
    await page.getByPlaceholder("搜索本地歌曲、歌手、专辑").fill("  LIN ");
    await expect(page.locator(".local-summary")).toContainText("当前显示 1 首");
    await page.getByPlaceholder("搜索本地歌曲、歌手、专辑").fill("zzz");
    await expect(page.locator(".empty-panel")).toHaveText("没有匹配的本地音乐。");
    await page.getByPlaceholder("搜索本地歌曲、歌手、专辑").fill("");
    await row.dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    await expect(row).toHaveClass(/active/);
    // After a reload a browser-chosen song has no playable address any more, but stays listed.
    const stored = JSON.parse((await app.localStorage())["music.localMusic"]);
    expect(stored.songs[0].browserObjectUrl).toBeUndefined();
  });
});

test.describe("inside the desktop shell", () => {
  test("a restored cloud song waits for the restored sign-in, then resumes at its position", async ({ app, page, standIn }) => {
    await app.open({ shell: true });
    await app.signIn();
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.5);
    await page.getByTitle("播放/暂停").click();
    await expect.poll(() => audioPaused(page)).toBe(true);
    // A 12 s song keeps a position only in its first 2 s (the last ten seconds restart it).
    // Move it after the throttle's window so that the move is saved (the window is wall-clock
    // time the page keeps to itself: no event marks its end).
    await page.waitForTimeout(1700);
    await page.evaluate(() => {
      document.querySelector<HTMLAudioElement>(".player-bar audio")!.currentTime = 1.6;
    });
    await expect
      .poll(async () => JSON.parse((await app.localStorage())["music.player.snapshot"] ?? "{}").currentTime ?? 0)
      .toBeCloseTo(1.6, 1);

    await page.reload();
    await expect(page.locator(".player-bar .song-title")).toHaveText("夜航船");
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(1.5);
    expect(await audioPaused(page)).toBe(true);
    const streams = (await standIn.log()).filter((e) => e.path === "/api/songs/503/stream");
    expect(streams.length).toBeGreaterThanOrEqual(2);
    for (const entry of streams) {
      const auth = Object.entries(entry.headers ?? {}).find(([name]) => name.toLowerCase() === "authorization")?.[1];
      expect(auth, "every stream request carries the token").toMatch(/^Bearer \S+/);
    }
    // The bar's favourite state also waits for the token, and shows the song's mark.
    await expect(page.locator(".player-bar .favorite-button").first()).toHaveClass(/active/);
    const statuses = (await standIn.log()).filter((e) => e.path === "/api/favorites/503/status");
    expect(statuses.length).toBeGreaterThanOrEqual(1);
    for (const entry of statuses) {
      const auth = Object.entries(entry.headers ?? {}).find(([name]) => name.toLowerCase() === "authorization")?.[1];
      expect(auth, "every status request carries the token").toMatch(/^Bearer \S+/);
    }
    await page.getByTitle("播放/暂停").click();
    const resumedFrom = await audioTime(page);
    await expect.poll(() => audioTime(page)).toBeGreaterThan(resumedFrom + 0.3);
  });

  test("a restored local song made from a download fetches its lyric by the cloud song's id", async ({ app, page, standIn }) => {
    const song = {
      id: "/home/u/Music/夜航船.mp3",
      sourceType: "local",
      title: "夜航船",
      localPath: "/home/u/Music/夜航船.mp3",
      cloudSongId: 503,
      duration: 12,
    };
    const snapshot = { currentSong: song, queue: [song], currentIndex: 0, currentTime: 0, duration: 12, spaceId: 0, savedAt: Date.now() };
    await app.open({ shell: true, storage: { "music.player.snapshot": JSON.stringify(snapshot) } });
    await expect(page.locator(".player-bar .song-title")).toHaveText("夜航船");
    await app.signIn();
    await expect
      .poll(async () => (await standIn.log()).filter((e) => e.path === "/api/songs/503/lyric").length, { timeout: 10_000 })
      .toBe(1);
    const lyric = (await standIn.log()).find((e) => e.path === "/api/songs/503/lyric")!;
    const auth = Object.entries(lyric.headers ?? {}).find(([name]) => name.toLowerCase() === "authorization")?.[1];
    expect(auth).toMatch(/^Bearer \S+/);
    // A local song never asks the service for its audio or its favourite mark.
    expect((await standIn.log()).some((e) => /\/stream$|\/status$/.test(e.path))).toBe(false);
  });

  test("a download saves into the set folder through the shell and lands in the history", async ({ app, page, shell }) => {
    let received: Record<string, unknown> | null = null;
    shell.handle("save_downloaded_file_to_directory", (args) => {
      received = args;
      return `/home/u/Music/${String(args.fileName)}`;
    });
    await app.open({ shell: true, storage: { "music.settings.downloadDir": " /home/u/Music " } });
    await app.signIn();
    await songRow(page, "夜航船").getByTitle("下载").click();
    await expect(page.locator(".library-toast")).toContainText("已保存「夜航船」到本地");
    expect(received).toMatchObject({ directory: "/home/u/Music", fileName: "夜航船.mp3" });
    const history = JSON.parse((await app.localStorage())["music.download.history"]);
    expect(history).toHaveLength(1);
    expect(history[0]).toMatchObject({ songId: 503, title: "夜航船", filePath: "/home/u/Music/夜航船.mp3", fileName: "夜航船.mp3" });
    expect(history[0].lyricText).toContain("夜色里的航船");
  });

  test("with lyrics switched off nothing is fetched for the lyric and none is kept", async ({ app, page, shell, standIn }) => {
    shell.handle("save_downloaded_file_to_directory", (args) => `/d/${String(args.fileName)}`);
    await app.open({ shell: true, storage: { "music.settings.downloadDir": "/d", "music.settings.downloadLyrics": "false" } });
    await app.signIn();
    await songRow(page, "北方的风").getByTitle("下载").click();
    await expect(page.locator(".library-toast")).toContainText("已保存「北方的风」到本地");
    const history = JSON.parse((await app.localStorage())["music.download.history"]);
    expect(history[0].lyricText).toBeUndefined();
    expect((await standIn.log()).some((e) => /\/lyric$/.test(e.path))).toBe(false);
  });

  test("a failed save shows the shell's text under the header", async ({ app, page, shell }) => {
    shell.handle("save_downloaded_file_to_directory", () => {
      throw "下载目录不是有效文件夹";
    });
    await app.open({ shell: true, storage: { "music.settings.downloadDir": "/etc/passwd" } });
    await app.signIn();
    await songRow(page, "晨光").getByTitle("下载").click();
    await expect(page.locator(".library-page > .error-panel")).toHaveText("下载目录不是有效文件夹");
    expect((await app.localStorage())["music.download.history"]).toBeUndefined();
  });

  test("with the marker folder the save dialog is asked, and cancelling says so", async ({ app, page, shell }) => {
    shell.handle("save_downloaded_file", () => null);
    await app.open({ shell: true, storage: { "music.settings.downloadDir": "系统默认音乐目录" } });
    await app.signIn();
    await songRow(page, "晨光").getByTitle("下载").click();
    await expect(page.locator(".library-toast")).toContainText("已取消下载「晨光」");
    expect(shell.callsOf("save_downloaded_file")).toHaveLength(1);
    expect(shell.callsOf("save_downloaded_file_to_directory")).toHaveLength(0);
  });
});

test.describe("player edge cases", () => {
  test("a new cloud song shows 0 and no length until its audio has arrived", async ({ app, page, standIn }) => {
    await openLibrary(app, page);
    await songRow(page, "晨光").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
    await standIn.faults([{ method: "GET", path: "/api/songs/503/stream", delayMs: 2000, times: 1 }]);
    await songRow(page, "夜航船").dblclick();
    await expect(page.locator(".mini-progress .progress-time")).toHaveText(["--:--", "--:--"]);
    await expect(page.locator(".mini-progress .progress-time").nth(1)).toHaveText("00:12", { timeout: 8000 });
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.2);
  });

  test("quick play and pause presses end paused: only the last request counts", async ({ app, page }) => {
    await openLibrary(app, page);
    await songRow(page, "夜航船").dblclick();
    await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.2);
    const button = page.getByTitle("播放/暂停");
    // Every play the presses start has settled (begun or been cut off) before the outcome is read.
    await page.evaluate(() => {
      const watched = window as unknown as { __playsPending: number };
      watched.__playsPending = 0;
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
        watched.__playsPending += 1;
        const started = play.call(this);
        started.then(
          () => (watched.__playsPending -= 1),
          () => (watched.__playsPending -= 1),
        );
        return started;
      };
    });
    for (let i = 0; i < 5; i++) await button.click();
    await page.waitForFunction(() => (window as unknown as { __playsPending: number }).__playsPending === 0);
    await settled(page);
    expect(await audioPaused(page)).toBe(true);
    await expect(button.locator("svg")).toHaveClass(/lucide-play/);
  });

  test("a viewer sees the read-only notice and no editing items, but can still play and download", async ({ app, page, standIn }) => {
    await app.open({ shell: true });
    await app.signIn();
    await makeSeededAccountViewer(standIn.url);
    await page.reload();
    await expect(page.locator(".info-panel")).toHaveText(
      "当前空间为只读权限，可以浏览、播放、收藏、下载和维护歌单，但不能修改音乐库内容。",
    );
    await songRow(page, "晨光").click({ button: "right" });
    await expect(page.locator(".context-menu .context-menu-item")).toHaveText(["播放", "下一曲播放", "下载", "加入歌单", "举报"]);
    await page.locator(".library-page h1").click();
    await expect(page.locator(".context-menu")).toHaveCount(0);
    await page.getByRole("tab", { name: "歌手" }).click();
    await expect(page.getByRole("button", { name: "新建歌手" })).toHaveCount(0);
    await expect(page.locator(".info-panel")).toBeVisible();
  });
});
