import { test, expect } from "./fixtures";
import type { Page } from "@playwright/test";
import { holdRequests } from "./support/heldRequests";

const shownPage = (page: Page) => page.locator("[data-page-id]");

test.describe("navigation", () => {
  test("back and forward follow the pages shown", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    const back = page.getByRole("button", { name: "后退" });
    const forward = page.getByRole("button", { name: "前进" });
    await expect(back).toBeDisabled();
    await expect(forward).toBeDisabled();
    await page.getByRole("button", { name: "我的音乐" }).click();
    await page.getByRole("button", { name: "本地与下载" }).click();
    await page.getByRole("button", { name: "本地与下载" }).click(); // the page shown: nothing added
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "local-downloads");
    await back.click();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "my-music");
    await back.click();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "library");
    await expect(back).toBeDisabled();
    await forward.click();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "my-music");
    await page.getByRole("button", { name: "上传与整理" }).click();
    await expect(forward).toBeDisabled();
    await back.click();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "my-music");
  });

  const restoreCases = [
    { stored: "settings", shown: "settings", needsLogin: false },
    { stored: "local-downloads", shown: "local-downloads", needsLogin: false },
    { stored: "subscription", shown: "library", needsLogin: true },
    { stored: "libary", shown: "library", needsLogin: true },
  ];
  for (const c of restoreCases) {
    test(`a stored last page "${c.stored}" opens "${c.shown}"`, async ({ app, page }) => {
      await app.open({ storage: { "music.currentPage": c.stored } });
      if (c.needsLogin) await app.signIn();
      await expect(shownPage(page)).toHaveAttribute("data-page-id", c.shown);
      expect((await app.localStorage())["music.currentPage"]).toBe(c.shown);
    });
  }

  test("signed out, a page that needs a login shows the login form and then its page", async ({ app, page }) => {
    await app.open({ storage: { "music.currentPage": "spaces" } });
    await expect(page.locator(".login-page")).toBeVisible();
    await app.signIn();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "spaces");
  });

  test("the last page shown is restored after a reload", async ({ app, page }) => {
    await app.open();
    await page.getByRole("button", { name: "设置", exact: true }).click();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "settings");
    expect((await app.localStorage())["music.settings.activeTab"]).toBe("server");
    await page.reload();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "settings");
  });
});

