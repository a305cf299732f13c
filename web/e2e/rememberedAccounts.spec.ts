import { test, expect, registerAccount, SEEDED_PASSWORD, SEEDED_PHONE } from "./fixtures";
import type { Page } from "@playwright/test";

async function signOut(page: Page) {
  await page.getByTitle("用户中心").click();
  await page.getByRole("menuitem", { name: "退出登录" }).click();
  await expect(page.locator(".login-page")).toBeVisible();
}

async function signInRemembering(page: Page, phone: string, password: string) {
  await page.getByPlaceholder("请输入手机号").fill(phone);
  await page.getByPlaceholder("请输入密码").fill(password);
  const remember = page.getByRole("checkbox", { name: "记住密码" });
  if (!(await remember.isChecked())) await remember.check();
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.getByTitle("用户中心")).toBeVisible();
}

test("six remembered sign-ins keep five, newest first, and forget the oldest password", async ({ app, page, shell, standIn }) => {
  test.slow(); // six sign-ins and sign-outs through the form, each loading the library: six tests' worth of steps
  const others = ["13900000001", "13900000002", "13900000003", "13900000004", "13900000005"];
  for (const phone of others) await registerAccount(standIn.url, phone, `pass-${phone}`);
  await app.open({ shell: true });

  await signInRemembering(page, SEEDED_PHONE, SEEDED_PASSWORD);
  for (const phone of others) {
    await signOut(page);
    await signInRemembering(page, phone, `pass-${phone}`);
  }
  await signOut(page);

  const stored = JSON.parse((await app.localStorage())["music.login.rememberedAccounts"]) as { phone: string }[];
  expect(stored.map((entry) => entry.phone)).toEqual([...others].reverse());
  await expect.poll(() => shell.secrets.has(`music.login.password.${SEEDED_PHONE}`)).toBe(false);
  expect(shell.callsOf("delete_secret")).toContainEqual({ key: `music.login.password.${SEEDED_PHONE}` });
  for (const phone of others) expect(shell.secrets.get(`music.login.password.${phone}`)).toBe(`pass-${phone}`);
  expect(shell.secrets.get("music.login.password")).toBe("pass-13900000005");

  // No password, and no token, anywhere in the page's storage.
  const everything = JSON.stringify(await app.localStorage());
  for (const phone of others) expect(everything).not.toContain(`pass-${phone}`);
  expect(everything).not.toContain(SEEDED_PASSWORD);

  // The drop-down offers the five, newest first, and fills a chosen one.
  await page.getByPlaceholder("请输入手机号").fill("");
  await page.getByPlaceholder("请输入手机号").focus();
  const options = page.locator(".login-account-option strong");
  await expect(options).toHaveText([...others].reverse());
  await app.screenshot("remembered-accounts");
  await page.locator(".login-account-option", { hasText: "13900000002" }).click();
  await expect(page.getByPlaceholder("请输入手机号")).toHaveValue("13900000002");
  await expect(page.getByPlaceholder("请输入密码")).toHaveValue("pass-13900000002");
});

test("a restart restores the sign-in and the remembered account from the secret store", async ({ app, page, shell }) => {
  await app.open({ shell: true });
  await signInRemembering(page, SEEDED_PHONE, SEEDED_PASSWORD);
  await expect.poll(() => shell.secrets.has("music.accessToken")).toBe(true);
  await page.reload();
  await expect(page.getByTitle("用户中心")).toBeVisible();
  await expect(page.locator(".login-page")).toHaveCount(0);
  const storage = JSON.stringify(await app.localStorage());
  expect(storage).not.toContain(shell.secrets.get("music.accessToken")!);
  expect(storage).not.toContain(SEEDED_PASSWORD);

  await signOut(page);
  await expect.poll(() => shell.secrets.has("music.accessToken")).toBe(false);
  await page.reload();
  await expect(page.getByPlaceholder("请输入手机号")).toHaveValue(SEEDED_PHONE);
  await expect(page.getByPlaceholder("请输入密码")).toHaveValue(SEEDED_PASSWORD);
  await expect(page.getByRole("checkbox", { name: "记住密码" })).toBeChecked();
});

test("signing in without remembering drops that account but keeps its phone", async ({ app, page, shell }) => {
  await app.open({ shell: true });
  await signInRemembering(page, SEEDED_PHONE, SEEDED_PASSWORD);
  await signOut(page);
  await page.getByRole("checkbox", { name: "记住密码" }).uncheck();
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await expect(page.getByTitle("用户中心")).toBeVisible();
  await signOut(page);
  expect(JSON.parse((await app.localStorage())["music.login.rememberedAccounts"])).toEqual([]);
  expect((await app.localStorage())["music.login.account"]).toBe(SEEDED_PHONE);
  await expect.poll(() => shell.secrets.size).toBe(0);
  await expect(page.getByPlaceholder("请输入密码")).toHaveValue("");
});

test("outside the desktop shell a reload forgets the remembered password", async ({ app, page }) => {
  await app.open();
  await signInRemembering(page, SEEDED_PHONE, SEEDED_PASSWORD);
  await page.reload();
  await expect(page.locator(".login-page")).toBeVisible();
  await expect(page.getByPlaceholder("请输入手机号")).toHaveValue(SEEDED_PHONE);
  await expect(page.getByPlaceholder("请输入密码")).toHaveValue("");
});

test("removing the account in the field from the drop-down empties its password", async ({ app, page, shell }) => {
  await app.open({ shell: true });
  await signInRemembering(page, SEEDED_PHONE, SEEDED_PASSWORD);
  await signOut(page);
  await expect(page.getByPlaceholder("请输入密码")).toHaveValue(SEEDED_PASSWORD);
  await page.getByPlaceholder("请输入手机号").focus();
  await page.getByRole("button", { name: `移除 ${SEEDED_PHONE}` }).click();
  await expect(page.locator(".login-account-menu")).toHaveCount(0);
  await expect(page.getByPlaceholder("请输入密码")).toHaveValue("");
  await expect(page.getByRole("checkbox", { name: "记住密码" })).not.toBeChecked();
  await expect.poll(() => shell.secrets.has(`music.login.password.${SEEDED_PHONE}`)).toBe(false);
  expect(shell.secrets.has("music.login.password")).toBe(false);
});
