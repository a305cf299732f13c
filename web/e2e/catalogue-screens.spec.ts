// Screens of the catalogue pages in both skins, for a look by eye (under test-results/screens).
import { test, expect } from "./fixtures";

for (const theme of ["dark", "light"] as const) {
  test(`catalogue pages in the ${theme} skin`, async ({ app, page }) => {
    test.setTimeout(120_000);
    await app.open({ storage: { "music.theme": theme } });
    await app.signIn();
    const box = page.getByLabel("全局搜索");
    await box.fill("灯火");
    await box.press("Enter");
    await page.getByRole("tab", { name: "歌词" }).click();
    await expect(page.locator(".search-lyric-item mark").first()).toBeVisible();
    await app.screenshot(`catalogue-search-lyrics-${theme}`);
    await page.getByRole("tab", { name: "专辑" }).click();
    await box.fill("潮");
    await box.press("Enter");
    await page.getByRole("tab", { name: "专辑" }).click();
    await page.locator(".search-media-card", { hasText: "潮汐之歌" }).click();
    await expect(page.locator(".detail-cloud-song-row").first()).toBeVisible();
    await app.screenshot(`catalogue-album-detail-${theme}`);
    await page.getByRole("navigation", { name: "主导航" }).getByText("我的音乐", { exact: true }).click();
    await expect(page.locator(".my-music-page .my-song-row").nth(1)).toBeVisible();
    await app.screenshot(`catalogue-my-music-${theme}`);
    await page.getByRole("tab", { name: "歌单" }).click();
    await page.locator(".playlist-card", { hasText: "通勤路上" }).click();
    await expect(page.locator(".playlist-song-row").nth(1)).toBeVisible();
    await app.screenshot(`catalogue-playlist-${theme}`);
  });
}
