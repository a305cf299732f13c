// Shared Playwright fixtures for the page against the stand-in service.
//
//   import { test, expect } from "./fixtures";
//   test("…", async ({ app, standIn, shell }) => { await app.open(); … });
//
// - `standIn`: the stand-in's address and helpers; it is reset before every test.
// - `shell`: a fake of the desktop shell's bridge global, injected only when a test calls
//   `app.open({ shell: true })`. Its state lives on the test's side, so it survives reloads
//   (a reload plays the part of a restart): `shell.secrets` (the secret store), `shell.calls`
//   (every command with its arguments), `shell.handle(name, fn)` to script a reply or a
//   failure (throw a string), and `shell.emit(event, payload)` to deliver a shell event.
// - `app.open(options)`: points the page at the stand-in ("music.baseUrl"), seeds local
//   storage once per tab (`storage`), then loads the built page (`path`, default "/").
// - `app.signIn()`: signs in with the seeded account through the login form.
import { test as base, expect, type Page } from "@playwright/test";
import { DumpRecorder, dumpDir } from "./support/dump";
import { addFaults, readLog, resetStandIn, startStandIn, type StandInFault } from "./support/standIn";

export { expect };

export const SEEDED_PHONE = "13800138000";
export const SEEDED_PASSWORD = "orvale-demo-1";
export const SEEDED_CODE = "123456";

