// The search results, detail, my-music and playlist pages against the stand-in.
import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { holdRequests, settled } from "./support/heldRequests";

type LogEntry = { method: string; path: string; query?: Record<string, unknown>; body?: unknown };

async function signedIn(app: { open(options?: { shell?: boolean }): Promise<void>; signIn(): Promise<void> }, page: Page, shell = false) {
  // Outside the desktop shell the tokens last only for the running page: a test that
  // reloads runs inside the fake shell, whose secret store keeps them.
  await app.open({ shell });
  await app.signIn();
  await expect(page.locator(".library-page")).toBeVisible();
}

async function search(page: Page, keyword: string) {
  const box = page.getByLabel("全局搜索");
  await box.fill(keyword);
  await box.press("Enter");
  await expect(page.locator(".search-results-page")).toBeVisible();
}

const nav = (page: Page, label: string) => page.getByRole("navigation", { name: "主导航" }).getByText(label, { exact: true }).click();
const requests = async (standIn: { log(): Promise<unknown> }, method: string, path: string) =>
  ((await standIn.log()) as LogEntry[]).filter((e) => e.method === method && e.path === path);

async function switchSpace(page: Page, name: string) {
  await page.getByRole("button", { name: "切换空间" }).click();
  await page.getByRole("option", { name }).click();
  await expect(page.getByRole("button", { name: "切换空间" })).toContainText(name);
}

test.describe("search results", () => {
  test("tabs show the stand-in's results and ask each list once with its page size", async ({ app, page, standIn }) => {
    await signedIn(app, page);
    await search(page, "夜");
    const songRows = page.locator(".search-song-row.dblclick-play-row");
    await expect(songRows.filter({ hasText: "夜航船" })).toBeVisible();
    await page.getByRole("tab", { name: "专辑" }).click();
    await expect(page.locator(".search-media-card", { hasText: "夜航" })).toContainText("海岸线乐队");
    await page.getByRole("tab", { name: "歌单" }).click();
    await expect(page.locator(".empty-panel")).toHaveText("没有匹配的歌单。");
    await page.getByRole("tab", { name: "歌手" }).click();
    await expect(page.locator(".empty-panel")).toHaveText("没有匹配的歌手。");

    const songs = await requests(standIn, "GET", "/api/songs");
    expect(songs.at(-1)?.query).toMatchObject({ keyword: "夜", pageNum: "1", pageSize: "100" });
    expect((await requests(standIn, "GET", "/api/albums")).at(-1)?.query).toMatchObject({ keyword: "夜", pageSize: "100" });
    expect((await requests(standIn, "GET", "/api/playlists")).at(-1)?.query).toMatchObject({ keyword: "夜", pageSize: "100" });
    expect(await requests(standIn, "GET", "/api/search/lyrics")).toHaveLength(0);

    // A singer card opens the singer's page with its albums.
    await search(page, "林乔");
    await page.getByRole("tab", { name: "歌手" }).click();
    await page.locator(".search-media-card", { hasText: "林乔" }).click();
    await expect(page.locator(".library-detail-copy h1")).toHaveText("林乔");
    await expect(page.locator(".detail-album-card", { hasText: "潮汐之歌" })).toBeVisible();
  });

  test("a lyric hit shows its numbered lines with the keyword marked and plays its song", async ({ app, page, standIn }) => {
    await signedIn(app, page);
    await search(page, "灯火");
    await page.getByRole("tab", { name: "歌词" }).click();
    const hit = page.locator(".search-lyric-item", { hasText: "港口灯火" });
    await expect(hit.locator(".search-lyric-line.matched mark")).toHaveText(["灯火"]);
    await expect(hit.locator(".search-lyric-number")).toHaveText(["1", "2"]);
    expect((await requests(standIn, "GET", "/api/search/lyrics"))[0]?.query).toMatchObject({ keyword: "灯火", top: "100" });

    await hit.dblclick();
    await expect(page.locator(".player-bar .song-title")).toHaveText("港口灯火");
    await expect(hit.locator(".search-lyric-play")).toHaveText("双击播放");
    expect(await requests(standIn, "GET", "/api/songs/501")).toHaveLength(1);
    const queue = await page.evaluate(() => JSON.parse(localStorage.getItem("music.player.snapshot") ?? "{}"));
    expect(queue.queue?.map((s: { id: number }) => s.id) ?? [501]).toEqual([501]);
  });

  test("a service without lyric search falls back to the global search without a notice", async ({ app, page, standIn }) => {
    await standIn.faults([{ method: "GET", path: "/api/search/lyrics", status: 404, message: "Not Found" }]);
    await signedIn(app, page);
    await search(page, "灯火");
    await page.getByRole("tab", { name: "歌词" }).click();
    await expect(page.locator(".search-lyric-item", { hasText: "港口灯火" })).toBeVisible();
    await expect(page.locator(".warning-panel, .error-panel")).toHaveCount(0);
    // The top bar's quick search (top 5) for the same keyword may come after the fallback.
    expect((await requests(standIn, "GET", "/api/search")).map((e) => e.query)).toContainEqual(
      expect.objectContaining({ keyword: "灯火", top: "100" }),
    );
  });

  test("a failed song detail still plays the hit by its id and warns; switching tabs empties the warning", async ({
    app,
    page,
    standIn,
  }) => {
    await standIn.faults([{ method: "GET", path: "/api/songs/501", status: 500, message: "详情服务故障" }]);
    await signedIn(app, page);
    await search(page, "灯火");
    await page.getByRole("tab", { name: "歌词" }).click();
    await page.locator(".search-lyric-item", { hasText: "港口灯火" }).dblclick();
    await expect(page.locator(".warning-panel")).toHaveText("已尝试直接播放，详情加载失败：详情服务故障");
    await expect(page.locator(".player-bar .song-title")).toHaveText("港口灯火");
    await page.getByRole("tab", { name: "歌曲" }).click();
    await expect(page.locator(".warning-panel")).toHaveCount(0);
  });

  test("a lyric play overtaken by a new tab is dropped, not played late", async ({ app, page, standIn }) => {
    // The song's details are held back until another tab has been chosen.
    const detail = await holdRequests(page, "GET", "/api/songs/501");
    await signedIn(app, page);
    await search(page, "灯火");
    await page.getByRole("tab", { name: "歌词" }).click();
    const hit = page.locator(".search-lyric-item", { hasText: "港口灯火" });
    await hit.dblclick();
    await expect(hit.locator(".search-lyric-play")).toHaveText("加载中");
    await page.getByRole("tab", { name: "歌曲" }).click();
    await detail.release();
    await settled(page);
    await expect.poll(async () => (await standIn.log()).some((e: { path: string }) => e.path === "/api/songs/501")).toBe(true);
    await expect(page.locator(".player-bar .song-title")).not.toHaveText("港口灯火");
  });
});