test.describe("sidebar", () => {
  test("collapses to icons, remembers it, and offers the spaces button", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await page.getByRole("button", { name: "收起侧栏" }).click();
    await expect(page.locator(".app-shell")).toHaveClass(/sidebar-collapsed/);
    await expect(page.getByRole("button", { name: "切换空间" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "我的音乐" })).toHaveAttribute("title", "我的音乐");
    expect((await app.localStorage())["music.sidebarCollapsed"]).toBe("true");
    await app.screenshot("sidebar-collapsed");
    await page.getByRole("button", { name: "空间", exact: true }).click();
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "spaces");
    await page.reload();
    await expect(page.locator(".app-shell")).toHaveClass(/sidebar-collapsed/);
    await page.getByRole("button", { name: "展开侧栏" }).click();
    await expect(page.locator(".app-shell")).not.toHaveClass(/sidebar-collapsed/);
    expect((await app.localStorage())["music.sidebarCollapsed"]).toBe("false");
  });

  test("signed out the switcher says 未登录 and is disabled", async ({ app, page, standIn }) => {
    await app.open();
    const select = page.getByRole("button", { name: "切换空间" });
    await expect(select).toHaveText("未登录");
    await expect(select).toBeDisabled();
    await expect(page.getByRole("button", { name: "刷新空间列表" })).toHaveCount(0);
    expect((await standIn.log()).some((entry) => entry.path === "/api/spaces")).toBe(false);
  });

  test("switching to a read-only space disables the upload entry", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    const select = page.getByRole("button", { name: "切换空间" });
    await expect(select).toHaveText("我的音乐空间");
    await expect(page.locator(".role-chip")).toHaveText("所有者");
    await expect(page.locator(".default-chip")).toHaveText("默认");
    await select.click();
    await app.screenshot("space-switcher");
    await page.getByRole("option", { name: "乐队共享空间" }).click();
    await expect(select).toHaveText("乐队共享空间");
    await expect(page.locator(".role-chip")).toHaveText("只读");
    const upload = page.getByRole("button", { name: "上传与整理" });
    await expect(upload).toBeDisabled();
    await expect(upload).toHaveAttribute("title", "当前空间为只读权限，不能上传与整理");
    expect((await standIn.log()).some((entry) => entry.method === "POST" && entry.path === "/api/spaces/2/switch")).toBe(true);
  });

  test("a switch keeps the list of spaces on show while it is fetched again", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    const select = page.getByRole("button", { name: "切换空间" });
    await expect(select).toHaveText("我的音乐空间");
    await expect(select).toBeEnabled();
    // The list asked for again after the switch is held back until the select has been looked at.
    const spaces = await holdRequests(page, "GET", "/api/spaces");
    await select.click();
    await page.getByRole("option", { name: "乐队共享空间" }).click();
    await expect(select).toHaveText("乐队共享空间");
    // The refetch is still under way, yet the select stays usable with every space.
    await spaces.waitForHeld();
    await expect(page.getByRole("button", { name: "刷新空间列表" })).toBeDisabled();
    await expect(select).toBeEnabled();
    await select.click();
    await expect(page.getByRole("option")).toHaveText(["我的音乐空间", "乐队共享空间", "工作室"]);
    await page.keyboard.press("Escape");
    await spaces.release();
    await expect(page.getByRole("button", { name: "刷新空间列表" })).toBeEnabled();
    expect((await standIn.log()).filter((entry) => entry.method === "GET" && entry.path === "/api/spaces").length).toBeGreaterThanOrEqual(
      2,
    );
  });

  test("the space select opens and closes from the keyboard", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    const select = page.getByRole("button", { name: "切换空间" });
    const menu = page.getByRole("listbox", { name: "切换空间" });
    await expect(select).toBeEnabled();
    await select.focus();
    for (const [key, open] of [
      ["Enter", true],
      [" ", false],
      [" ", true],
      ["Enter", false],
      ["ArrowDown", true],
      ["Escape", false],
    ] as const) {
      await page.keyboard.press(key === " " ? "Space" : key);
      await expect(menu, `${key} leaves the menu ${open ? "open" : "closed"}`).toHaveCount(open ? 1 : 0);
      await expect(select).toHaveAttribute("aria-expanded", String(open));
    }
    await expect(select).toHaveText("我的音乐空间");
  });

  test("sets the current space as the default", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    const select = page.getByRole("button", { name: "切换空间" });
    await select.click();
    await page.getByRole("option", { name: "工作室" }).click();
    await expect(select).toHaveText("工作室");
    await expect(page.locator(".role-chip")).toHaveText("可编辑");
    await page.getByRole("button", { name: "设默认" }).click();
    await expect(page.getByRole("status").filter({ hasText: "已设为默认空间。" })).toBeVisible();
    await expect(page.locator(".default-chip")).toHaveText("默认");
    await expect(page.getByRole("button", { name: "设默认" })).toHaveCount(0);
    expect((await standIn.log()).some((entry) => entry.method === "PUT" && entry.path === "/api/spaces/3/default")).toBe(true);
  });
});

