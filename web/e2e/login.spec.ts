import { test, expect, SEEDED_CODE, SEEDED_PASSWORD, SEEDED_PHONE } from "./fixtures";
import { holdRequests, settled } from "./support/heldRequests";

test.describe("sign-in", () => {
  test("by password shows the library and the user chip", async ({ app, page }) => {
    await app.open();
    await expect(page.getByRole("heading", { name: "登录Orvale" })).toBeVisible();
    await app.screenshot("login");
    await app.signIn();
    await expect(page.getByTitle("用户中心")).toBeVisible();
    await expect(page.locator('[data-page-id="library"]')).toBeVisible();
    await app.screenshot("library-signed-in");
  });

  test("by verification code sends the login scene and signs in", async ({ app, page, standIn }) => {
    await app.open();
    await page.getByRole("tab", { name: "验证码登录" }).click();
    await expect(page.getByPlaceholder("请输入密码")).toHaveCount(0);
    await page.getByPlaceholder("请输入手机号").fill(SEEDED_PHONE);
    await page.getByRole("button", { name: "发送验证码" }).click();
    await expect(page.locator(".login-notice-box")).toBeVisible();
    await expect(page.locator(".login-send-code-button")).toHaveText(/^\d+s$/);
    await expect(page.locator(".login-send-code-button")).toBeDisabled();
    await page.getByPlaceholder("请输入验证码").fill(SEEDED_CODE);
    await page.getByRole("button", { name: "登录", exact: true }).click();
    await expect(page.getByTitle("用户中心")).toBeVisible();
    const log = await standIn.log();
    const send = log.find((entry) => entry.path === "/api/auth/captcha/send");
    expect(send?.body).toMatchObject({ account: SEEDED_PHONE, scene: "login" });
    const login = log.find((entry) => entry.path === "/api/auth/login");
    expect(login?.body).toMatchObject({ phone: SEEDED_PHONE, password: "", captchaCode: SEEDED_CODE, loginType: "captcha" });
  });

  test.describe("refuses bad input before any request", () => {
    const cases = [
      { name: "a 10-digit phone", phone: "1380013800", password: SEEDED_PASSWORD, text: "请输入正确的手机号" },
      { name: "second digit 2", phone: "12800138000", password: SEEDED_PASSWORD, text: "请输入正确的手机号" },
      { name: "no phone", phone: "", password: SEEDED_PASSWORD, text: "请输入手机号" },
      { name: "a 5-character password", phone: SEEDED_PHONE, password: "12345", text: "密码至少需要 6 位" },
    ];
    for (const c of cases) {
      test(c.name, async ({ app, page, standIn }) => {
        await app.open();
        await page.getByPlaceholder("请输入手机号").fill(c.phone);
        await page.getByPlaceholder("请输入密码").fill(c.password);
        await page.getByRole("button", { name: "登录", exact: true }).click();
        await expect(page.locator(".login-error-box")).toHaveText(c.text);
        expect((await standIn.log()).filter((entry) => entry.path.startsWith("/api/auth/"))).toEqual([]);
      });
    }
  });

  test("the phone field takes at most 11 characters", async ({ app, page }) => {
    await app.open();
    await page.getByPlaceholder("请输入手机号").fill("138001380001234");
    await expect(page.getByPlaceholder("请输入手机号")).toHaveValue("13800138000");
  });

  test("a wrong password shows the service's message", async ({ app, page }) => {
    await app.open();
    await page.getByPlaceholder("请输入手机号").fill(SEEDED_PHONE);
    await page.getByPlaceholder("请输入密码").fill("wrong-password");
    await page.getByRole("button", { name: "登录", exact: true }).click();
    await expect(page.locator(".login-error-box")).toBeVisible();
    await expect(page.locator(".login-page")).toBeVisible();
  });

  test("a connection failure names the current address and where to change it", async ({ app, page }) => {
    await app.open({ baseUrl: "http://127.0.0.1:9" });
    await page.getByPlaceholder("请输入手机号").fill(SEEDED_PHONE);
    await page.getByPlaceholder("请输入密码").fill(SEEDED_PASSWORD);
    await page.getByRole("button", { name: "登录", exact: true }).click();
    await expect(page.locator(".login-error-box")).toHaveText(
      "无法连接服务器，请检查服务端是否启动、服务器地址是否正确（当前地址：http://127.0.0.1:9，可在设置 → 服务连接中修改）",
    );
  });
});

