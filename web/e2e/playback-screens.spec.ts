import { test, expect } from "./fixtures";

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

