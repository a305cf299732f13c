import { defineConfig } from "@playwright/test";

// The built page in Debian Chromium against the stand-in service. The global set-up
// builds the page, serves it statically and starts a stand-in unless ORVALE_STAND_IN_URL
// names a running one; tests share the stand-in, so they run one at a time.
export default defineConfig({
  testDir: "./e2e",
  testMatch: "**/*.spec.ts",
  workers: 1,
  fullyParallel: false,
  retries: 0,
  timeout: 30_000,
  expect: { timeout: 5_000 },
  reporter: [["list"]],
  globalSetup: "./e2e/support/globalSetup.ts",
  outputDir: "test-results",
  use: {
    viewport: { width: 1200, height: 800 },
    locale: "zh-CN",
    trace: "retain-on-failure",
    launchOptions: {
      executablePath: process.env.ORVALE_CHROMIUM ?? "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
    },
  },
});