/** An account beyond the seeded one, registered straight at the stand-in. */
export async function registerAccount(standInUrl: string, phone: string, password: string): Promise<void> {
  const post = (path: string, body: unknown) =>
    fetch(`${standInUrl}${path}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
  await post("/api/auth/captcha/send", { account: phone, scene: "register" });
  const reply = await post("/api/auth/register", { phone, password, confirmPassword: password, captchaCode: SEEDED_CODE });
  const envelope = (await reply.json()) as { code: number; message: string };
  if (envelope.code !== 200) throw new Error(`register ${phone}: ${envelope.message}`);
}

export type ShellHandler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  readonly secrets: Map<string, string>;
  readonly calls: Array<{ command: string; args: Record<string, unknown> }>;
  /** Window state the window commands read and write. */
  readonly window: { fullscreen: boolean; maximized: boolean; minimized: boolean };
  handle(command: string, handler: ShellHandler): void;
  callsOf(command: string): Array<Record<string, unknown>>;
  emit(event: string, payload?: unknown): Promise<void>;
}

type Invoke = (command: string, args: Record<string, unknown>) => unknown;

function createFakeShell(pageRef: { page?: Page }): { shell: FakeShell; invoke: Invoke } {
  const secrets = new Map<string, string>();
  const calls: FakeShell["calls"] = [];
  const windowState = { fullscreen: false, maximized: false, minimized: false };
  const listeners = new Map<number, string>();
  let nextListener = 1;
  const handlers = new Map<string, ShellHandler>();

  const builtIn: Record<string, ShellHandler> = {
    store_secret: ({ key, value }) => {
      secrets.set(String(key), String(value));
      return null;
    },
    read_secret: ({ key }) => secrets.get(String(key)) ?? null,
    delete_secret: ({ key }) => {
      secrets.delete(String(key));
      return null;
    },
    quit_app: () => null,
    "plugin:window|minimize": () => {
      windowState.minimized = true;
      return null;
    },
    "plugin:window|toggle_maximize": () => {
      windowState.maximized = !windowState.maximized;
      return null;
    },
    "plugin:window|is_fullscreen": () => windowState.fullscreen,
    "plugin:window|set_fullscreen": ({ value }) => {
      windowState.fullscreen = Boolean(value);
      return null;
    },
    "plugin:window|is_maximized": () => windowState.maximized,
    "plugin:window|get_all_windows": () => ["main"],
    "plugin:event|listen": ({ event }) => {
      const id = nextListener++;
      listeners.set(id, String(event));
      return id;
    },
    "plugin:event|unlisten": ({ eventId }) => {
      listeners.delete(Number(eventId));
      return null;
    },
  };

  const shell: FakeShell = {
    secrets,
    calls,
    window: windowState,
    handle: (command, handler) => void handlers.set(command, handler),
    callsOf: (command) => calls.filter((call) => call.command === command).map((call) => call.args),
    emit: async (event, payload = null) => {
      const page = pageRef.page;
      if (!page) return;
      for (const [id, name] of listeners) {
        if (name !== event) continue;
        await page.evaluate((detail) => window.dispatchEvent(new CustomEvent("orvale-shell-event", { detail })), { event, id, payload });
      }
    },
  };

  const invoke: Invoke = (command, args) => {
    calls.push({ command, args });
    const handler = handlers.get(command) ?? builtIn[command];
    if (handler) return handler(args);
    if (command.startsWith("plugin:")) return null;
    throw `Command ${command} not found`;
  };
  return { shell, invoke };
}

export interface OpenOptions {
  /** Inject the fake desktop shell (window label "main"). */
  shell?: boolean;
  /** Local storage to seed once per tab, before the page's scripts run. */
  storage?: Record<string, string>;
  /** Path and query of the page, default "/". */
  path?: string;
  /** Service address the page uses; default the stand-in. */
  baseUrl?: string;
}

export interface AppHelpers {
  open(options?: OpenOptions): Promise<void>;
  /** A screenshot for people to look at, under ORVALE_E2E_SCREENS (default test-results/screens). */
  screenshot(name: string): Promise<void>;
  signIn(phone?: string, password?: string): Promise<void>;
  localStorage(): Promise<Record<string, string>>;
}

export interface StandInHelpers {
  url: string;
  faults(faults: StandInFault[]): Promise<void>;
  log(): Promise<Awaited<ReturnType<typeof readLog>>>;
}

export const test = base.extend<
  {
    dumpRecorder: DumpRecorder | undefined;
    standIn: StandInHelpers;
    fakeShell: { shell: FakeShell; invoke: Invoke };
    shell: FakeShell;
    app: AppHelpers;
  },
  { standInService: string }
>({
  // Each worker has a stand-in of its own, so that tests running side by side never see each
  // other's accounts, faults or log. A run with one worker may name a running one instead
  // (ORVALE_STAND_IN_URL).
  standInService: [
    async ({}, use, workerInfo) => {
      const given = process.env.ORVALE_STAND_IN_URL;
      if (given && workerInfo.config.workers === 1) {
        await use(given.replace(/\/$/, ""));
        return;
      }
      const own = await startStandIn();
      // Helpers that read the address from the environment find this worker's own.
      process.env.ORVALE_STAND_IN_URL = own.url;
      try {
        await use(own.url);
      } finally {
        await own.stop();
      }
    },
    { scope: "worker" },
  ],

  // With ORVALE_E2E_DUMP=DIR, the record of the test (support/dump.ts); none otherwise.
  dumpRecorder: async ({}, use, testInfo) => {
    await use(dumpDir() ? new DumpRecorder(testInfo) : undefined);
  },

  standIn: [
    async ({ standInService, dumpRecorder }, use) => {
      const url = standInService;
      await resetStandIn(url);
      await use({ url, faults: (faults) => addFaults(faults, url), log: () => readLog(url) });
      // The log is read once the page's last snapshot has been taken (the app ends first).
      const dir = dumpDir();
      if (dumpRecorder && dir) dumpRecorder.write(dir, await readLog(url));
    },
    { auto: true },
  ],

  fakeShell: async ({ page }, use) => {
    await use(createFakeShell({ page }));
  },

  shell: async ({ fakeShell }, use) => {
    await use(fakeShell.shell);
  },

  app: async ({ page, standIn, fakeShell, dumpRecorder }, use) => {
    dumpRecorder?.watch(page);
    const pageUrl = process.env.ORVALE_E2E_PAGE_URL;
    if (!pageUrl) throw new Error("ORVALE_E2E_PAGE_URL is not set (the global set-up sets it)");
    await use({
      open: async (options = {}) => {
        if (options.shell) {
          const { invoke } = fakeShell;
          await page.exposeFunction("__fakeShellInvoke", async (command: string, args: Record<string, unknown>) => {
            try {
              return { ok: await invoke(command, args ?? {}) };
            } catch (error) {
              return { error: typeof error === "string" ? error : String((error as Error)?.message ?? error) };
            }
          });
          await page.addInitScript(() => {
            const call = (window as unknown as { __fakeShellInvoke: (c: string, a: unknown) => Promise<{ ok?: unknown; error?: string }> })
              .__fakeShellInvoke;
            (window as unknown as { __ORVALE_SHELL__: unknown }).__ORVALE_SHELL__ = {
              label: "main",
              invoke: async (command: string, args: Record<string, unknown> = {}) => {
                const reply = await call(command, args);
                if ("error" in reply && reply.error !== undefined) throw reply.error;
                return reply.ok ?? null;
              },
              convertFileSrc: (path: string) => `file://${path}`,
            };
          });
        }
        await page.addInitScript(
          ({ baseUrl, storage }) => {
            if (sessionStorage.getItem("__e2eSeeded") === null) {
              sessionStorage.setItem("__e2eSeeded", "1");
              localStorage.setItem("music.baseUrl", baseUrl);
              for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
            }
          },
          { baseUrl: options.baseUrl ?? standIn.url, storage: options.storage ?? {} },
        );
        await page.goto(`${pageUrl}${options.path ?? "/"}`);
      },
      signIn: async (phone = SEEDED_PHONE, password = SEEDED_PASSWORD) => {
        await page.getByPlaceholder("请输入手机号").fill(phone);
        await page.getByPlaceholder("请输入密码").fill(password);
        await page.getByRole("button", { name: "登录", exact: true }).click();
        await expect(page.locator(".login-page")).toHaveCount(0);
      },
      localStorage: () => page.evaluate(() => ({ ...localStorage })),
      screenshot: async (name) => {
        await page.screenshot({ path: `${process.env.ORVALE_E2E_SCREENS ?? "test-results/screens"}/${name}.png` });
        await dumpRecorder?.snapshot(page, `screenshot ${name}`);
      },
    });
    await dumpRecorder?.snapshot(page, "end");
  },
});
