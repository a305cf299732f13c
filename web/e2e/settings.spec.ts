import type { Page } from "@playwright/test";
import { createServer } from "node:net";
import { test, expect, registerAccount, SEEDED_PHONE } from "./fixtures";

const toast = (page: Page) => page.locator(".settings-toast");

async function openSettings(page: Page, tab?: string) {
  await page.locator(".sidebar-footer-button", { hasText: "设置" }).click();
  await expect(page.getByRole("heading", { name: "系统设置" })).toBeVisible();
  if (tab) await page.getByRole("tab", { name: tab }).click();
}

async function signInRemembering(page: Page, phone: string, password: string) {
  await page.getByPlaceholder("请输入手机号").fill(phone);
  await page.getByPlaceholder("请输入密码").fill(password);
  const remember = page.getByRole("checkbox", { name: "记住密码" });
  if (!(await remember.isChecked())) await remember.check();
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.getByTitle("用户中心")).toBeVisible();
}

function closedPortAddress(): Promise<string> {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(`http://127.0.0.1:${port}`));
    });
  });
}

test.describe("settings tabs while signed in", () => {
  test.beforeEach(async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await openSettings(page);
  });

  test("the switches, the slider and the selects store their settings", async ({ app, page }) => {
    await page.getByRole("tab", { name: "播放" }).click();
    await page.getByText("恢复上次播放进度").click();
    await page.getByText("开始播放时自动展开播放队列").click();
    await page.getByRole("tab", { name: "桌面歌词" }).click();
    await page.locator(".settings-range").fill("36");
    await expect(page.getByText("字号：36px")).toBeVisible();
    await page.getByRole("button", { name: "桌面歌词默认位置" }).click();
    await page.getByRole("option", { name: "屏幕顶部" }).click();
    await page.getByRole("tab", { name: "下载与缓存" }).click();
    await page.getByRole("button", { name: "缓存上限" }).click();
    await page.getByRole("option", { name: "2 GB" }).click();
    await page.getByText("下载歌曲时同步保存歌词").click();
    expect(await app.localStorage()).toMatchObject({
      "music.settings.resumeProgress": "false",
      "music.settings.autoOpenQueue": "true",
      "music.settings.lyricFontSize": "36",
      "music.settings.lyricPosition": "top",
      "music.settings.cacheLimit": "2gb",
      "music.settings.downloadLyrics": "false",
      "music.settings.activeTab": "downloads",
    });
    // The stored tab and settings come back when the page is shown again.
    await page.reload();
    await expect(page.getByRole("tab", { name: "下载与缓存" })).toHaveAttribute("aria-selected", "true");
    await expect(page.getByRole("button", { name: "缓存上限" })).toContainText("2 GB");
  });

  test("a cache limit outside the choices shows the limit that applies", async ({ page }) => {
    await page.evaluate(() => localStorage.setItem("music.settings.cacheLimit", "10gb"));
    await page.getByRole("tab", { name: "下载与缓存" }).click();
    await expect(page.getByRole("button", { name: "缓存上限" })).toContainText("1 GB");
  });

  test("downloads: outside the shell the folder picker only explains; the clean-ups say what they kept", async ({ page }) => {
    await page.getByRole("tab", { name: "下载与缓存" }).click();
    await expect(page.getByRole("button", { name: "恢复默认" })).toBeDisabled();
    await page.getByRole("button", { name: "选择目录" }).click();
    await expect(toast(page)).toContainText("浏览器预览模式不支持选择本机目录，请在桌面客户端中使用。");
    await page.getByRole("button", { name: "清理运行缓存" }).click();
    await expect(toast(page)).toContainText("已清理封面缓存、播放恢复缓存和最近播放；不会删除下载记录或磁盘音乐文件。");
    await page.getByRole("button", { name: "清空下载记录" }).click();
    await expect(toast(page)).toContainText("已清空下载记录；不会删除已下载到磁盘的音乐文件。");
    await page.getByTitle("关闭提示").click();
    await expect(toast(page)).toHaveCount(0);
  });

  test("maintenance reindexes the lyrics and counts the tag cache; about names the client", async ({ page, standIn }) => {
    await page.getByRole("tab", { name: "维护工具" }).click();
    await expect(page.getByText(/当前缓存 0 首，约 0 B/)).toBeVisible();
    await page.getByRole("button", { name: "回填歌词索引" }).click();
    await expect(toast(page)).toContainText(/歌词索引回填完成：扫描 \d+ 首，更新 \d+ 首，失败 \d+ 首。/);
    expect(
      (await standIn.log()).some((entry) => entry.path === "/api/search/lyrics/reindex" && JSON.stringify(entry.query).includes("300")),
    ).toBe(true);
    await page.getByRole("button", { name: "清理本地元信息" }).click();
    await expect(toast(page)).toContainText("已清理本地音乐元信息缓存");
    await page.getByRole("tab", { name: "关于" }).click();
    await expect(page.locator(".settings-about")).toContainText("React 桌面版");
  });

  test("feedback is checked, sent trimmed and reaches the service", async ({ page, standIn }) => {
    await page.getByRole("tab", { name: "意见反馈" }).click();
    await page.getByRole("button", { name: "提交反馈" }).click();
    await expect(page.locator(".settings-error")).toHaveText("请填写反馈标题。");
    await page.getByRole("button", { name: /功能建议/ }).click();
    await page.getByPlaceholder("简单描述一下问题或建议").fill("  想要歌词翻译 ");
    await page.getByPlaceholder(/可以写复现步骤/).fill("双语歌词");
    await page.getByRole("button", { name: "提交反馈" }).click();
    await expect(toast(page)).toContainText("反馈已提交，将进入人工处理队列。");
    const sent = (await standIn.log()).filter((entry) => entry.method === "POST" && entry.path === "/api/feedback");
    expect(sent.map((entry) => entry.body)).toEqual([{ type: "FEATURE", title: "想要歌词翻译", content: "双语歌词", contact: "" }]);
    await expect(page.getByPlaceholder("简单描述一下问题或建议")).toHaveValue("");
  });
});

