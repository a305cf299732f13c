/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The service address compiled into the page; `make run` points it at the local stand-in.
const serviceUrl = process.env.ORVALE_SERVICE_URL ?? "https://api.orvale.example";

export default defineConfig({
  plugins: [react()],
  base: "/",
  define: {
    __ORVALE_SERVICE_URL__: JSON.stringify(serviceUrl),
    // The local-library bench's profile build times the steps of a folder scan (shared/scanProfile.ts).
    __ORVALE_SCAN_PROFILE__: JSON.stringify(process.env.ORVALE_SCAN_PROFILE === "1"),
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
