import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { launchOptions } from "./support/chromium";

// Songs start without a press on the page, as they do in the desktop shell.
test.use({ launchOptions: launchOptions(["--autoplay-policy=no-user-gesture-required"]) });

const audioTime = (page: Page) => page.evaluate(() => document.querySelector<HTMLAudioElement>(".player-bar audio")?.currentTime ?? 0);

async function playCloudSong(app: { open(): Promise<void>; signIn(): Promise<void> }, page: Page, title = "夜航船") {
  await app.open();
  await app.signIn();
  await page.locator(".cloud-song-row.dblclick-play-row", { hasText: title }).dblclick();
  await expect(page.locator(".player-bar .song-title")).toHaveText(title);
  await expect.poll(() => audioTime(page), { timeout: 10_000 }).toBeGreaterThan(0.3);
}

/** Non-transparent pixels of the effect's canvas. */
function paintedPixels(page: Page, selector: string): Promise<number> {
  return page.evaluate((css) => {
    const canvas = document.querySelector<HTMLCanvasElement>(css);
    if (!canvas || canvas.width === 0 || canvas.height === 0) return 0;
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d");
    if (!context) return 0;
    context.drawImage(canvas, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    let painted = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) painted += 1;
    return painted;
  }, selector);
}

test.describe("desktop lyrics outside the shell", () => {
  test("switching on shows only the in-page lyric box and no error", async ({ app, page }) => {
    await playCloudSong(app, page);
    await page.locator(".player-bar").getByTitle("桌面歌词").click();
    await expect(page.locator(".desktop-lyrics-preview")).toBeVisible();
    await expect(page.locator(".desktop-lyrics-error-toast")).toHaveCount(0);
    // The bridge still publishes what a lyrics window would show.
    await expect
      .poll(async () => JSON.parse((await app.localStorage())["music.desktopLyrics.snapshot"] ?? "{}"))
      .toMatchObject({ open: true, playing: true, title: "夜航船" });
    await app.screenshot("desktop-lyrics-preview");
  });

  test("the lyrics window's page shows the current line from the snapshot, and its fallbacks", async ({ app, page }) => {
    const snapshot = {
      open: true,
      playing: true,
      currentTime: 12,
      songKey: "cloud:1",
      title: "港口灯火",
      artist: "歌手",
      lyricText: "[00:10.00]港口的灯火亮起\n[00:14.00]海风吹过旧码头",
      updatedAt: 1,
    };
    await app.open({ path: "/?view=desktop-lyrics", storage: { "music.desktopLyrics.snapshot": JSON.stringify(snapshot) } });
    const line = page.locator(".desktop-lyrics-line");
    await expect(line).toHaveText("港口的灯火亮起");
    await expect(line).toHaveAttribute("style", /--lyric-progress: 50%/);
    await expect(page.locator("html")).toHaveClass(/desktop-lyrics-root/);
    await page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem("music.desktopLyrics.snapshot")!);
      localStorage.setItem("music.desktopLyrics.snapshot", JSON.stringify({ ...stored, currentTime: 15 }));
    });
    await expect(line).toHaveText("海风吹过旧码头");
    await page.evaluate(() => localStorage.setItem("music.desktopLyrics.snapshot", JSON.stringify({ open: true, title: "无词歌" })));
    await expect(line).toHaveText("无词歌");
    await page.evaluate(() => localStorage.removeItem("music.desktopLyrics.snapshot"));
    await expect(line).toHaveText("暂无播放内容");
  });

  test("the settings window's page shows the preferences as colour inputs and resets them", async ({ app, page }) => {
    await app.open({ path: "/?view=desktop-lyrics-settings", storage: { "music.desktopLyrics.prefs": JSON.stringify({ doneColor: "#FFFF00", panelColor: "#123456" }) } });
    await expect(page.getByLabel("已唱")).toHaveValue("#00bfff");
    await expect(page.getByLabel("未唱")).toHaveValue("#ffffff");
    await expect(page.getByLabel("背景")).toHaveValue("#123456");
    await page.getByRole("button", { name: "恢复默认" }).click();
    await expect(page.getByLabel("背景")).toHaveValue("#abaeb5");
    expect(JSON.parse((await app.localStorage())["music.desktopLyrics.prefs"])).toEqual({
      align: "center",
      doneColor: "#00BFFF",
      pendingColor: "rgba(255,255,255,0.7)",
      panelColor: "#abaeb5",
    });
  });
});

test.describe("immersive view", () => {
  test("opens from the cover and shows the timed lyric with the current line active", async ({ app, page }) => {
    await playCloudSong(app, page);
    await page.getByTitle("打开沉浸播放页").click();
    const overlay = page.locator(".immersive-overlay");
    await expect(overlay).toBeVisible();
    await expect(overlay.locator(".immersive-title")).toHaveText("夜航船");
    const lines = overlay.locator(".immersive-lyrics-lines p");
    await expect(lines).toHaveCount(5);
    await expect(overlay.locator(".immersive-lyrics-lines p.active")).toHaveCount(1);
    const expected = await page.evaluate(() => document.querySelector(".desktop-lyrics-preview-line")?.textContent ?? null);
    expect(expected).toBeNull();
    await app.screenshot("immersive-dark");
    await page.keyboard.press("Escape");
    await expect(overlay).toHaveCount(0);
  });

  test("each effect draws while a cloud song plays, and the song keeps playing", async ({ app, page }) => {
    await playCloudSong(app, page);
    await page.getByTitle("打开沉浸播放页").click();
    for (const [label, selector] of [
      ["频谱图", "canvas.spectrum-visual"],
      ["鱼缸", "canvas.aquarium-visual"],
      ["城市霓虹", "canvas.ambience-visual"],
    ] as const) {
      await page.mouse.move(600, 785);
      await page.getByTitle("视觉效果").click();
      await page.getByRole("menuitemradio", { name: label }).click();
      await expect(page.locator(selector)).toBeVisible();
      await expect.poll(() => paintedPixels(page, selector), { message: label }).toBeGreaterThan(100);
      const before = await audioTime(page);
      await expect.poll(() => audioTime(page), { message: label }).not.toBe(before);
    }
    await app.screenshot("immersive-effect-city");
  });
});