test("signed out, the account actions are disabled", async ({ app, page }) => {
  await app.open({ storage: { "music.currentPage": "settings", "music.settings.activeTab": "account" } });
  await expect(page.getByRole("heading", { name: "系统设置" })).toBeVisible();
  for (const name of [/修改登录密码/, /注销账号/]) {
    const row = page.locator(".account-security-actions button", { hasText: name });
    await expect(row).toBeDisabled();
    await expect(row).toContainText("未登录");
  }
});

test("a saved address serves the next request; tests against a closed port and the stand-in", async ({ app, page, standIn }) => {
  const closed = await closedPortAddress();
  await app.open({ storage: { "music.currentPage": "settings" } });
  const field = page.getByLabel("服务器地址");
  await expect(field).toHaveValue(standIn.url);

  await field.fill(` ${closed.replace("http://", "")}/ `);
  await page.getByRole("button", { name: "测试连接" }).click();
  await expect(page.locator(".settings-error")).toContainText(`（当前地址：${closed.replace("http://", "")}/）`);
  expect((await app.localStorage())["music.baseUrl"]).toBe(standIn.url);

  await field.fill(standIn.url.replace("http://", ""));
  await page.getByRole("button", { name: "测试连接" }).click();
  await expect(page.locator(".settings-success")).toHaveText(`服务器已连通：${standIn.url}（HTTP 200）`);
  await expect(field).toHaveValue(standIn.url);

  await field.fill(closed);
  await page.getByRole("button", { name: "保存", exact: true }).click();
  await expect(page.locator(".settings-success")).toHaveText(`已保存服务器地址：${closed}`);
  // The next request goes to the saved address: the sign-in fails there and names it.
  await page.locator(".sidebar-nav-item", { hasText: "云端音乐库" }).click();
  await page.getByPlaceholder("请输入手机号").fill(SEEDED_PHONE);
  await page.getByPlaceholder("请输入密码").fill("whatever-1");
  const before = (await standIn.log()).length;
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.locator(".login-error-box")).toContainText(closed);
  expect((await standIn.log()).length).toBe(before);

  await openSettings(page);
  await page.getByRole("button", { name: "本机地址" }).click();
  await expect(page.locator(".settings-success")).toHaveText("已重置为本机地址：http://127.0.0.1:8080");
});

