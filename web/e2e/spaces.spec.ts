// The spaces list and a space's detail page against the stand-in, with a second account in a
// browser context of its own where collaboration needs one.
import type { Browser, Page, Request } from "@playwright/test";
import { test, expect, SEEDED_PASSWORD, SEEDED_PHONE } from "./fixtures";
import { holdRequests, settled } from "./support/heldRequests";

const SECOND_PHONE = "13800138001";
const SECOND_PASSWORD = "orvale-demo-2";
const SECOND_NAME = "乐队主唱";
const OWNER_NAME = "演示用户";
const GIB = 1024 ** 3;

/** A direct call to the stand-in, as an account, outside any page. */
async function api(base: string, token: string, method: string, path: string, json?: unknown) {
  const reply = await fetch(base + path, {
    method,
    headers: { Authorization: `Bearer ${token}`, ...(json === undefined ? {} : { "Content-Type": "application/json" }) },
    body: json === undefined ? undefined : JSON.stringify(json),
  });
  const body = await reply.json();
  if (body.code !== 200) throw new Error(`${method} ${path}: ${body.message}`);
  return body.data;
}

async function tokenOf(base: string, phone: string, password: string): Promise<string> {
  const reply = await fetch(`${base}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone, password, loginType: "password" }),
  });
  return (await reply.json()).data.accessToken;
}

async function signIn(page: Page, phone: string, password: string) {
  await page.getByPlaceholder("请输入手机号").fill(phone);
  await page.getByPlaceholder("请输入密码").fill(password);
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.locator(".login-page")).toHaveCount(0);
}

async function toSpaces(page: Page) {
  await page.getByRole("button", { name: "管理空间" }).click();
  await expect(page.locator(".spaces-page")).toBeVisible();
}

/** The second account, signed in on the spaces page in a browser context of its own. */
async function secondAccount(browser: Browser, base: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 }, locale: "zh-CN" });
  const page = await context.newPage();
  await page.addInitScript((url) => {
    if (sessionStorage.getItem("__e2eSeeded") === null) {
      sessionStorage.setItem("__e2eSeeded", "1");
      localStorage.setItem("music.baseUrl", url);
    }
  }, base);
  await page.goto(`${process.env.ORVALE_E2E_PAGE_URL}/`);
  await signIn(page, SECOND_PHONE, SECOND_PASSWORD);
  await toSpaces(page);
  return page;
}

// Each test signs in through the page and walks several dialogs, some with a second browser
// context: allow for a busy machine.
test.beforeEach(() => test.slow());

const card = (page: Page, name: string) => page.locator(".user-space-card", { has: page.locator(".user-space-name", { hasText: name }) });
const memberCard = (page: Page, name: string) => page.locator(".space-member-card", { has: page.locator("strong", { hasText: name }) });

async function openDetail(page: Page, name: string) {
  await card(page, name).locator(".user-space-name").click();
  await expect(page.locator(".space-detail-title")).toHaveText(name);
}

async function openMembers(page: Page) {
  await page.getByRole("tab", { name: "成员" }).first().click();
  await expect(page.locator(".space-member-panel")).toBeVisible();
}

/**
 * Counts the page's requests in flight from now on. `quiet()` resolves once the page has handled
 * every answer it has and has nothing in flight: whatever those answers set off has gone out by then.
 */
function trackRequests(page: Page) {
  const inFlight = new Set<Request>();
  const waiters: Array<() => void> = [];
  const done = (request: Request) => {
    if (!inFlight.delete(request)) return;
    if (inFlight.size === 0) for (const wake of waiters.splice(0)) wake();
  };
  page.on("request", (request) => void inFlight.add(request));
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return {
    quiet: async () => {
      for (;;) {
        await settled(page);
        if (inFlight.size === 0) return;
        await new Promise<void>((wake) => waiters.push(wake));
      }
    },
  };
}

const sidebarSwitcher = (page: Page) => page.locator(".space-box").getByRole("button", { name: "切换空间" });
const switchesIn = async (log: Promise<Array<{ path: string }>>) =>
  (await log).filter((entry) => /^\/api\/spaces\/\d+\/switch$/.test(entry.path)).map((entry) => entry.path);

async function confirmWith(page: Page, button: string) {
  const dialog = page.locator(".space-danger-dialog");
  await expect(dialog).toBeVisible();
  await dialog.getByRole("button", { name: button }).click();
  await expect(dialog).toHaveCount(0);
}

test.describe("spaces list", () => {
  test("a new space is listed with its limit; a size over the plan is refused before any request", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await expect(page.locator(".user-space-card")).toHaveCount(3);
    await expect(card(page, "我的音乐空间")).toHaveClass(/active/);

    await page.getByRole("button", { name: "新建空间" }).click();
    const dialog = page.locator(".user-space-action-dialog");
    // The free plan's 5 GB: 2 GB handed to the one owned space, which holds only a few songs.
    await expect(dialog.locator(".space-capacity-summary")).toContainText("账号总容量5 GB");
    await expect(dialog.locator(".space-capacity-summary")).toContainText("已分配上限2 GB");
    await expect(dialog.locator(".space-capacity-summary")).toContainText("最多可新分配5 GB");
    await expect(dialog.getByRole("group", { name: "空间容量快捷选择" }).getByRole("button")).toHaveText(["1GB", "建议 4.9GB"]);
    await expect(dialog.getByPlaceholder("5")).toHaveValue("4.9");
    await app.screenshot("spaces-create-dialog");

    await dialog.getByPlaceholder("例如：家庭音乐空间").fill("家庭歌单");
    await dialog.getByPlaceholder("5").fill("6");
    await dialog.getByRole("button", { name: "创建" }).click();
    await expect(dialog.locator(".form-error")).toHaveText("当前账号最多还能为新空间分配 5 GB。");
    expect((await standIn.log()).filter((entry) => entry.method === "POST" && entry.path === "/api/spaces")).toEqual([]);

    await dialog.getByRole("button", { name: "1GB" }).click();
    await expect(dialog.getByPlaceholder("5")).toHaveValue("1");
    await dialog.getByPlaceholder("5").fill("2.3");
    await dialog.getByRole("button", { name: "创建" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator(".success-panel")).toHaveText("已创建空间：家庭歌单，并已切换到该空间。");
    const created = card(page, "家庭歌单");
    await expect(created).toHaveClass(/active/, { timeout: 15_000 });
    await expect(created.locator(".user-space-meta")).toContainText("0 B / 2.3 GB");
    await expect(created.locator(".user-space-role")).toHaveText("所有者");
    const sent = (await standIn.log()).find((entry) => entry.method === "POST" && entry.path === "/api/spaces");
    expect(sent?.body).toEqual({ name: "家庭歌单", storageLimit: Math.round(2.3 * GIB) });
    await expect(page.locator(".header-stats")).toContainText("4可访问空间");
    await app.screenshot("spaces-list-dark");
  });

  test("the default mark moves at once; a card opens its detail page", async ({ app, page }) => {
    await app.open({ storage: { "music.theme": "light" } });
    await app.signIn();
    await toSpaces(page);
    await card(page, "工作室").getByRole("button", { name: "设为默认" }).click();
    await expect(card(page, "工作室").locator(".user-space-role")).toHaveText("可编辑 · 默认空间");
    await expect(card(page, "我的音乐空间").getByRole("button", { name: "设为默认" })).toBeVisible();
    await expect(page.locator(".success-panel")).toHaveText("已将「工作室」设为默认空间。");
    await app.screenshot("spaces-list-light");
    await card(page, "工作室").getByRole("button", { name: "切换空间" }).click();
    await expect(card(page, "工作室")).toHaveClass(/active/);
    await card(page, "乐队共享空间").focus();
    await page.keyboard.press("Enter");
    await expect(page.locator(".space-detail-title")).toHaveText("乐队共享空间");
  });
});

test.describe("members and invitations", () => {
  test("a code made by the owner is joined by the second account, who then shows in the owner's list", async ({
    app,
    page,
    browser,
    standIn,
  }) => {
    const owner = await tokenOf(standIn.url, SEEDED_PHONE, SEEDED_PASSWORD);
    await api(standIn.url, owner, "POST", "/api/spaces", { name: "协作空间", storageLimit: GIB });
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "协作空间");
    await openMembers(page);
    await expect(page.locator(".space-member-card")).toHaveCount(1);
    await page.getByRole("tab", { name: "邀请码" }).click();
    await expect(page.getByText("还没有生成邀请码。")).toBeVisible();
    await page.getByRole("button", { name: "生成邀请码" }).click();
    const invite = page.locator(".space-invite-dialog");
    await invite.getByRole("button", { name: "生成", exact: true }).click();
    const codeBox = invite.locator(".space-invite-result .space-invitation-code");
    await expect(codeBox).toHaveText(/^[A-Z0-9]{6,}$/);
    const code = (await codeBox.textContent())!;
    await expect(invite.getByRole("button", { name: "重新生成" })).toBeVisible();
    await app.screenshot("space-invite-dialog");
    await invite.getByRole("button", { name: "关闭" }).last().click();
    await expect(page.locator(".space-invitation-row")).toHaveCount(1);
    await expect(page.locator(".space-invitation-row")).toContainText("有效");

    const second = await secondAccount(browser, standIn.url);
    await second.getByRole("button", { name: "加入空间" }).click();
    const typed = ` ${code.slice(0, 3).toLowerCase()}-${code.slice(3)} `;
    await second.getByPlaceholder("输入邀请码").fill(typed);
    await expect(second.getByPlaceholder("输入邀请码")).toHaveValue(code);
    await second.getByRole("button", { name: "加入", exact: true }).click();
    await expect(second.locator(".success-panel")).toHaveText("已加入空间：协作空间，并已切换到该空间。");
    // The switch that follows the join fetches a token and then the list again.
    await expect(card(second, "协作空间")).toHaveClass(/active/, { timeout: 15_000 });
    await expect(card(second, "协作空间").locator(".user-space-role")).toHaveText("可编辑");

    await page.getByRole("button", { name: "刷新", exact: true }).click();
    await expect(page.locator(".space-invitation-row")).toContainText("已使用");
    await expect(page.locator(".space-invitation-row").getByRole("button", { name: "撤销邀请码" })).toHaveCount(0);
    await page.getByRole("tab", { name: "成员", exact: true }).last().click();
    await page.getByRole("button", { name: "刷新", exact: true }).click();
    await expect(memberCard(page, SECOND_NAME)).toBeVisible();
    await expect(memberCard(page, SECOND_NAME)).toContainText("可编辑");
    await app.screenshot("space-members-owner-dark");
    await second.context().close();
  });

  test("a role change and a removal, each confirmed, are seen by the member too", async ({ app, page, browser, standIn }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await openMembers(page);
    const select = memberCard(page, SECOND_NAME).getByRole("button", { name: `调整 ${SECOND_NAME} 的空间权限` });
    await expect(select).toHaveText("可编辑");

    // Moving through the list with the arrow keys changes nothing until a choice is made.
    await select.focus();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Escape");
    await expect(select).toHaveText("可编辑");
    const rolePuts = async () => (await standIn.log()).filter((entry) => entry.method === "PUT" && entry.path.endsWith("/role"));
    expect(await rolePuts()).toEqual([]);

    await select.click();
    await page.getByRole("option", { name: "只读" }).click();
    await expect(page.locator(".success-panel")).toHaveText("成员权限已更新。");
    await expect(memberCard(page, SECOND_NAME).locator(".space-member-text")).toContainText("只读");
    expect((await rolePuts()).map((entry) => entry.body)).toEqual([{ role: "VIEWER" }]);

    const second = await secondAccount(browser, standIn.url);
    await expect(card(second, "我的音乐空间").locator(".user-space-role")).toHaveText("只读");

    await memberCard(page, SECOND_NAME).getByRole("button", { name: "移除成员" }).click();
    await expect(page.locator(".space-danger-dialog")).toContainText(`确定要将「${SECOND_NAME}」移出「我的音乐空间」吗？`);
    await app.screenshot("space-remove-confirmation");
    // Cancelling sends nothing.
    await page.locator(".space-danger-dialog").getByRole("button", { name: "取消" }).click();
    await expect(memberCard(page, SECOND_NAME)).toBeVisible();
    await memberCard(page, SECOND_NAME).getByRole("button", { name: "移除成员" }).click();
    await confirmWith(page, "确认移除");
    await expect(page.locator(".success-panel")).toHaveText("成员已移除。");
    await expect(memberCard(page, SECOND_NAME)).toHaveCount(0);

    await second.getByRole("button", { name: "刷新", exact: true }).click();
    await expect(card(second, "我的音乐空间")).toHaveCount(0);
    await expect(card(second, "乐队共享空间")).toBeVisible();
    await second.context().close();
  });

  test("a transfer makes the owner an editor, and leaving with no other space says so", async ({ app, page, browser, standIn }) => {
    // The owner first leaves the two spaces owned by the second account.
    const owner = await tokenOf(standIn.url, SEEDED_PHONE, SEEDED_PASSWORD);
    await api(standIn.url, owner, "DELETE", "/api/spaces/2/members/me");
    await api(standIn.url, owner, "DELETE", "/api/spaces/3/members/me");
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await expect(page.getByRole("button", { name: "编辑空间资料" })).toBeVisible();
    await expect(page.getByRole("button", { name: "退出空间" })).toHaveCount(0);
    await openMembers(page);
    await memberCard(page, SECOND_NAME).getByRole("button", { name: "转让" }).click();
    await expect(page.locator(".space-danger-dialog")).toContainText(
      `确定把「我的音乐空间」转让给「${SECOND_NAME}」吗？转让后你会变成可编辑成员。`,
    );
    await confirmWith(page, "确认转让");
    await expect(page.locator(".success-panel")).toHaveText("空间所有权已转让。");
    await expect(page.locator(".space-detail-role")).toHaveText("可编辑 · 默认空间");
    await expect(page.getByRole("button", { name: "编辑空间资料" })).toHaveCount(0);
    await expect(memberCard(page, SECOND_NAME).getByRole("button", { name: "转让" })).toHaveCount(0);
    await expect(memberCard(page, OWNER_NAME)).toContainText("可编辑");

    const second = await secondAccount(browser, standIn.url);
    await expect(card(second, "我的音乐空间").locator(".user-space-role")).toHaveText("所有者");
    await openDetail(second, "我的音乐空间");
    await expect(second.getByRole("button", { name: "编辑空间资料" })).toBeVisible();

    await page.getByRole("button", { name: "退出空间" }).click();
    await expect(page.locator(".space-danger-dialog")).toContainText("确定要退出「我的音乐空间」吗？");
    await confirmWith(page, "确认退出");
    await expect(page.locator(".spaces-page")).toBeVisible();
    await expect(page.locator(".success-panel")).toHaveText("已退出空间，目前没有其他可访问空间。");
    await expect(page.getByText("还没有可访问的空间。")).toBeVisible();
    expect((await standIn.log()).filter((entry) => entry.path === "/api/spaces/1/switch").length).toBe(1);

    await openMembers(second);
    await second.getByRole("button", { name: "刷新", exact: true }).click();
    await expect(memberCard(second, OWNER_NAME)).toHaveCount(0);
    await expect(memberCard(second, SECOND_NAME)).toContainText("所有者");
    await second.context().close();
  });

  test("leaving the current space goes to another space, never back into the one left", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await card(page, "乐队共享空间").getByRole("button", { name: "切换空间" }).click();
    await expect(card(page, "乐队共享空间")).toHaveClass(/active/);
    await openDetail(page, "乐队共享空间");
    await page.getByRole("button", { name: "退出空间" }).click();
    await confirmWith(page, "确认退出");
    await expect(page.locator(".spaces-page")).toBeVisible();
    await expect(page.locator(".success-panel")).toHaveText("已退出空间。");
    await expect(card(page, "乐队共享空间")).toHaveCount(0);
    // The default space is the one the user lands in.
    await expect(card(page, "我的音乐空间")).toHaveClass(/active/);
    const switches = (await standIn.log()).filter((entry) => /\/api\/spaces\/\d+\/switch$/.test(entry.path)).map((entry) => entry.path);
    expect(switches).toEqual(["/api/spaces/2/switch", "/api/spaces/1/switch"]);
  });

  test("a viewer sees the members but no owner controls", async ({ app, page }) => {
    await app.open({ storage: { "music.theme": "light" } });
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "乐队共享空间");
    await expect(page.locator(".space-detail-role")).toHaveText("只读");
    await expect(page.getByRole("button", { name: "编辑空间资料" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "调整容量" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "退出空间" })).toBeVisible();
    await expect(page.locator(".space-recent-locked")).toContainText("切换到此空间后查看最近上传");
    await app.screenshot("space-detail-viewer-light");
    await openMembers(page);
    await expect(page.locator(".space-member-card")).toHaveCount(2);
    await expect(page.locator(".space-member-controls")).toHaveCount(0);
    await expect(page.getByRole("button", { name: "移除成员" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "转让" })).toHaveCount(0);
    await page.getByRole("tab", { name: "邀请码" }).click();
    await expect(page.getByText("只有空间所有者可以管理邀请码。")).toBeVisible();
    await expect(page.getByRole("button", { name: "生成邀请码" })).toHaveCount(0);
    await page.getByRole("tab", { name: "成员", exact: true }).last().click();
    await app.screenshot("space-members-viewer-light");

    // A song entry of a space that is not current switches to it first, then plays the song alone.
    await page.getByRole("tab", { name: "概览" }).click();
    const entry = page.locator(".space-overview-activity-item", { hasText: "上传了歌曲" });
    await expect(entry).toContainText("播放 · ");
    await entry.click();
    await expect(page.locator(".success-panel")).toHaveText("已开始播放《远方的歌》。", { timeout: 15_000 });
    await expect(page.locator(".space-detail-mark")).toHaveText("当前空间");
    await expect(page.locator(".player-bar")).toContainText("远方的歌");
    const switched = await page.evaluate(() => localStorage.getItem("music.spaceId"));
    expect(switched).toBe("2");
  });

  test("the owner renames the space and changes its cover", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await page.getByRole("button", { name: "编辑空间资料" }).click();
    const dialog = page.locator(".space-profile-dialog");
    await expect(dialog.getByPlaceholder("输入空间名称")).toHaveValue("我的音乐空间");
    await dialog.getByPlaceholder("输入空间名称").fill("   ");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect(page.locator(".error-panel")).toHaveText("空间名称不能为空。");
    await dialog.getByPlaceholder("输入空间名称").fill("  全家的歌 ");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator(".success-panel")).toHaveText("空间名称已更新。");
    await expect(page.locator(".space-detail-title")).toHaveText("全家的歌");
    // The sidebar follows at once.
    await expect(page.getByRole("button", { name: "切换空间" }).first()).toContainText("全家的歌");

    await page.getByRole("button", { name: "编辑空间资料" }).click();
    const png = Buffer.from(
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP436AARAwQCgAw7gZ9vw2nHQAAAABJRU5ErkJggg==",
      "base64",
    );
    await dialog.getByTestId("space-cover-input").setInputFiles({ name: "cover.png", mimeType: "image/png", buffer: png });
    await expect(page.locator(".success-panel")).toHaveText("空间封面已更新。");
    await expect(page.locator(".space-detail-cover img")).toHaveAttribute("src", /^blob:/);
  });
});

test.describe("capacity", () => {
  test("an untouched capacity dialog sends nothing; a new size is taken and shown exactly", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await expect(page.locator(".space-recent-song")).toHaveCount(5);
    await app.screenshot("space-detail-owner-dark");
    await page.getByRole("button", { name: "调整容量" }).click();
    const dialog = page.locator(".space-quota-dialog");
    const field = dialog.getByPlaceholder("例如：5");
    await expect(field).toHaveValue("2");
    await expect(dialog.locator(".space-capacity-summary")).toContainText("当前最大可调5 GB");
    await app.screenshot("space-quota-dialog");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect(dialog).toHaveCount(0);
    const quotaCalls = async () => (await standIn.log()).filter((entry) => entry.path === "/api/spaces/1/quota");
    expect(await quotaCalls()).toEqual([]);

    await page.getByRole("button", { name: "调整容量" }).click();
    await field.fill("6");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect(page.locator(".error-panel")).toHaveText("当前账号下，这个空间最多可调整到 5 GB。");
    await expect(dialog).toBeVisible();
    await field.fill("2.3");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator(".success-panel")).toHaveText("空间容量已更新。");
    expect((await quotaCalls()).map((entry) => entry.body)).toEqual([{ storageLimit: Math.round(2.3 * GIB) }]);
    await expect(page.locator(".space-overview-card", { hasText: "容量使用" })).toContainText("/ 2.3 GB");
    await page.getByRole("button", { name: "调整容量" }).click();
    await expect(field).toHaveValue("2.3");
  });
});

test.describe("activity", () => {
  test("pages with 加载更多动态 and picks up a new entry on its poll", async ({ app, page, standIn }) => {
    const owner = await tokenOf(standIn.url, SEEDED_PHONE, SEEDED_PASSWORD);
    // Seven seeded entries and 35 renames: 42 in all.
    for (let i = 1; i <= 35; i++) await api(standIn.url, owner, "PUT", "/api/spaces/1", { name: `我的音乐空间 ${i}` });
    await api(standIn.url, owner, "PUT", "/api/spaces/1", { name: "我的音乐空间" });
    await page.clock.install();
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await expect(page.locator(".space-overview-card", { hasText: "最近动态" })).toContainText("30+ 条");
    await expect(page.locator(".space-overview-activity-item")).toHaveCount(4);
    await page.getByRole("button", { name: "查看全部" }).click();
    const entries = page.locator(".space-activity-list > li");
    await expect(entries).toHaveCount(30);
    await expect(entries.first()).toContainText("修改了空间名称");
    await app.screenshot("space-activity-dark");
    await page.getByRole("button", { name: "加载更多动态" }).click();
    await expect(entries).toHaveCount(43);
    await expect(page.getByText("已经看到当前筛选下的全部动态")).toBeVisible();
    const limits = (await standIn.log())
      .filter((entry) => entry.path === "/api/spaces/1/activities")
      .map((entry) => (entry.query as Record<string, unknown>).limit);
    expect(limits).toContain("31");
    expect(limits).toContain("61");

    await api(standIn.url, owner, "POST", "/api/singers", { name: "新来的歌手" });
    await expect(page.getByText("新来的歌手")).toHaveCount(0);
    await page.clock.fastForward(10_000);
    await expect(entries.first()).toContainText("新来的歌手");
    await expect(entries).toHaveCount(44);

    // A type filter starts again at 30 entries.
    await page.getByRole("button", { name: "空间动态类型" }).click();
    await page.getByRole("option", { name: "空间资料" }).click();
    await expect(entries).toHaveCount(30);
    const last = (await standIn.log()).filter((entry) => entry.path === "/api/spaces/1/activities").at(-1);
    expect(last?.query).toMatchObject({ limit: "31", type: "SPACE" });
  });
});

test.describe("a refusal about another space", () => {
  test("leaving a space that is not current keeps the user in the current one", async ({ app, page, browser, standIn }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "乐队共享空间");
    await openMembers(page);
    const requests = trackRequests(page);
    // After the leave the page asks again for what it showed of the space it has left.
    const refused = page.waitForResponse((reply) => reply.url().includes("/api/spaces/2/") && reply.status() === 403);
    await page.getByRole("button", { name: "退出空间" }).click();
    await confirmWith(page, "确认退出");
    await refused;
    await requests.quiet();
    await expect(page.locator(".spaces-page")).toBeVisible();
    await expect(page.locator(".success-panel")).toHaveText("已退出空间。");
    await expect(card(page, "乐队共享空间")).toHaveCount(0);
    await expect(card(page, "我的音乐空间")).toHaveClass(/active/);
    await expect(sidebarSwitcher(page)).toHaveText("我的音乐空间");
    await expect(page.locator(".app-global-notice")).toHaveCount(0);
    expect(await switchesIn(standIn.log())).toEqual([]);

    // The owner sees the member gone.
    const second = await secondAccount(browser, standIn.url);
    await openDetail(second, "乐队共享空间");
    await openMembers(second);
    await expect(memberCard(second, SECOND_NAME)).toBeVisible();
    await expect(memberCard(second, OWNER_NAME)).toHaveCount(0);
    await second.context().close();
  });

  test("removed from a shown space that is not current: its refused poll gives way to the current space", async ({
    app,
    page,
    browser,
    standIn,
  }) => {
    await page.clock.install();
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "乐队共享空间");
    await page.getByRole("tab", { name: "动态" }).click();
    await expect(page.locator(".space-activity-list > li").first()).toBeVisible();

    // The poll's first refusal, whenever it comes (the page's clock runs on meanwhile).
    const requests = trackRequests(page);
    const refused = page.waitForResponse((reply) => reply.url().includes("/api/spaces/2/activities") && reply.status() === 403);
    // The owner removes the user in a browser of its own.
    const second = await secondAccount(browser, standIn.url);
    await openDetail(second, "乐队共享空间");
    await openMembers(second);
    await memberCard(second, OWNER_NAME).getByRole("button", { name: "移除成员" }).click();
    await confirmWith(second, "确认移除");
    await expect(second.locator(".success-panel")).toHaveText("成员已移除。");
    await second.context().close();

    await page.clock.fastForward(10_000);
    await refused;
    await requests.quiet();
    await expect(page.locator(".space-detail-title")).toHaveText("我的音乐空间");
    await expect(page.locator(".space-detail-mark")).toHaveText("当前空间");
    await expect(sidebarSwitcher(page)).toHaveText("我的音乐空间");
    await expect(page.locator(".app-global-notice")).toHaveCount(0);
    expect(await switchesIn(standIn.log())).toEqual([]);
    await page.locator(".space-detail-hero").getByRole("button", { name: "返回空间列表" }).click();
    await expect(card(page, "我的音乐空间")).toHaveClass(/active/);
    await expect(card(page, "乐队共享空间")).toHaveCount(0);
  });
});

test.describe("sidebar space switcher", () => {
  test("arrow keys in the open list only mark a space; Enter on one switches to it", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    const switcher = sidebarSwitcher(page);
    await expect(switcher).toHaveText("我的音乐空间");
    await switcher.click();
    await expect(page.getByRole("option")).toHaveText(["我的音乐空间", "乐队共享空间", "工作室"]);
    const requests = trackRequests(page);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await expect(page.getByRole("option", { selected: true })).toHaveText("工作室");
    await page.keyboard.press("Escape");
    await expect(page.getByRole("option")).toHaveCount(0);
    await requests.quiet();
    await expect(switcher).toHaveText("我的音乐空间");
    expect(await switchesIn(standIn.log())).toEqual([]);

    await switcher.click();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect(switcher).toHaveText("乐队共享空间");
    await requests.quiet();
    expect(await switchesIn(standIn.log())).toEqual(["/api/spaces/2/switch"]);
  });
});

test.describe("sign-in", () => {
  test("the sign-in's space is current before the pages ask: each list is asked for once, in that space", async ({
    app,
    page,
    standIn,
  }) => {
    // The last session ended in another space.
    await app.open({ storage: { "music.spaceId": "2", "music.spaceName": "乐队共享空间", "music.spaceRole": "VIEWER" } });
    const requests = trackRequests(page);
    await app.signIn();
    await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
    await requests.quiet();
    await expect(sidebarSwitcher(page)).toHaveText("我的音乐空间");

    const log = await standIn.log();
    const afterSignIn = log.slice(log.findIndex((entry) => entry.path === "/api/auth/login") + 1);
    const asked = afterSignIn
      .filter((entry) => entry.method === "GET")
      .map((entry) => `${entry.path} ${JSON.stringify(entry.query ?? {})}`);
    expect(asked.length).toBeGreaterThan(0);
    expect(asked.filter((request, index) => asked.indexOf(request) !== index)).toEqual([]);
    // Tokens name their space: every request went out in the space of the sign-in.
    const spaces = afterSignIn.map((entry) => /^Bearer at-\d+-(\d+)-/.exec(entry.headers?.authorization ?? "")?.[1]);
    expect([...new Set(spaces)]).toEqual(["1"]);
  });
});

/** The user id of a member of a space, read straight from the stand-in. */
async function memberId(base: string, token: string, spaceId: number, nickname: string): Promise<number> {
  const members = (await api(base, token, "GET", `/api/spaces/${spaceId}/members`)) as Array<{
    userId: number;
    nickname: string;
    role: string;
  }>;
  const member = members.find((entry) => entry.nickname === nickname);
  if (!member) throw new Error(`no member ${nickname} in space ${spaceId}`);
  return member.userId;
}

async function memberRole(base: string, token: string, spaceId: number, userId: number): Promise<string | undefined> {
  const members = (await api(base, token, "GET", `/api/spaces/${spaceId}/members`)) as Array<{ userId: number; role: string }>;
  return members.find((entry) => entry.userId === userId)?.role;
}

async function pickInSidebar(page: Page, name: string) {
  await sidebarSwitcher(page).click();
  await page.getByRole("option", { name }).click();
}

const uploadItem = (page: Page) => page.locator(".sidebar-nav").getByRole("button", { name: "上传与整理" });

test.describe("spaces with two accounts", () => {
  test("a pick of the role a member is shown with is sent, so a change made elsewhere does not stand unseen", async ({
    app,
    page,
    standIn,
  }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await openMembers(page);
    const select = memberCard(page, SECOND_NAME).getByRole("button", { name: `调整 ${SECOND_NAME} 的空间权限` });
    await expect(select).toHaveText("可编辑");

    // The owner, in another window, makes the member a viewer; this page still shows an editor.
    const owner = await tokenOf(standIn.url, SEEDED_PHONE, SEEDED_PASSWORD);
    const second = await memberId(standIn.url, owner, 1, SECOND_NAME);
    await api(standIn.url, owner, "PUT", `/api/spaces/1/members/${second}/role`, { role: "VIEWER" });

    await select.click();
    await page.getByRole("option", { name: "可编辑" }).click();
    await expect(page.locator(".success-panel")).toHaveText("成员权限已更新。");
    const sent = (await standIn.log()).filter((entry) => entry.method === "PUT" && entry.path === `/api/spaces/1/members/${second}/role`);
    expect(sent.at(-1)?.body).toEqual({ role: "EDITOR" });
    expect(await memberRole(standIn.url, owner, 1, second)).toBe("EDITOR");
  });

  test("the capacity dialog opens on the limit the service holds now, and saving the limit shown before sends it", async ({
    app,
    page,
    standIn,
  }) => {
    await app.open();
    await app.signIn();
    await toSpaces(page);
    await openDetail(page, "我的音乐空间");
    await expect(page.locator(".space-overview-card", { hasText: "容量使用" })).toContainText("/ 2 GB");

    // Resized from another window: this page still shows 2 GB.
    const owner = await tokenOf(standIn.url, SEEDED_PHONE, SEEDED_PASSWORD);
    await api(standIn.url, owner, "PUT", "/api/spaces/1/quota", { storageLimit: 3 * GIB });

    await page.getByRole("button", { name: "调整容量" }).click();
    const dialog = page.locator(".space-quota-dialog");
    const field = dialog.getByPlaceholder("例如：5");
    await expect(field).toHaveValue("3");
    await field.fill("2");
    await dialog.getByRole("button", { name: "保存" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator(".success-panel")).toHaveText("空间容量已更新。");
    const sent = (await standIn.log()).filter((entry) => entry.method === "PUT" && entry.path === "/api/spaces/1/quota");
    expect(sent.at(-1)?.body).toEqual({ storageLimit: 2 * GIB });
    await expect(page.locator(".space-overview-card", { hasText: "容量使用" })).toContainText("/ 2 GB");
  });

  // Each dialog is opened while a switch is on its way, as a slow answer allows.
  const dialogsOfTheOldSpace: Array<{
    what: string;
    open: (page: Page) => Promise<void>;
    dialog: (page: Page) => ReturnType<Page["locator"]>;
  }> = [
    {
      what: "a song's",
      open: async (page) => {
        await page.locator(".cloud-song-row.dblclick-play-row", { hasText: "晨光" }).click({ button: "right" });
        await page.getByRole("menuitem", { name: "重命名" }).click();
      },
      dialog: (page) => page.getByRole("dialog", { name: "重命名歌曲" }),
    },
    {
      what: "a playlist's",
      open: async (page) => {
        await page.locator(".sidebar-nav").getByRole("button", { name: "我的音乐" }).click();
        await page.getByRole("tab", { name: "歌单" }).click();
        await page.getByRole("button", { name: "新建歌单" }).click();
      },
      dialog: (page) => page.getByRole("dialog", { name: "新建歌单" }),
    },
    {
      what: "a member's",
      open: async (page) => {
        await toSpaces(page);
        await openDetail(page, "我的音乐空间");
        await openMembers(page);
        await page.getByRole("tab", { name: "邀请码" }).click();
        await page.getByRole("button", { name: "生成邀请码" }).click();
      },
      dialog: (page) => page.locator(".space-invite-dialog"),
    },
  ];
  for (const { what, open, dialog } of dialogsOfTheOldSpace) {
    test(`${what} dialog closes when the space changes under it`, async ({ app, page }) => {
      await app.open();
      await app.signIn();
      await expect(page.locator(".cloud-song-row.dblclick-play-row").first()).toBeVisible();
      const switching = await holdRequests(page, "POST", "/api/spaces/2/switch");
      await pickInSidebar(page, "乐队共享空间");
      await switching.waitForHeld();
      await open(page);
      await expect(dialog(page)).toBeVisible();
      await switching.release();
      await expect(sidebarSwitcher(page)).toHaveText("乐队共享空间");
      await expect(dialog(page)).toHaveCount(0);
    });
  }

  test("Tab and Shift+Tab stay inside an open dialog: the space switch behind it is out of reach", async ({ app, page }) => {
    await app.open();
    await app.signIn();
    await page.locator(".cloud-song-row.dblclick-play-row", { hasText: "晨光" }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "重命名" }).click();
    const dialog = page.getByRole("dialog", { name: "重命名歌曲" });
    await expect(dialog.getByRole("textbox")).toBeFocused();
    const focusInDialog = () =>
      page.evaluate(() => document.activeElement?.closest('[role="dialog"]')?.getAttribute("aria-labelledby") ?? "outside");
    const stops: string[] = [];
    for (const key of ["Tab", "Shift+Tab"]) {
      // More presses than the dialog has controls: a way out would have been taken by now.
      for (let press = 0; press < 8; press++) {
        await page.keyboard.press(key);
        stops.push(`${key} ${await focusInDialog()}`);
      }
    }
    expect(stops.filter((stop) => !stop.endsWith("rename-song-title"))).toEqual([]);
    await expect(sidebarSwitcher(page)).not.toBeFocused();
  });

  test("two quick switches end in the space picked last, though the first one answers last", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    const switcher = sidebarSwitcher(page);
    await expect(switcher).toHaveText("我的音乐空间");
    const first = await holdRequests(page, "POST", "/api/spaces/2/switch");
    await pickInSidebar(page, "乐队共享空间");
    await first.waitForHeld();
    await pickInSidebar(page, "工作室");
    await expect(switcher).toHaveText("工作室");
    const requests = trackRequests(page);
    await first.release();
    await requests.quiet();
    await expect(switcher).toHaveText("工作室");
    expect(await page.evaluate(() => localStorage.getItem("music.spaceId"))).toBe("3");
    expect(await switchesIn(standIn.log())).toEqual(["/api/spaces/3/switch", "/api/spaces/2/switch"]);
    // What the page asks from now on, it asks in the space picked last.
    await toSpaces(page);
    await expect(card(page, "工作室")).toHaveClass(/active/);
    const log = await standIn.log();
    const lastSpaces = log
      .slice(log.findLastIndex((entry) => entry.path === "/api/spaces/2/switch") + 1)
      .map((entry) => /^Bearer at-\d+-(\d+)-/.exec(entry.headers?.authorization ?? "")?.[1]);
    expect([...new Set(lastSpaces)]).toEqual(["3"]);
  });

  // The space's owner makes the user an editor while the user works in it as a viewer.
  const listReadings: Array<{ how: string; shell: boolean; read: (page: Page) => Promise<void> }> = [
    { how: "the sidebar's refresh", shell: false, read: (page) => page.getByRole("button", { name: "刷新空间列表" }).click() },
    { how: "the spaces page", shell: false, read: (page) => toSpaces(page) },
    {
      how: "a start",
      shell: true,
      read: async (page) => {
        await page.reload();
      },
    },
  ];
  for (const { how, shell, read } of listReadings) {
    test(`a viewer made editor elsewhere is offered editing after ${how}, without a switch`, async ({ app, page, standIn }) => {
      await app.open({ shell });
      await app.signIn();
      await pickInSidebar(page, "乐队共享空间");
      await expect(sidebarSwitcher(page)).toHaveText("乐队共享空间");
      await expect(page.locator(".space-box .role-chip")).toHaveText("只读");
      await expect(uploadItem(page)).toBeDisabled();

      const owner = await tokenOf(standIn.url, SECOND_PHONE, SECOND_PASSWORD);
      const me = await memberId(standIn.url, owner, 2, OWNER_NAME);
      await api(standIn.url, owner, "PUT", `/api/spaces/2/members/${me}/role`, { role: "EDITOR" });

      await read(page);
      await expect(page.locator(".space-box .role-chip")).toHaveText("可编辑");
      await expect(uploadItem(page)).toBeEnabled();
      await uploadItem(page).click();
      await expect(uploadItem(page)).toHaveClass(/active/);
      expect(await switchesIn(standIn.log())).toEqual(["/api/spaces/2/switch"]);
    });
  }
});