test.describe("access events", () => {
  test("access lost switches to another space and shows the spaces page", async ({ app, page, standIn }) => {
    await app.open();
    await standIn.faults([{ method: "GET", path: "/api/user/profile", status: 403, message: "无权访问该空间", times: 1 }]);
    await app.signIn();
    await expect(page.locator(".app-global-notice")).toHaveText(/^当前空间权限已变化，已切换到「(乐队共享空间|工作室)」。/);
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "spaces");
    await expect(page.getByRole("button", { name: "后退" })).toBeDisabled();
    await app.screenshot("access-lost-notice");
    await page.getByRole("button", { name: "关闭提示" }).click();
    await expect(page.locator(".app-global-notice")).toHaveCount(0);
  });

  test("access lost with no space left signs out", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    // The service now lists no space for this user.
    await page.route("**/api/spaces", (route) =>
      route.request().method() === "GET"
        ? route.fulfill({
            contentType: "application/json",
            headers: { "Access-Control-Allow-Origin": "*" },
            body: JSON.stringify({ code: 200, message: "ok", data: [] }),
          })
        : route.fallback(),
    );
    await standIn.faults([{ method: "GET", path: "/api/search", status: 403, message: "无权访问该空间", times: 1 }]);
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill("晨光");
    await expect(page.locator(".app-global-notice")).toHaveText(/当前空间权限已变化，暂时没有可访问空间，请重新登录或联系空间所有者。/);
    await expect(page.locator(".login-page")).toBeVisible();
    await expect(shownPage(page)).toHaveCount(0);
  });

  test("access lost when the space list cannot be read signs out", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await standIn.faults([
      { method: "GET", path: "/api/spaces", status: 500, message: "boom" },
      { method: "GET", path: "/api/search", status: 403, message: "无权访问该空间", times: 1 },
    ]);
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill("晨光");
    await expect(page.locator(".app-global-notice")).toHaveText(/当前空间权限已变化，刷新空间列表失败，请重新登录。/);
    await expect(page.locator(".login-page")).toBeVisible();
  });

  test("a stale role is refreshed from the space list", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await page.getByRole("button", { name: "我的音乐" }).click();
    await standIn.faults([{ method: "GET", path: "/api/search", status: 403, message: "当前空间角色没有编辑权限", times: 1 }]);
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill("晨光");
    await expect(page.locator(".app-global-notice")).toHaveText(/当前空间角色已更新为「所有者」。/);
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "my-music");
    await expect(page.getByRole("button", { name: "后退" })).toBeEnabled();
  });

  test("an expired login signs out and shows the library", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await page.getByRole("button", { name: "我的音乐" }).click();
    await standIn.faults([{ method: "GET", path: "/api/search", status: 401, message: "登录已过期", times: 1 }]);
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill("晨光");
    await expect(page.locator(".login-page")).toBeVisible();
    expect((await app.localStorage())["music.currentPage"]).toBe("library");
  });
});

test.describe("global search", () => {
  test("waits out its pause, shows that it is searching, then the hits", async ({ app, page, standIn }) => {
    await page.clock.install();
    await app.open();
    await app.signIn();
    await standIn.faults([{ method: "GET", path: "/api/search", delayMs: 600 }]);
    const input = page.getByPlaceholder("搜索音乐、歌手、专辑、歌单");
    // The page's clock stands still while the keys are typed, so every key comes within the pause
    // after the one before however slowly the machine runs; then the pause runs out.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await input.pressSequentially("  晨光 ", { delay: 30 });
    const panel = page.getByRole("region", { name: "搜索结果预览" });
    await expect(panel).toHaveText("搜索中...");
    expect((await standIn.log()).filter((entry) => entry.path === "/api/search")).toHaveLength(0);
    await page.clock.runFor(1000);
    await page.clock.resume();
    await expect(panel.getByRole("button", { name: /晨光/ })).toBeVisible();
    await expect(panel.getByRole("region", { name: "歌曲" })).toBeVisible();
    await app.screenshot("search-panel");
    const searches = (await standIn.log()).filter((entry) => entry.path === "/api/search");
    expect(searches).toHaveLength(1);
    expect(JSON.stringify(searches[0].query)).toContain("晨光");
    expect(JSON.stringify(searches[0].query)).not.toContain(" 晨光");
  });

  test("tells when nothing was found, and hides when the text is cleared", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    const input = page.getByPlaceholder("搜索音乐、歌手、专辑、歌单");
    await input.fill("zzzz-nothing");
    const panel = page.getByRole("region", { name: "搜索结果预览" });
    await expect(panel).toHaveText("没有找到“zzzz-nothing”相关内容");
    await input.fill("");
    await expect(panel).toHaveCount(0);
  });

  test("a failed quick search shows its text in the panel", async ({ app, page, standIn }) => {
    test.slow(); // the query cache retries a failed request three times first
    await app.open();
    await app.signIn();
    await standIn.faults([{ method: "GET", path: "/api/search", status: 500, message: "搜索服务维护中", times: 4 }]);
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill("晨光");
    const panel = page.getByRole("region", { name: "搜索结果预览" });
    await expect(panel).toHaveText("搜索中...");
    await expect(panel.locator(".search-panel-state.error")).toHaveText("搜索服务维护中", { timeout: 15_000 });
  });

  test("submitting opens the search results page; signed out the box is disabled", async ({ app, page }) => {
    await app.open();
    await expect(page.getByPlaceholder("登录后搜索云端音乐")).toBeDisabled();
    await expect(page.getByRole("button", { name: "搜索", exact: true })).toBeDisabled();
    await app.signIn();
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill(" 夜航船 ");
    await page.keyboard.press("Enter");
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "search-results");
    expect((await app.localStorage())["music.searchKeyword"]).toBe("夜航船");
  });
});