test("a password change of a remembered account: only the new password signs in", async ({ app, page, shell, standIn }) => {
  const phone = "13900000011";
  await registerAccount(standIn.url, phone, "first-pass");
  await app.open({ shell: true });
  await signInRemembering(page, phone, "first-pass");
  await openSettings(page, "账号安全");
  await page.locator(".account-security-actions button", { hasText: "修改登录密码" }).click();
  await expect(page.getByPlaceholder("请输入原密码")).toBeFocused();
  await page.getByPlaceholder("请输入原密码").fill("first-pass");
  await page.getByPlaceholder("至少 6 位").fill("12345");
  await page.getByPlaceholder("请再次输入新密码").fill("12345");
  await page.getByRole("button", { name: "保存新密码" }).click();
  await expect(page.locator(".settings-account-dialog .settings-error")).toHaveText("新密码至少需要 6 位。");
  await page.getByPlaceholder("至少 6 位").fill("second-pass");
  await page.getByPlaceholder("请再次输入新密码").fill("second-pass");
  await page.getByRole("button", { name: "保存新密码" }).click();
  await expect(toast(page)).toContainText("密码已修改，已同步更新本机记住的密码。");
  await expect(page.locator(".settings-account-dialog")).toHaveCount(0);
  await expect.poll(() => shell.secrets.get(`music.login.password.${phone}`)).toBe("second-pass");

  const login = (password: string) =>
    fetch(`${standIn.url}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ phone, password, loginType: "password" }),
    }).then(async (reply) => ((await reply.json()) as { code: number }).code);
  expect(await login("first-pass")).not.toBe(200);
  expect(await login("second-pass")).toBe(200);
});

test("an account deletion signs out, forgets the remembered account and its password, and the account is gone", async ({
  app,
  page,
  shell,
  standIn,
}) => {
  const phone = "13900000012";
  await registerAccount(standIn.url, phone, "doomed-pass");
  await app.open({ shell: true });
  await signInRemembering(page, phone, "doomed-pass");
  await expect.poll(() => shell.secrets.get(`music.login.password.${phone}`)).toBe("doomed-pass");
  await openSettings(page, "账号安全");
  await page.locator(".account-security-actions button", { hasText: "注销账号" }).click();
  const dialog = page.locator(".settings-account-dialog");
  await expect(dialog.getByPlaceholder(phone)).toHaveValue(phone);
  await dialog.getByPlaceholder("请输入密码确认").fill("doomed-pass");
  const confirm = dialog.getByRole("button", { name: "确认注销" });
  await expect(confirm).toBeDisabled();
  await dialog.getByPlaceholder("请输入：注销账号").fill(" 注销账号 ");
  await expect(confirm).toBeEnabled();
  await app.screenshot("settings-delete-dialog");
  await confirm.click();

  await expect(toast(page)).toContainText("账号已注销，本机登录态和云端播放队列已清理。");
  await expect(page.getByRole("tab", { name: "服务连接" })).toHaveAttribute("aria-selected", "true");
  await page.getByRole("tab", { name: "账号安全" }).click();
  await expect(page.locator(".account-security-actions button").first()).toBeDisabled();
  const stored = await app.localStorage();
  expect(JSON.parse(stored["music.login.rememberedAccounts"] ?? "[]")).toEqual([]);
  expect(stored["music.login.account"]).toBeUndefined();
  await expect.poll(() => shell.secrets.has(`music.login.password.${phone}`)).toBe(false);

  await page.locator(".sidebar-nav-item", { hasText: "云端音乐库" }).click();
  await page.getByPlaceholder("请输入手机号").fill(phone);
  await page.getByPlaceholder("请输入密码").fill("doomed-pass");
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.locator(".login-error-box")).toBeVisible();
});

test("the skins page switches the whole skin at once and keeps it", async ({ app, page }) => {
  await app.open({ storage: { "music.currentPage": "skins" } });
  await expect(page.getByRole("heading", { name: "皮肤管理" })).toBeVisible();
  const sidebar = () => page.locator(".sidebar").evaluate((el) => getComputedStyle(el).backgroundColor);
  const dark = await sidebar();
  await page.getByRole("button", { name: "深色经典" }).click();
  await expect(page.locator(".settings-toast")).toContainText("当前已在使用「深色经典」");
  await page.getByRole("button", { name: "浅色清爽" }).click();
  await expect(page.locator(".settings-toast")).toContainText("已切换到「浅色清爽」");
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  expect(await sidebar()).toBe("rgb(255, 255, 255)");
  expect(dark).not.toBe("rgb(255, 255, 255)");
  await app.screenshot("skins-main-light");

  await page.getByRole("tab", { name: "沉浸页风格" }).click();
  await page.getByRole("button", { name: /跟随封面氛围/ }).click();
  await expect(page.locator(".skin-style-card").first()).toBeDisabled();
  await page.getByText("减少沉浸页动效", { exact: true }).click();
  await expect(page.locator(".skin-motion-badge")).toHaveText("已减少");
  await app.screenshot("skins-immersive-light");

  await page.reload();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "light");
  await expect(page.getByRole("tab", { name: "沉浸页风格" })).toHaveAttribute("aria-selected", "true");
  expect(await app.localStorage()).toMatchObject({
    "music.theme": "light",
    "music.appearance.immersiveStyleSource": "cover",
    "music.appearance.immersiveReducedMotion": "true",
  });

  await page.getByRole("button", { name: "恢复默认" }).click();
  await expect(page.locator(".settings-toast")).toContainText("已恢复默认皮肤配置");
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  await page.getByRole("button", { name: "恢复默认" }).click();
  await expect(page.locator(".settings-toast")).toContainText("当前已经是默认皮肤配置");
  await app.screenshot("skins-immersive-dark");
});

test("the user centre shows the songs just played", async ({ app, page }) => {
  await app.open();
  await app.signIn();
  for (const title of ["晨光", "夜航船"]) {
    await page.locator(".cloud-song-row.dblclick-play-row", { hasText: title }).dblclick();
    await expect(page.locator(".player-bar .song-title")).toHaveText(title);
  }
  // Paused, the short song cannot run out and move the queue on while the test looks.
  await page.locator(".player-bar .play-button").click();
  await page.getByTitle("用户中心").click();
  await page.getByRole("menuitem", { name: "用户中心" }).click();
  await expect(page.locator(".user-profile-header h1")).not.toBeEmpty();
  await expect(page.locator(".user-compact-song-item")).toHaveText([/夜航船/, /晨光/]);
  await expect(page.locator(".user-stat-tile", { hasText: "空间歌曲" })).toContainText("首");
  await app.screenshot("user-center-dark");
  await page.getByRole("tab", { name: "听歌" }).click();
  await expect(page.locator(".user-song-row")).toHaveText([/夜航船.*今天/, /晨光.*今天/]);
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
  await app.screenshot("user-center-listening-light");
});

for (const theme of ["dark", "light"]) {
  test(`settings screens (${theme} skin)`, async ({ app, page }) => {
    await app.open({ storage: { "music.theme": theme } });
    await app.signIn();
    await openSettings(page);
    await app.screenshot(`settings-server-${theme}`);
    await page.getByRole("tab", { name: "意见反馈" }).click();
    await app.screenshot(`settings-feedback-${theme}`);
    await page.getByRole("tab", { name: "账号安全" }).click();
    await page.locator(".account-security-actions button", { hasText: "修改登录密码" }).click();
    await app.screenshot(`settings-password-${theme}`);
    await page.getByRole("button", { name: "取消" }).click();
    await page.getByRole("tab", { name: "下载与缓存" }).click();
    await app.screenshot(`settings-downloads-${theme}`);
    await page.evaluate(() => localStorage.setItem("music.currentPage", "skins"));
    await page.reload();
    await app.screenshot(`skins-main-${theme}`);
  });
}
