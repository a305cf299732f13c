// Benchmarks of the page's pure rules (not tests; not run by CI).
// Run from web/: npx vitest bench --run --config ../bench/web/vitest.config.mjs
import { fileURLToPath } from "node:url";

export default {
  root: fileURLToPath(new URL(".", import.meta.url)),
  define: { __ORVALE_SERVICE_URL__: JSON.stringify("https://api.orvale.example") },
  test: {
    environment: "node",
    benchmark: { include: ["*.bench.ts"] },
  },
};