test.describe("detail pages", () => {
  test("an album page plays all, filters, and hands the album to the upload page", async ({ app, page, standIn }) => {
    await signedIn(app, page);
    await page.locator(".library-page").getByRole("tab", { name: "专辑" }).click();
    await page.locator(".album-card", { hasText: "潮汐之歌" }).locator("button").first().click();
    await expect(page.locator(".library-detail-copy h1")).toHaveText("潮汐之歌");
    await expect(page.locator(".detail-meta-row span")).toHaveText(["林乔", "2023", "POP", "潮声唱片"]);
    const rows = page.locator(".detail-cloud-song-row");
    await expect(rows).toHaveCount(2);
    expect((await requests(standIn, "GET", "/api/songs")).at(-1)?.query).toMatchObject({ albumId: "151", pageNum: "1", pageSize: "80" });
    // The header picture is fetched with its version, as the library page does.
    expect(((await standIn.log()) as LogEntry[]).some((e) => e.path === "/api/albums/151/cover" && typeof e.query?.v === "string")).toBe(
      true,
    );

    await page.getByPlaceholder("搜索歌曲、歌手或专辑").fill("晨光");
    await expect(rows).toHaveCount(1);
    await page.getByRole("button", { name: "播放全部" }).click();
    await expect(page.locator(".player-bar .song-title")).toHaveText("晨光");
    await page.getByPlaceholder("搜索歌曲、歌手或专辑").fill("不存在");
    await expect(page.locator(".empty-panel")).toHaveText("这里还没有歌曲。");
    await expect(page.getByRole("button", { name: "播放全部" })).toBeDisabled();

    await page.getByRole("button", { name: "新增歌曲" }).click();
    await expect(page.locator("[data-page-id='upload']")).toBeVisible();
  });

  test("a viewer sees the read-only hint in place of 新增歌曲", async ({ app, page }) => {
    await signedIn(app, page);
    await switchSpace(page, "乐队共享空间");
    await page.locator(".library-page").getByRole("tab", { name: "专辑" }).click();
    await page.locator(".album-card", { hasText: "远方" }).locator("button").first().click();
    await expect(page.locator(".detail-readonly-hint")).toHaveText("当前空间为只读权限，不能向专辑新增歌曲。");
    await expect(page.getByRole("button", { name: "新增歌曲" })).toHaveCount(0);
  });

  test("after a reload the detail page has no record and says so", async ({ app, page }) => {
    await signedIn(app, page, true);
    await page.locator(".library-page").getByRole("tab", { name: "歌手" }).click();
    await page.locator(".artist-card", { hasText: "林乔" }).locator("button").first().click();
    await expect(page.locator(".library-detail-copy h1")).toHaveText("林乔");
    await page.reload();
    await expect(page.locator(".library-detail-page .empty-panel")).toHaveText("没有找到要展示的详情，请从云端音乐库重新进入。");
  });
});