test.describe("global search choices", () => {
  test("a song plays with the panel's songs as the queue; a singer opens its page", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    const input = page.getByPlaceholder("搜索音乐、歌手、专辑、歌单");
    await input.fill("林乔");
    const panel = page.getByRole("region", { name: "搜索结果预览" });
    await panel.getByRole("region", { name: "歌手" }).getByRole("button", { name: /林乔/ }).click();
    await expect(panel).toHaveCount(0);
    await expect(shownPage(page)).toHaveAttribute("data-page-id", "library-singer-detail");

    await input.fill("夜航船");
    await panel
      .getByRole("region", { name: "歌曲" })
      .getByRole("button", { name: /夜航船/ })
      .click();
    await expect(panel).toHaveCount(0);
    await expect(page.locator(".player-bar")).toContainText("夜航船");
  });

  test("a press outside the box closes the panel", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await page.getByPlaceholder("搜索音乐、歌手、专辑、歌单").fill("晨光");
    const panel = page.getByRole("region", { name: "搜索结果预览" });
    await expect(panel.getByRole("button", { name: "查看全部搜索结果" })).toBeVisible();
    await page.locator(".content-area").click({ position: { x: 600, y: 500 } });
    await expect(panel).toHaveCount(0);
  });
});

test.describe("user menu", () => {
  test("signs out and keeps the page id", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await page.getByRole("button", { name: "我的音乐" }).click();
    await page.getByTitle("用户中心").click();
    await expect(page.getByRole("menuitem", { name: "用户中心" })).toBeVisible();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    await expect(page.locator(".login-page")).toBeVisible();
    expect((await app.localStorage())["music.currentPage"]).toBe("my-music");
    await expect(page.getByTitle("用户中心")).toHaveCount(0);
  });

  test("opens the user centre, the spaces and the subscription centre", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    for (const [item, pageId] of [
      ["用户中心", "user-center"],
      ["空间", "spaces"],
      ["订阅中心", "subscription"],
    ]) {
      await page.getByTitle("用户中心").click();
      await page.getByRole("menuitem", { name: item, exact: true }).click();
      await expect(page.getByRole("menu")).toHaveCount(0);
      await expect(shownPage(page)).toHaveAttribute("data-page-id", pageId);
    }
    // The subscription centre is never reopened at start.
    expect((await app.localStorage())["music.currentPage"]).toBe("subscription");
    await page.reload();
    await expect(page.locator(".login-page")).toBeVisible();
    expect((await app.localStorage())["music.currentPage"]).toBe("library");
  });

  test("shows the nickname of the profile", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await expect(page.locator(".user-name")).toHaveText("演示用户");
    await expect(page.locator(".user-avatar")).toContainText("演");
  });
});