test.describe("registration", () => {
  test("checks the phone live and registers with a code", async ({ app, page, standIn }) => {
    await app.open();
    await page.getByRole("button", { name: "没有账号？注册" }).click();
    await expect(page.getByRole("heading", { name: "创建音乐账号" })).toBeVisible();
    await expect(page.getByText("创建后自动拥有音乐空间。")).toBeVisible();
    const phone = page.getByPlaceholder("请输入手机号");

    await phone.fill(SEEDED_PHONE);
    await phone.blur();
    await expect(page.locator(".login-inline-status.is-warn")).toHaveText("已注册");
    await expect(page.locator(".login-inline-status.is-warn")).toHaveAttribute("aria-label", "手机号已注册");
    await page.getByRole("button", { name: "发送验证码" }).click();
    await expect(page.locator(".login-error-box")).toHaveText("手机号已注册，可以直接切换到登录");
    expect((await standIn.log()).some((entry) => entry.path === "/api/auth/captcha/send")).toBe(false);

    await phone.fill("13912345678");
    await phone.blur();
    await expect(page.locator(".login-inline-status.is-ok")).toHaveText("可用");
    await page.getByPlaceholder("请输入昵称，可选").fill("新用户");
    await page.getByPlaceholder("请输入密码").fill("secret-1");
    await page.getByPlaceholder("请再次输入密码").fill("secret-2");
    await page.getByRole("button", { name: "注册" }).click();
    await expect(page.locator(".login-error-box")).toHaveText("两次输入的密码不一致");
    await page.getByPlaceholder("请再次输入密码").fill("secret-1");
    await page.getByRole("button", { name: "注册" }).click();
    await expect(page.locator(".login-error-box")).toHaveText("请输入验证码");
    await page.getByRole("button", { name: "发送验证码" }).click();
    await expect(page.locator(".login-notice-box")).toBeVisible();
    await page.getByPlaceholder("请输入验证码").fill(SEEDED_CODE);
    await app.screenshot("register");
    await page.getByRole("button", { name: "注册" }).click();
    await expect(page.getByTitle("用户中心")).toBeVisible();
    const register = (await standIn.log()).find((entry) => entry.path === "/api/auth/register");
    expect(register?.body).toMatchObject({
      phone: "13912345678",
      nickname: "新用户",
      password: "secret-1",
      confirmPassword: "secret-1",
      captchaCode: SEEDED_CODE,
    });
    const send = (await standIn.log()).find((entry) => entry.path === "/api/auth/captcha/send");
    expect(send?.body).toMatchObject({ scene: "register" });
  });

  test("a register code cooldown does not hold the sign-in button", async ({ app, page }) => {
    await app.open();
    await page.getByRole("button", { name: "没有账号？注册" }).click();
    await page.getByPlaceholder("请输入手机号").fill("13912345678");
    await page.getByRole("button", { name: "发送验证码" }).click();
    await expect(page.locator(".login-send-code-button")).toHaveText(/^\d+s$/);
    await page.getByRole("button", { name: "已有账号？登录" }).click();
    await page.getByRole("tab", { name: "验证码登录" }).click();
    await expect(page.locator(".login-send-code-button")).toHaveText("发送验证码");
    await expect(page.locator(".login-send-code-button")).toBeEnabled();
  });
});

