// The subscription centre against the stand-in: buying, the pending-order watch, cancelling,
// after-sales decided by the operators' account in a browser context of its own, and an
// ordinary user's session that never asks for the operators' data.
import type { Browser, Locator, Page } from "@playwright/test";
import { test, expect } from "./fixtures";
import { holdRequests } from "./support/heldRequests";

const BUYER_PHONE = "13800138001";
const BUYER_PASSWORD = "orvale-demo-2";
const ADMIN_PHONE = "13800138009";
const ADMIN_PASSWORD = "orvale-admin-9";

async function toSubscription(page: Page) {
  await page.locator(".user-chip").click();
  await page.getByRole("menuitem", { name: "订阅中心" }).click();
  await expect(page.locator(".subscription-page")).toBeVisible();
}

async function openTab(page: Page, name: string) {
  await page.getByRole("tablist", { name: "订阅中心" }).getByRole("tab", { name }).click();
}

/** The operators' account, signed in on the console in a browser context of its own. */
async function operator(
  browser: Browser,
  base: string,
  { theme = "dark", openConsole = true, viewport = { width: 1280, height: 860 } } = {},
): Promise<Page> {
  const context = await browser.newContext({ viewport, locale: "zh-CN" });
  const page = await context.newPage();
  await page.addInitScript(
    ({ url, skin }) => {
      if (sessionStorage.getItem("__e2eSeeded") === null) {
        sessionStorage.setItem("__e2eSeeded", "1");
        localStorage.setItem("music.baseUrl", url);
        localStorage.setItem("music.theme", skin);
      }
    },
    { url: base, skin: theme },
  );
  await page.goto(`${process.env.ORVALE_E2E_PAGE_URL}/`);
  await page.getByPlaceholder("请输入手机号").fill(ADMIN_PHONE);
  await page.getByPlaceholder("请输入密码").fill(ADMIN_PASSWORD);
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.locator(".login-page")).toHaveCount(0);
  await toSubscription(page);
  if (openConsole) await openTab(page, "运营处理");
  return page;
}

/**
 * A row of a text block and a button: the button sits on the text's line at the row's right end
 * (before at most an icon), and the text keeps the rest of the row, its title on one line.
 */
async function expectTextBesideButton(row: Locator, text: Locator, button: Locator) {
  const [r, t, b] = await Promise.all([row.boundingBox(), text.boundingBox(), button.boundingBox()]);
  if (!r || !t || !b) throw new Error("row, text or button not on screen");
  const title = await text
    .locator("strong, h2")
    .first()
    .evaluate((el) => {
      const box = el.getBoundingClientRect();
      return { height: box.height, line: parseFloat(getComputedStyle(el).lineHeight) || parseFloat(getComputedStyle(el).fontSize) * 1.5 };
    });
  expect(b.x, "the button is right of the text").toBeGreaterThanOrEqual(t.x + t.width - 1);
  expect(r.x + r.width - (b.x + b.width), "the button is at the row's right end").toBeLessThanOrEqual(64);
  expect(b.y, "the button is on the text's line").toBeLessThan(t.y + t.height);
  expect(t.width, "the text keeps most of the row").toBeGreaterThan(r.width / 2);
  expect(title.height, "the title takes one line").toBeLessThan(title.line * 1.5);
}

async function buyer(app: { open: () => Promise<void>; signIn: (p?: string, w?: string) => Promise<void> }, page: Page) {
  await app.open();
  await app.signIn(BUYER_PHONE, BUYER_PASSWORD);
  await toSubscription(page);
}

async function startCheckout(page: Page, level: string, method: string) {
  await openTab(page, "套餐");
  await page.locator(`.subscription-plan[data-plan-level="${level}"] button`).click();
  const dialog = page.locator(".subscription-checkout-dialog");
  await dialog.getByRole("radio", { name: new RegExp(method) }).click();
  await dialog.getByRole("button", { name: "创建订单" }).click();
  await expect(dialog.locator(".subscription-order-no")).toHaveText(/ORV/);
  return dialog;
}