test.describe("window buttons", () => {
  test("are absent outside the desktop shell", async ({ app, page }) => {
    await app.open();
    await expect(page.getByRole("button", { name: "最小化" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "关闭", exact: true })).toHaveCount(0);
  });

  test("fullscreen follows the window", async ({ app, page, shell }) => {
    await app.open({ shell: true });
    await page.getByRole("button", { name: "全屏", exact: true }).click();
    await expect(page.getByRole("button", { name: "退出全屏" })).toBeVisible();
    expect(shell.window.fullscreen).toBe(true);
    await page.getByRole("button", { name: "最小化" }).click();
    await expect.poll(() => shell.window.minimized).toBe(true);
  });

  test("a double press on the bar's free surface maximises once; on its controls never", async ({ app, page, shell }) => {
    await app.open({ shell: true });
    await app.signIn();
    const bar = page.locator(".top-bar");
    const toggles = () =>
      shell.callsOf("plugin:window|toggle_maximize").length + shell.callsOf("plugin:window|internal_toggle_maximize").length;
    const cases: Array<{ name: string; press: () => Promise<void>; toggles: number }> = [
      { name: "the bar's left edge", press: () => bar.dblclick({ position: { x: 6, y: 33 } }), toggles: 1 },
      { name: "the back button", press: () => page.getByRole("button", { name: "后退" }).dblclick({ force: true }), toggles: 0 },
      { name: "the search box", press: () => page.getByRole("searchbox", { name: "全局搜索" }).dblclick(), toggles: 0 },
      { name: "the user chip", press: () => page.getByTitle("用户中心").dblclick(), toggles: 0 },
      { name: "a window button", press: () => page.getByRole("button", { name: "最小化" }).dblclick(), toggles: 0 },
      // The drag strip is the shell's own: the page adds no second switch there.
      { name: "the drag strip", press: () => page.locator(".top-bar-drag").dblclick(), toggles: 0 },
    ];
    for (const c of cases) {
      const before = toggles();
      await c.press();
      await page.mouse.move(0, 400);
      await page.mouse.down();
      await page.mouse.up();
      // The page hands its calls to the fake bridge in order: once a call made after the press is
      // answered, any call the press made has arrived.
      await page.evaluate(() =>
        (window as unknown as { __ORVALE_SHELL__: { invoke(command: string, args: object): Promise<unknown> } }).__ORVALE_SHELL__.invoke(
          "plugin:window|is_maximized",
          { label: "main" },
        ),
      );
      expect(toggles() - before, c.name).toBe(c.toggles);
    }
  });

  test("close asks until a remembered choice, then follows it", async ({ app, page, shell }) => {
    await app.open({ shell: true });
    const close = page.getByRole("button", { name: "关闭", exact: true });
    await close.click();
    const dialog = page.getByRole("dialog", { name: "关闭窗口" });
    await expect(dialog).toBeVisible();
    await app.screenshot("close-dialog");
    await dialog.getByRole("button", { name: /最小化到任务栏/ }).click();
    await expect(dialog).toHaveCount(0);
    await expect.poll(() => shell.callsOf("plugin:window|minimize").length).toBe(1);
    expect((await app.localStorage())["music.closeBehavior"]).toBeUndefined();

    await close.click();
    await expect(dialog).toBeVisible();
    await dialog.getByRole("button", { name: "关闭", exact: true }).click();
    await expect(dialog).toHaveCount(0);
    expect(shell.callsOf("quit_app")).toHaveLength(0);

    await close.click();
    await dialog.getByRole("switch", { name: "记住我的选择" }).check();
    await dialog.getByRole("button", { name: /退出应用/ }).click();
    await expect.poll(() => shell.callsOf("quit_app").length).toBe(1);
    expect((await app.localStorage())["music.closeBehavior"]).toBe("quit");

    await close.click();
    await expect(dialog).toHaveCount(0);
    await expect.poll(() => shell.callsOf("quit_app").length).toBe(2);
  });

  const storedCases = [
    { stored: "minimize", minimizes: 1, quits: 0, asks: false },
    { stored: "quit", minimizes: 0, quits: 1, asks: false },
    { stored: "hide", minimizes: 0, quits: 0, asks: true },
  ];
  for (const c of storedCases) {
    test(`a stored close behaviour "${c.stored}"`, async ({ app, page, shell }) => {
      await app.open({ shell: true, storage: { "music.closeBehavior": c.stored } });
      await page.getByRole("button", { name: "关闭", exact: true }).click();
      await expect(page.getByRole("dialog", { name: "关闭窗口" })).toHaveCount(c.asks ? 1 : 0);
      await expect.poll(() => shell.callsOf("plugin:window|minimize").length).toBe(c.minimizes);
      await expect.poll(() => shell.callsOf("quit_app").length).toBe(c.quits);
    });
  }

  test("a failed quit closes the window instead", async ({ app, page, shell }) => {
    shell.handle("quit_app", () => {
      throw "quit refused";
    });
    await app.open({ shell: true, storage: { "music.closeBehavior": "quit" } });
    await page.getByRole("button", { name: "关闭", exact: true }).click();
    await expect.poll(() => shell.callsOf("plugin:window|close")).toEqual([{ label: "main" }]);
  });
});

