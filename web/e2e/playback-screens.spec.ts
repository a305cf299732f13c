import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { makeSeededAccountViewer } from "./support/roles";

/** Contrast ratio of an element's text against its own (opaque enough) background. */
function textContrast(page: Page, selector: string, backgroundOf: string): Promise<number> {
  return page.evaluate(
    ([sel, bgSel]) => {
      const rgb = (text: string) => (text.match(/[\d.]+/g) ?? []).map(Number);
      const lum = ([r, g, b]: number[]) => {
        const lin = (c: number) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
      };
      const fg = lum(rgb(getComputedStyle(document.querySelector(sel)!).color));
      const bg = lum(rgb(getComputedStyle(document.querySelector(bgSel)!).backgroundColor));
      return (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
    },
    [selector, backgroundOf] as const,
  );
}

// Screens of the playback pages for a look by eye (kept under test-results/screens).
test("library, queue drawer and local page screens", async ({ app, page }) => {
  await app.open();
  await app.signIn();
  await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
  await page.locator(".cloud-song-row.dblclick-play-row").first().dblclick();
  await app.screenshot("playback-library");
  await page.getByTitle("播放队列").click();
  await app.screenshot("playback-queue");
  await page.getByRole("tab", { name: "歌手" }).click();
  await page.locator(".library-page h1").click();
  await app.screenshot("playback-singers");
  await page.evaluate(() => localStorage.setItem("music.currentPage", "local-downloads"));
  await page.reload();
  await expect(page.getByRole("heading", { name: "本地与下载" })).toBeVisible();
  await app.screenshot("playback-local");
});

test("light skin screens of the library and the player", async ({ app, page }) => {
  await app.open({ storage: { "music.theme": "light" } });
  await app.signIn();
  await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
  await page.locator(".cloud-song-row.dblclick-play-row").nth(2).dblclick();
  await page.getByTitle("播放队列").click();
  await app.screenshot("playback-light");
});

test("light skin screens of the player's pop-overs and the in-page lyric box", async ({ app, page }) => {
  await app.open({ storage: { "music.theme": "light" } });
  await app.signIn();
  await page.locator(".cloud-song-row.dblclick-play-row", { hasText: "夜航船" }).dblclick();
  await page.getByTitle("列表循环").click();
  await expect(page.locator(".mode-popover")).toBeVisible();
  await app.screenshot("playback-light-mode");
  await page.getByTitle("音量").click();
  await expect(page.locator(".volume-popover")).toBeVisible();
  await page.getByTitle("桌面歌词").click();
  await expect(page.locator(".desktop-lyrics-preview")).toBeVisible();
  await app.screenshot("playback-light-volume-lyrics");
  // The lyric line stays readable on the box in the light skin.
  expect(await textContrast(page, ".desktop-lyrics-preview-line", ".desktop-lyrics-preview")).toBeGreaterThan(4.5);
  expect(await textContrast(page, ".desktop-lyrics-preview-title", ".desktop-lyrics-preview")).toBeGreaterThan(3);
});

test("the in-page lyric box is readable in the dark skin too", async ({ app, page }) => {
  await app.open({ storage: { "music.theme": "dark" } });
  await app.signIn();
  await page.locator(".cloud-song-row.dblclick-play-row", { hasText: "夜航船" }).dblclick();
  await page.getByTitle("桌面歌词").click();
  await expect(page.locator(".desktop-lyrics-preview")).toBeVisible();
  expect(await textContrast(page, ".desktop-lyrics-preview-line", ".desktop-lyrics-preview")).toBeGreaterThan(4.5);
  expect(await textContrast(page, ".desktop-lyrics-preview-title", ".desktop-lyrics-preview")).toBeGreaterThan(3);
});

for (const theme of ["dark", "light"]) {
  test(`a narrow window puts the controls along the bar's bottom edge (${theme} skin)`, async ({ app, page }) => {
    await page.setViewportSize({ width: 960, height: 700 });
    await app.open({ storage: { "music.theme": theme } });
    await app.signIn();
    await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
    await page.locator(".cloud-song-row.dblclick-play-row", { hasText: "夜航船" }).dblclick();
    const bar = (await page.locator(".player-bar").boundingBox())!;
    const centre = (await page.locator(".player-center").boundingBox())!;
    const nowPlaying = (await page.locator(".now-playing").boundingBox())!;
    const progress = (await page.locator(".mini-progress").boundingBox())!;
    expect(bar.height).toBeGreaterThanOrEqual(132);
    expect(Math.round(bar.y + bar.height - (centre.y + centre.height))).toBe(10);
    expect(Math.round(centre.x - bar.x)).toBe(18);
    expect(Math.round(bar.x + bar.width - (centre.x + centre.width))).toBe(18);
    // The progress row runs under the song, not through it.
    expect(nowPlaying.y + nowPlaying.height).toBeLessThanOrEqual(progress.y);
    await app.screenshot(`playback-narrow-${theme}`);
  });
}

test("light skin screens of the library's menu, notice and viewer notice", async ({ app, page, shell, standIn }) => {
  shell.handle("save_downloaded_file", () => null);
  await app.open({ shell: true, storage: { "music.theme": "light" } });
  await app.signIn();
  const row = page.locator(".cloud-song-row.dblclick-play-row", { hasText: "晨光" });
  await row.getByTitle("下载").click();
  await expect(page.locator(".library-toast")).toBeVisible();
  await row.click({ button: "right" });
  await expect(page.locator(".context-menu")).toBeVisible();
  await app.screenshot("playback-light-menu");
  expect(await textContrast(page, ".library-toast-text", ".library-toast")).toBeGreaterThan(4.5);
  expect(await textContrast(page, ".context-menu-item span", ".context-menu")).toBeGreaterThan(4.5);
  await page.locator(".library-page h1").click();
  await page.getByPlaceholder("筛选当前列表").fill("zzz");
  await expect(page.locator(".empty-panel")).toBeVisible();
  await makeSeededAccountViewer(standIn.url);
  await page.reload();
  await expect(page.locator(".info-panel")).toBeVisible();
  await app.screenshot("playback-light-viewer");
  expect(await textContrast(page, ".library-page .info-panel", ".library-page .info-panel")).toBeGreaterThan(4.5);
});

test("the library's panels are readable in the dark skin", async ({ app, page, shell, standIn }) => {
  shell.handle("save_downloaded_file", () => null);
  await app.open({ shell: true, storage: { "music.theme": "dark" } });
  await app.signIn();
  await page.locator(".cloud-song-row.dblclick-play-row", { hasText: "晨光" }).getByTitle("下载").click();
  await expect(page.locator(".library-toast")).toBeVisible();
  expect(await textContrast(page, ".library-toast-text", ".library-toast")).toBeGreaterThan(4.5);
  await makeSeededAccountViewer(standIn.url);
  await page.reload();
  await expect(page.locator(".info-panel")).toBeVisible();
  await app.screenshot("playback-dark-viewer");
});
