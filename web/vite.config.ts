/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

// The service address compiled into the page; `make run` points it at the local stand-in.
const serviceUrl = process.env.ORVALE_SERVICE_URL ?? "https://api.orvale.example";

// The local-library bench's profile build times the steps of a folder scan: the page's
// shared/scanProfile module, whose helpers only run their work, gives way to the bench's, which
// times them. No other build bundles the bench's module.
const scanProfile =
  process.env.ORVALE_SCAN_PROFILE === "1"
    ? [
        {
          find: /^\.\.?\/(.*\/)?scanProfile$/,
          replacement: fileURLToPath(new URL("../bench/local-library/scanProfile.ts", import.meta.url)),
        },
      ]
    : [];

export default defineConfig({
  plugins: [react()],
  base: "/",
  resolve: { alias: scanProfile },
  define: {
    __ORVALE_SERVICE_URL__: JSON.stringify(serviceUrl),
  },
  server: { port: 1430, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    // A unit's limit is there to end a test that hangs, not to time it: the default 5 s was met by
    // tests of well under a second once every core of the machine was busy.
    testTimeout: 20_000,
  },
});