test("an unknown stored skin starts dark and is written back", async ({ app, page }) => {
  await app.open({ storage: { "music.theme": "blue" } });
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  expect((await app.localStorage())["music.theme"]).toBe("dark");
});

test("the light skin recolours the frame", async ({ app, page }) => {
  await app.open({ storage: { "music.theme": "light" } });
  await app.signIn();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  await app.screenshot("light-library");
  const background = await page.locator(".sidebar").evaluate((el) => getComputedStyle(el).backgroundColor);
  expect(background).toBe("rgb(255, 255, 255)");
});

test("the skin attribute alone recolours the whole page", async ({ app, page }) => {
  await app.open({ storage: { "music.theme": "dark" } });
  await app.signIn();
  const colours = () =>
    page.evaluate(() =>
      [".sidebar", ".top-bar", ".app-player-slot", ".cloud-song-row.table-head"].map((selector) => {
        const style = getComputedStyle(document.querySelector(selector)!);
        return [style.backgroundColor, style.color];
      }),
    );
  const dark = await colours();
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
  const light = await colours();
  expect(light[0][0]).toBe("rgb(255, 255, 255)");
  light.forEach((pair, index) => expect(pair).not.toEqual(dark[index]));
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
  expect(await colours()).toEqual(dark);
});

test("the two skins lay the frame out alike", async ({ app, page }) => {
  // Inside the shell the sign-in survives the reload that switches the skin.
  await app.open({ shell: true, storage: { "music.theme": "dark" } });
  await app.signIn();
  const parts = [
    ".sidebar",
    ".sidebar-brand",
    ".space-box",
    ".sidebar-nav-item",
    ".sidebar-footer",
    ".top-bar",
    ".topbar-search-box",
    ".user-chip",
    ".content-area",
    ".app-player-slot",
  ];
  const boxes = () =>
    page.evaluate(
      (selectors) =>
        selectors.map((selector) => {
          const box = document.querySelector(selector)!.getBoundingClientRect();
          return [selector, Math.round(box.x), Math.round(box.y), Math.round(box.width), Math.round(box.height)];
        }),
      parts,
    );
  await expect(page.locator(".user-chip")).toBeVisible();
  const dark = await boxes();
  await page.evaluate(() => localStorage.setItem("music.theme", "light"));
  await page.reload();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  await expect(page.locator(".user-chip")).toBeVisible();
  expect(await boxes()).toEqual(dark);
});