test.describe("subscription centre", () => {
  // Two signed-in pages and a 5-second watch: allow for a busy machine.
  test.beforeEach(() => test.setTimeout(180_000));

  test("a quick-confirmation purchase shows the new plan", async ({ app, page, standIn }) => {
    await buyer(app, page);
    await expect(page.locator(".header-stats")).toContainText("VIP");
    const dialog = await startCheckout(page, "FAMILY", "快捷确认");
    await dialog.getByRole("button", { name: "确认支付成功" }).click();
    await expect(dialog.locator(".success-panel")).toHaveText("支付已确认，套餐已生效。");
    await expect(dialog.locator(".order-status")).toHaveText("已支付");
    await dialog.getByRole("button", { name: "关闭", exact: true }).last().click();
    await expect(page.locator(".header-stats")).toContainText("FAMILY");
    await openTab(page, "概览");
    await expect(page.locator(".subscription-status-grid")).toContainText("FAMILY");
    expect((await standIn.log()).filter((entry) => entry.path.includes("/admin/"))).toEqual([]);
  });

  test("a manual order stays pending until the operator confirms it; the watch picks it up and stops", async ({
    app,
    page,
    standIn,
    browser,
  }) => {
    await buyer(app, page);
    const dialog = await startCheckout(page, "FAMILY", "人工确认");
    const orderNo = (await dialog.locator(".subscription-order-no").textContent())!.trim();
    await expect(dialog.locator(".order-status")).toHaveText("待支付");
    await expect(dialog.getByRole("button", { name: "等待管理员确认" })).toBeDisabled();

    const ops = await operator(browser, standIn.url);
    await ops
      .getByRole("tablist", { name: "运营处理分类" })
      .getByRole("tab", { name: /支付确认/ })
      .click();
    const card = ops.locator(`.subscription-order-card[data-order-no="${orderNo}"]`);
    await card.getByRole("button", { name: "确认到账" }).click();
    await ops.locator(".subscription-manual-confirm-dialog").getByRole("button", { name: "确认已到账" }).click();
    await expect(card).toHaveCount(0);
    await expect(ops.locator(".subscription-message")).toHaveText("到账已确认，套餐已生效。");
    await expect(ops.locator(".header-stats")).not.toContainText("FAMILY");

    await expect(dialog.locator(".order-status")).toHaveText("已支付", { timeout: 15_000 });
    await expect(page.locator(".header-stats")).toContainText("FAMILY");
    const polls = async () =>
      (await standIn.log()).filter((entry) => entry.method === "GET" && entry.path === `/api/subscription/orders/${orderNo}`).length;
    const seen = await polls();
    // A watch that has stopped gives no event: only a watch interval's time passing shows it.
    await page.waitForTimeout(6_000);
    expect(await polls()).toBe(seen);
    await ops.context().close();
  });

  test("a pending order is cancelled from the order list", async ({ app, page }) => {
    await buyer(app, page);
    await openTab(page, "订单与支付");
    const callout = page.locator(".subscription-pending-callout");
    await expect(callout).toContainText("下一步：处理待支付订单");
    await callout.getByRole("button", { name: "查看确认说明" }).click();
    const dialog = page.locator(".subscription-checkout-dialog");
    await expect(dialog.locator(".success-panel")).toHaveText("已载入人工确认订单。");
    await dialog.getByRole("button", { name: "取消订单" }).click();
    await expect(dialog.locator(".success-panel")).toHaveText("待支付订单已取消。");
    await expect(dialog.locator(".order-status")).toHaveText("已关闭");
    await dialog.getByRole("button", { name: "关闭", exact: true }).last().click();
    await expect(page.locator(".subscription-pending-callout")).toHaveCount(0);
    await expect(page.locator('.subscription-order-card[data-order-no="ORV202611010001"] .order-status')).toHaveText("已关闭");
  });

  test("a refund filed by the buyer is approved by the operator and both see its state", async ({ app, page, standIn, browser }) => {
    await buyer(app, page);
    const checkout = await startCheckout(page, "FAMILY", "快捷确认");
    const orderNo = (await checkout.locator(".subscription-order-no").textContent())!.trim();
    await checkout.getByRole("button", { name: "确认支付成功" }).click();
    await expect(checkout.locator(".order-status")).toHaveText("已支付");
    await checkout.getByRole("button", { name: "关闭", exact: true }).last().click();

    await openTab(page, "订单与支付");
    await page.locator(`.subscription-order-card[data-order-no="${orderNo}"]`).getByRole("button", { name: "详情" }).click();
    const detail = page.locator(".subscription-order-detail");
    await detail.getByRole("button", { name: "申请退款" }).click();
    const form = page.locator(".subscription-after-sales-dialog");
    await form.getByRole("button", { name: "提交申请" }).click();
    await expect(form.locator(".error-panel")).toHaveText("请填写退款原因。");
    await form.getByLabel("退款原因").fill("  误购套餐  ");
    await form.getByRole("button", { name: "提交申请" }).click();
    await expect(form).toHaveCount(0);
    await expect(detail.locator(".success-panel")).toHaveText("退款申请已提交，将由管理员审核。");
    await expect(detail.getByRole("button", { name: "退款处理中" })).toBeDisabled();
    await detail.getByRole("button", { name: "关闭", exact: true }).last().click();

    const ops = await operator(browser, standIn.url);
    await ops
      .getByRole("tablist", { name: "运营处理分类" })
      .getByRole("tab", { name: /退款审核/ })
      .click();
    const card = ops.locator(`.subscription-order-card[data-order-no="${orderNo}"]`);
    await expect(card).toContainText("误购套餐");
    await card.getByRole("button", { name: "通过退款" }).click();
    await ops.locator(".subscription-manual-confirm-dialog").getByRole("button", { name: "通过退款" }).click();
    await expect(card).toHaveCount(0);
    await expect(ops.locator(".subscription-message")).toContainText("退款申请已通过");

    await page.locator(".header-stats").getByRole("button", { name: /刷新/ }).click();
    const mine = page.locator(`.subscription-order-card[data-order-no="${orderNo}"]`);
    await expect(mine.locator(".order-status")).toHaveText("已退款", { timeout: 15_000 });
    await expect(mine).toContainText("退款通过");
    await ops.context().close();
  });

  for (const theme of ["dark", "light"]) {
    test(`at the default window, in the ${theme} skin, the alert, the card heads and the pending order keep their text beside their buttons`, async ({
      app,
      page,
      standIn,
      browser,
    }) => {
      // An over-quota space brings up the alert; the rest is the stand-in's own data.
      await page.route(
        (url) => url.pathname === "/api/space",
        async (route) => {
          const reply = await route.fetch();
          const envelope = await reply.json();
          await route.fulfill({ response: reply, json: { ...envelope, data: { ...envelope.data, overQuota: true } } });
        },
      );
      await app.open({ storage: { "music.theme": theme } });
      await app.signIn(BUYER_PHONE, BUYER_PASSWORD);
      await toSubscription(page);
      const alert = page.locator(".subscription-alert");
      await expect(alert).toContainText("当前空间容量已超额");
      await expectTextBesideButton(alert, alert.locator("> div"), alert.getByRole("button", { name: "去升级套餐" }));

      await openTab(page, "订单与支付");
      const head = page.locator(".subscription-billing .subscription-card-head");
      await expectTextBesideButton(head, head.locator("> div"), head.getByRole("button", { name: "退款 / 发票说明" }));
      const callout = page.locator(".subscription-pending-callout");
      await expect(callout).toContainText("下一步：处理待支付订单");
      await expectTextBesideButton(callout, callout.locator("> div"), callout.getByRole("button", { name: "查看确认说明" }));

      const ops = await operator(browser, standIn.url, { theme, viewport: { width: 1200, height: 800 } });
      const opsHead = ops.locator(".subscription-operations .subscription-card-head");
      await expectTextBesideButton(opsHead, opsHead.locator("> div"), opsHead.getByRole("button", { name: "刷新" }));
      await ops.context().close();
    });
  }

  test("继续支付 in the order detail opens the checkout with its text", async ({ app, page }) => {
    await buyer(app, page);
    const checkout = await startCheckout(page, "FAMILY", "快捷确认");
    const orderNo = (await checkout.locator(".subscription-order-no").textContent())!.trim();
    await checkout.getByRole("button", { name: "关闭", exact: true }).last().click();
    await expect(checkout).toHaveCount(0);
    await openTab(page, "订单与支付");
    await page.locator(`.subscription-order-card[data-order-no="${orderNo}"]`).getByRole("button", { name: "详情" }).click();
    await page.locator(".subscription-order-detail").getByRole("button", { name: "继续支付" }).click();
    await expect(page.locator(".subscription-order-detail")).toHaveCount(0);
    await expect(checkout.locator(".subscription-order-no")).toHaveText(orderNo);
    await expect(checkout.locator(".success-panel")).toHaveText("已载入待支付订单。");
  });

  test("the order filters, the console's sub-tab and the callback filters survive a look at 概览", async ({
    app,
    page,
    standIn,
    browser,
  }) => {
    await buyer(app, page);
    await openTab(page, "订单与支付");
    const billing = page.locator(".subscription-billing");
    await expect(billing.locator(".subscription-toolbar")).toContainText("2 / 2 笔订单");
    await page.getByRole("tablist", { name: "订单状态筛选" }).getByRole("tab", { name: "待支付" }).click();
    await expect(billing.locator(".subscription-toolbar")).toContainText("1 / 2 笔订单");
    await openTab(page, "概览");
    await openTab(page, "订单与支付");
    await expect(billing.locator(".subscription-toolbar")).toContainText("1 / 2 笔订单");
    await expect(page.getByRole("tablist", { name: "订单状态筛选" }).getByRole("tab", { name: "待支付" })).toHaveClass(/active/);

    const ops = await operator(browser, standIn.url);
    const sub = ops.getByRole("tablist", { name: "运营处理分类" });
    await sub.getByRole("tab", { name: /退款审核/ }).click();
    await openTab(ops, "概览");
    await openTab(ops, "运营处理");
    await expect(sub.getByRole("tab", { name: /退款审核/ })).toHaveClass(/active/);
    await sub.getByRole("tab", { name: /回调日志/ }).click();
    await ops.getByPlaceholder("订单号 / 平台交易号 / 原始内容").fill("WX-TRADE");
    await openTab(ops, "概览");
    await openTab(ops, "运营处理");
    await expect(sub.getByRole("tab", { name: /回调日志/ })).toHaveClass(/active/);
    await expect(ops.getByPlaceholder("订单号 / 平台交易号 / 原始内容")).toHaveValue("WX-TRADE");
    await ops.context().close();
  });

  test("an administrator's console lists load with the page, and the header's 刷新 fetches them again", async ({ standIn, browser }) => {
    const ops = await operator(browser, standIn.url, { openConsole: false });
    await expect(ops.locator(".subscription-overview")).toBeVisible();
    const consolePaths = [
      "/api/subscription/admin/manual-orders/pending",
      "/api/subscription/admin/refund-orders/pending",
      "/api/subscription/admin/invoice-orders/pending",
      "/api/subscription/admin/reconciliation",
      "/api/payment/callback/admin/logs",
    ];
    await expect
      .poll(async () => {
        const seen = new Set((await standIn.log()).map((entry) => entry.path));
        return consolePaths.filter((path) => !seen.has(path));
      })
      .toEqual([]);

    await openTab(ops, "运营处理");
    const refund = await holdRequests(ops, "GET", "/api/subscription/admin/refund-orders/pending");
    const header = ops.locator(".header-stats").getByRole("button", { name: /刷新/ });
    await expect(header).toHaveText("刷新");
    await header.click();
    await refund.waitForHeld();
    await expect(header).toHaveText("刷新中");
    await expect(header).toBeDisabled();
    await refund.release();
    await expect(header).toHaveText("刷新");
    await ops.context().close();
  });

  test("an ordinary user's session sends nothing to the operators' endpoints", async ({ app, page, standIn }) => {
    await buyer(app, page);
    await expect(page.getByRole("tab", { name: /运营处理/ })).toHaveCount(0);
    for (const tab of ["套餐", "订单与支付", "概览"]) await openTab(page, tab);
    await expect(page.locator(".subscription-overview")).toBeVisible();
    const log = await standIn.log();
    expect(log.some((entry) => entry.path === "/api/user/me")).toBe(true);
    expect(log.filter((entry) => entry.path.includes("/admin/")).map((entry) => entry.path)).toEqual([]);
  });
});

// The service's times name their zone; the page shows the same 30 minutes to pay east and west
// of UTC.
for (const timezoneId of ["Asia/Shanghai", "America/Los_Angeles"]) {
  test.describe(`subscription centre in ${timezoneId}`, () => {
    test.use({ timezoneId });

    test("a fresh order has its 30 minutes to pay", async ({ app, page }) => {
      test.setTimeout(180_000);
      await buyer(app, page);
      const dialog = await startCheckout(page, "FAMILY", "快捷确认");
      const note = dialog.locator(".subscription-expiry-note");
      await expect(note).toContainText(/剩余 (29|30) 分 \d{2} 秒/);
      await expect(note).not.toHaveClass(/expired/);
      await expect(dialog.getByRole("button", { name: "确认支付成功" })).toBeEnabled();
    });
  });
}
