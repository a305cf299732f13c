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
  },
});