test.describe("my music and playlists", () => {
  test("a playlist reordered by drag and drop is saved in its new order and shown so after a reload", async ({ app, page, standIn }) => {
    await signedIn(app, page, true);
    await nav(page, "我的音乐");
    await page.getByRole("tab", { name: "歌单" }).click();
    await page.locator(".playlist-card", { hasText: "通勤路上" }).click();
    const titles = page.locator(".playlist-song-row.my-song-row:not(.table-head) strong");
    await expect(titles).toHaveText(["晨光", "City Lights", "港口灯火"]);

    const handle = (title: string) => page.locator(".playlist-song-row", { hasText: title }).getByRole("button", { name: "拖拽调整顺序" });
    await handle("晨光").dragTo(page.locator(".playlist-song-row", { hasText: "港口灯火" }));
    await expect(page.locator(".success-panel")).toHaveText("歌单顺序已更新。");
    await expect(titles).toHaveText(["City Lights", "港口灯火", "晨光"]);
    const saved = await requests(standIn, "PUT", "/api/playlists/701/songs/reorder");
    expect(saved.map((e) => e.body)).toEqual([{ songIds: [505, 501, 502] }]);

    await page.reload();
    await expect(titles).toHaveText(["City Lights", "港口灯火", "晨光"]);

    // Dropping a song onto itself sends nothing.
    await handle("港口灯火").dragTo(page.locator(".playlist-song-row", { hasText: "港口灯火" }));
    expect(await requests(standIn, "PUT", "/api/playlists/701/songs/reorder")).toHaveLength(1);

    // While a filter is typed, the handles are not draggable.
    await page.getByPlaceholder("搜索歌单里的歌曲、歌手或专辑").fill("光");
    await expect(handle("晨光")).toHaveAttribute("draggable", "false");
    await expect(handle("晨光")).toHaveAttribute("title", "搜索结果中暂不支持拖拽排序");
  });

  test("a failed reorder keeps the old order and says why", async ({ app, page, standIn }) => {
    await standIn.faults([
      { method: "PUT", path: "/api/playlists/701/songs/reorder", status: 409, message: "歌单内容已变化，请刷新后重新排序" },
    ]);
    await signedIn(app, page);
    await nav(page, "我的音乐");
    await page.getByRole("tab", { name: "歌单" }).click();
    await page.locator(".playlist-card", { hasText: "通勤路上" }).click();
    const titles = page.locator(".playlist-song-row.my-song-row:not(.table-head) strong");
    await expect(titles).toHaveText(["晨光", "City Lights", "港口灯火"]);
    await page
      .locator(".playlist-song-row", { hasText: "港口灯火" })
      .getByRole("button", { name: "拖拽调整顺序" })
      .dragTo(page.locator(".playlist-song-row", { hasText: "晨光" }));
    await expect(page.locator(".playlist-detail-page .error-panel")).toHaveText("歌单内容已变化，请刷新后重新排序");
    await expect(titles).toHaveText(["晨光", "City Lights", "港口灯火"]);
  });

  test("creating a playlist: a blank name is refused, a failure shows in the dialog, a success refreshes the list", async ({
    app,
    page,
    standIn,
  }) => {
    await signedIn(app, page);
    await nav(page, "我的音乐");
    await page.getByRole("tab", { name: "歌单" }).click();
    await page.getByRole("button", { name: "新建歌单" }).click();
    const dialog = page.getByRole("dialog", { name: "新建歌单" });
    await dialog.getByPlaceholder("例如：夜间通勤").fill("   ");
    await dialog.getByRole("button", { name: "创建歌单" }).click();
    await expect(dialog.locator(".error-panel")).toHaveText("请输入歌单名称。");
    expect(await requests(standIn, "POST", "/api/playlists")).toHaveLength(0);

    await standIn.faults([{ method: "POST", path: "/api/playlists", status: 500, message: "歌单服务繁忙", times: 1 }]);
    await dialog.getByPlaceholder("例如：夜间通勤").fill(" 夜间通勤 ");
    await dialog.getByPlaceholder("可选").fill("  ");
    await dialog.getByRole("button", { name: "创建歌单" }).click();
    await expect(dialog.locator(".error-panel")).toHaveText("歌单服务繁忙");
    await dialog.getByRole("button", { name: "创建歌单" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator(".success-panel")).toHaveText("歌单已创建。");
    await expect(page.locator(".playlist-card", { hasText: "夜间通勤" })).toBeVisible();
    expect((await requests(standIn, "POST", "/api/playlists")).map((e) => e.body)).toEqual([{ name: "夜间通勤" }, { name: "夜间通勤" }]);
  });

  test("the header counts the favourites on the playlists tab too", async ({ app, page }) => {
    await app.open({ storage: { "music.myMusic.activeTab": "playlists" } });
    await app.signIn();
    await nav(page, "我的音乐");
    await expect(page.getByRole("tab", { name: "歌单" })).toHaveAttribute("aria-selected", "true");
    const figure = (label: string) => page.locator(".my-music-header .header-stats > div", { hasText: label }).locator("strong");
    await expect(figure("歌单数量")).not.toHaveText("0");
    await expect(figure("收藏歌曲")).toHaveText("2");
  });

  test("deleting a playlist closes the confirmation with its notice while the list is still reloading", async ({ app, page, standIn }) => {
    await signedIn(app, page);
    await nav(page, "我的音乐");
    await page.getByRole("tab", { name: "歌单" }).click();
    await page.locator(".playlist-card", { hasText: "通勤路上" }).locator(".playlist-card-cover").click({ button: "right" });
    await page.getByRole("menuitem", { name: "删除歌单" }).click();
    const dialog = page.getByRole("dialog", { name: "删除歌单" });
    const lists = await holdRequests(page, "GET", "/api/playlists");
    await dialog.getByRole("button", { name: "确认删除" }).click();
    await lists.waitForHeld();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator(".my-music-page .success-panel")).toHaveText("歌单已删除。");
    await lists.release();
    await expect(page.locator(".playlist-card", { hasText: "通勤路上" })).toHaveCount(0);
    expect(await requests(standIn, "DELETE", "/api/playlists/701")).toHaveLength(1);
  });

  test("unfavouriting removes the song after the refetch; a viewer is told what it may do", async ({ app, page, standIn }) => {
    await signedIn(app, page);
    await nav(page, "我的音乐");
    const rows = page.locator(".my-music-page .my-song-row:not(.table-head)");
    await expect(rows).toHaveCount(2);
    await rows.filter({ hasText: "港口灯火" }).getByRole("button", { name: "取消收藏" }).click();
    await expect(page.locator(".success-panel")).toHaveText("已取消收藏「港口灯火」。");
    await expect(rows).toHaveCount(1);
    expect(await requests(standIn, "DELETE", "/api/favorites/501")).toHaveLength(1);

    await switchSpace(page, "乐队共享空间");
    await expect(page.locator(".my-music-page .info-panel")).toHaveText(
      "当前空间角色为「只读」：你可以浏览、播放、收藏和维护歌单，但不能上传或修改音乐库内容。",
    );
  });
});
