import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { launchOptions } from "./support/chromium";
import { installShellDrag, pointOnItself, takeShellDragCalls } from "./support/shellDrag";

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
    // The sung colour is drawn over the line's first half: its window ends halfway, and the
    // copy of the text inside it stays where the line's own text is.
    const sung = () =>
      page.evaluate(() => {
        const box = (css: string) => document.querySelector(css)!.getBoundingClientRect();
        const shown = box(".desktop-lyrics-line");
        const done = box(".desktop-lyrics-line-done");
        const text = box(".desktop-lyrics-line-done-text");
        return { end: Math.round(((done.right - shown.left) / shown.width) * 100), textOff: Math.round(text.left - shown.left) };
      });
    expect(await sung()).toEqual({ end: 50, textOff: 0 });
    await app.screenshot("desktop-lyrics-window-half-sung");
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
    await app.open({
      path: "/?view=desktop-lyrics-settings",
      storage: { "music.desktopLyrics.prefs": JSON.stringify({ doneColor: "#FFFF00", panelColor: "#123456" }) },
    });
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

test.describe("double presses in drag areas", () => {
  const START = "start_dragging";
  const MAXIMISE = "internal_toggle_maximize";

  test("in the immersive view only the marked elements themselves maximise; texts, the queue and the bottom bar do not", async ({
    app,
    page,
  }) => {
    await installShellDrag(page);
    await playCloudSong(app, page);
    await page.getByTitle("打开沉浸播放页").click();
    await expect(page.locator(".immersive-overlay")).toBeVisible();
    await page.mouse.move(600, 785);
    // One song on repeat: the song the queue item's double click plays stays the current one.
    await page.locator(".immersive-overlay").getByTitle("列表循环").click();
    await page.locator(".immersive-overlay [role=menu]").getByText("单曲循环").click();
    await page.locator(".immersive-overlay").getByTitle("播放队列").click();
    const items = page.locator(".immersive-queue-panel .queue-item");
    await expect(items.nth(1)).toBeVisible();
    const second = (await items.nth(1).locator(".queue-item-title").textContent()) ?? "";
    await takeShellDragCalls(page);

    // The first press of each double press in a drag area asks for a move (the shell begins it only
    // past the drag threshold); the second maximises only on the marked element itself. The queue
    // and the bottom bar ask for neither.
    const cases: Array<{ name: string; press: () => Promise<void>; calls: string[] }> = [
      { name: "a queue item", press: () => items.nth(1).dblclick(), calls: [] },
      { name: "the title", press: () => page.locator(".immersive-title").dblclick(), calls: [START] },
      { name: "a lyric line", press: () => page.locator(".immersive-lyrics-lines p").first().dblclick(), calls: [START] },
      { name: "the bottom bar's time", press: () => page.locator(".immersive-progress span").first().dblclick(), calls: [] },
      { name: "a button", press: () => page.locator(".immersive-overlay").getByTitle("视觉效果").dblclick(), calls: [] },
      {
        name: "the lyrics panel itself",
        press: async () => {
          const point = await pointOnItself(page, ".immersive-lyrics-panel");
          await page.mouse.dblclick(point.x, point.y);
        },
        calls: [START, MAXIMISE],
      },
      {
        name: "the record itself",
        press: async () => {
          const point = await pointOnItself(page, ".immersive-record");
          await page.mouse.dblclick(point.x, point.y);
        },
        calls: [START, MAXIMISE],
      },
    ];
    for (const { name, press, calls } of cases) {
      await press();
      expect(await takeShellDragCalls(page), name).toEqual(calls);
    }
    // The queue item's double click played it.
    await expect(page.locator(".immersive-title")).toHaveText(second);
  });

  test("in the lyrics window the toolbar's gaps do not maximise; the line does", async ({ app, page }) => {
    await installShellDrag(page);
    const snapshot = {
      open: true,
      playing: true,
      currentTime: 1,
      songKey: "cloud:1",
      title: "港口灯火",
      lyricText: "[00:00.00]港口的灯火亮起",
      updatedAt: 1,
    };
    await app.open({ path: "/?view=desktop-lyrics", storage: { "music.desktopLyrics.snapshot": JSON.stringify(snapshot) } });
    await expect(page.locator(".desktop-lyrics-line")).toHaveText("港口的灯火亮起");
    // Awake, as with the pointer on the line inside the shell.
    await page.evaluate(() => document.querySelector<HTMLElement>(".desktop-lyrics-window")!.setAttribute("data-interactive", "true"));
    await expect(page.locator(".desktop-lyrics-toolbar")).toHaveCSS("opacity", "1");
    const first = (await page.locator(".desktop-lyrics-toolbar button").nth(0).boundingBox())!;
    const gap = { x: first.x + first.width + 4, y: first.y + first.height / 2 };
    expect(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.className, gap)).toBe("desktop-lyrics-toolbar");
    await takeShellDragCalls(page);

    await page.mouse.dblclick(gap.x, gap.y);
    expect(await takeShellDragCalls(page), "a gap of the toolbar").toEqual([START]);
    await page.getByTitle("上一曲").dblclick();
    expect(await takeShellDragCalls(page), "a toolbar button").toEqual([]);
    await page.locator(".desktop-lyrics-line").dblclick();
    expect(await takeShellDragCalls(page), "the line").toEqual([START, MAXIMISE]);
  });

  test("the lyrics settings window's close button is the element at its own place, and the select beside it too", async ({ app, page }) => {
    await page.setViewportSize({ width: 196, height: 214 });
    await app.open({ path: "/?view=desktop-lyrics-settings" });
    const close = page.locator(".desktop-lyrics-settings-close");
    await expect(close).toBeVisible();
    const box = (await close.boundingBox())!;
    expect(box).toEqual({ x: 196 - 8 - 24, y: 8, width: 24, height: 24 });
    const hits = await page.evaluate(() => {
      const at = (x: number, y: number) => document.elementFromPoint(x, y);
      const button = document.querySelector(".desktop-lyrics-settings-close")!;
      const r = button.getBoundingClientRect();
      // Near each corner, inside the rounding of 6 px.
      const points = [
        [r.left + 3, r.top + 3],
        [r.right - 3, r.top + 3],
        [r.left + 3, r.bottom - 3],
        [r.right - 3, r.bottom - 3],
        [r.left + r.width / 2, r.top + r.height / 2],
      ];
      const trigger = document.querySelector(".desktop-lyrics-settings-window .custom-select-trigger")!;
      const t = trigger.getBoundingClientRect();
      return {
        close: points.map(([x, y]) => button.contains(at(x, y))),
        select: [
          [t.left + 3, t.top + t.height / 2],
          [t.right - 3, t.top + t.height / 2],
        ].map(([x, y]) => trigger.contains(at(x, y))),
      };
    });
    expect(hits).toEqual({ close: [true, true, true, true, true], select: [true, true] });
  });
});
