import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("../../web/", import.meta.url));

// The bench page bundles the page's own modules (from web/src) beside the plain peers.
export default {
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "error",
  define: { __ORVALE_SERVICE_URL__: JSON.stringify("http://bench.invalid") },
  resolve: {
    alias: {
      react: `${web}node_modules/react`,
      "react-dom": `${web}node_modules/react-dom`,
      "@tanstack/react-query": `${web}node_modules/@tanstack/react-query`,
      zustand: `${web}node_modules/zustand`,
      "lucide-react": `${web}node_modules/lucide-react`,
    },
  },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
};