test.describe("code cooldown", () => {
  const cases = [
    { name: "a reply without a cooldown waits 60 s", reply: { message: "已发送" }, shown: /^(60|59)s$/ },
    { name: "a reply of 90 s waits 90 s", reply: { cooldownSeconds: 90, message: "已发送" }, shown: /^(90|89)s$/ },
  ];
  for (const c of cases) {
    test(c.name, async ({ app, page }) => {
      await page.route("**/api/auth/captcha/send", (route) =>
        route.request().method() === "POST"
          ? route.fulfill({
              contentType: "application/json",
              headers: { "Access-Control-Allow-Origin": "*" },
              body: JSON.stringify({ code: 200, message: "ok", data: c.reply }),
            })
          : route.fallback(),
      );
      await app.open();
      await page.getByRole("tab", { name: "验证码登录" }).click();
      await page.getByPlaceholder("请输入手机号").fill(SEEDED_PHONE);
      await page.getByRole("button", { name: "发送验证码" }).click();
      await expect(page.locator(".login-send-code-button")).toHaveText(c.shown);
      await expect(page.locator(".login-notice-box")).toHaveText("已发送");
    });
  }
});

test("an answer of the phone check for a phone no longer typed is dropped", async ({ app, page }) => {
  // The check's answer is held back until another phone has been typed.
  const check = await holdRequests(page, "GET", "/api/auth/phone/registered");
  await app.open();
  await page.getByRole("button", { name: "没有账号？注册" }).click();
  const phone = page.getByPlaceholder("请输入手机号");
  await phone.fill(SEEDED_PHONE);
  await phone.blur();
  await expect(page.getByLabel("正在检查手机号")).toBeVisible();
  await phone.fill("13912345678");
  await check.release();
  await settled(page);
  await expect(page.locator(".login-inline-status")).toHaveCount(0);
  await expect(page.locator(".login-error-box")).toHaveCount(0);
});

test("a stored sign-in never flashes the login form while the keyring answers", async ({ app, page, shell }) => {
  await app.open({ shell: true });
  await app.signIn();
  const token = shell.secrets.get("music.accessToken");
  expect(token).toBeTruthy();
  // The keyring answers only once the test watches the page: until then the page can only wait.
  let answer!: () => void;
  const keyringAnswers = new Promise<void>((done) => (answer = done));
  shell.handle("read_secret", async ({ key }) => {
    await keyringAnswers;
    return shell.secrets.get(String(key)) ?? null;
  });
  const asked = shell.callsOf("read_secret").length;
  await page.reload();
  await page.evaluate(() => {
    const seen = () => Boolean(document.querySelector(".login-page"));
    let flashed = seen();
    (window as unknown as { __sawLogin: Promise<boolean> }).__sawLogin = new Promise<boolean>((done) => {
      const observer = new MutationObserver(() => {
        flashed ||= seen();
        if (document.querySelector(".user-chip")) {
          observer.disconnect();
          done(flashed);
        }
      });
      observer.observe(document, { childList: true, subtree: true });
    });
  });
  await expect.poll(() => shell.callsOf("read_secret").length).toBeGreaterThan(asked);
  answer();
  const sawLogin = await page.evaluate(() => (window as unknown as { __sawLogin: Promise<boolean> }).__sawLogin);
  expect(sawLogin).toBe(false);
  await expect(page.getByTitle("用户中心")).toBeVisible();
});

test.describe("lyrics window views", () => {
  for (const view of ["desktop-lyrics", "desktop-lyrics-settings"]) {
    test(`?view=${view} shows no main application`, async ({ app, page }) => {
      await app.open({ path: `/?view=${view}` });
      await expect(page.locator(`[data-view="${view}"]`)).toBeVisible();
      await expect(page.locator(".app-shell")).toHaveCount(0);
      await expect(page.locator("html")).toHaveClass(/desktop-lyrics-root/);
      await expect(page.locator("html")).not.toHaveAttribute("data-theme", /.*/);
    });
  }
});
