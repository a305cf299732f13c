import type { Page } from "@playwright/test";
import { test, expect } from "./fixtures";

// Every modal dialog of the page keeps keyboard focus inside while it is open, whichever area
// draws it: Tab and Shift+Tab wrap round its controls and never reach the page behind it.
interface ModalCase {
  name: string;
  shell: boolean;
  open(page: Page): Promise<void>;
}

const cases: ModalCase[] = [
  {
    name: "关闭窗口",
    shell: true,
    open: async (page) => {
      await page.getByRole("button", { name: "关闭", exact: true }).click();
    },
  },
  {
    name: "修改个人信息",
    shell: false,
    open: async (page) => {
      await page.getByTitle("用户中心").click();
      await page.getByRole("menuitem", { name: "用户中心" }).click();
      await page.getByRole("button", { name: "修改个人信息" }).click();
    },
  },
  {
    name: "修改登录密码",
    shell: false,
    open: async (page) => {
      await page.locator(".sidebar-footer-button", { hasText: "设置" }).click();
      await page.getByRole("tab", { name: "账号安全" }).click();
      await page.locator(".account-security-actions button", { hasText: "修改登录密码" }).click();
    },
  },
];

for (const c of cases) {
  test(`the dialog "${c.name}" keeps Tab and Shift+Tab inside it`, async ({ app, page }) => {
    await app.open({ shell: c.shell });
    await app.signIn();
    await c.open(page);
    const dialog = page.getByRole("dialog", { name: c.name });
    await expect(dialog).toBeVisible();
    await dialog.focus();
    const where = () =>
      page.evaluate(() => (document.activeElement?.closest('[role="dialog"]') ? "inside" : (document.activeElement?.tagName ?? "none")));
    const stops: string[] = [];
    for (const key of ["Tab", "Shift+Tab"]) {
      // More presses than any of these dialogs has controls: a way out would have been taken.
      for (let press = 0; press < 12; press++) {
        await page.keyboard.press(key);
        stops.push(`${key} ${await where()}`);
      }
    }
    expect(stops.filter((stop) => !stop.endsWith("inside"))).toEqual([]);
  });
}
