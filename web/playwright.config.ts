import { availableParallelism } from "node:os";

import { defineConfig } from "@playwright/test";
import { launchOptions } from "./e2e/support/chromium";

// The built page in Debian Chromium against the stand-in service. The global set-up builds
// the page and serves it statically; every worker starts a stand-in of its own (fixtures.ts),
// so test files run side by side, the tests of one file in order. ORVALE_E2E_WORKERS sets the
// number of workers (default: half the cores, at most 4); with one worker, ORVALE_STAND_IN_URL
// may name a running stand-in. On two cores a second worker pushed the heaviest tests (the
// screenshot pages, a failed upload run) past their time limits.
//
// The limits are generous because this suite runs beside the others (make test): with every core
// busy a test that takes 15 s alone can take 30 s and more, and a step that needs one second can
// need five. A limit that only a hang reaches says nothing about speed (the benchmarks do).
const cores = availableParallelism();
const workers = Number(process.env.ORVALE_E2E_WORKERS) || Math.max(1, Math.min(4, Math.floor(cores / 2)));

export default defineConfig({
  testDir: "./e2e",
  testMatch: "**/*.spec.ts",
  workers,
  fullyParallel: false,
  retries: 0,
  timeout: 90_000,
  expect: { timeout: 10_000 },
  reporter: [["list"]],
  globalSetup: "./e2e/support/globalSetup.ts",
  outputDir: "test-results",
  use: {
    viewport: { width: 1200, height: 800 },
    locale: "zh-CN",
    trace: "retain-on-failure",
    launchOptions: launchOptions(),
  },
});
