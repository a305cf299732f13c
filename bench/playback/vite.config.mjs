import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("../../web/", import.meta.url));

// The bench page bundles the page's own modules (from web/src) beside the peer library.
export default {
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "error",
  define: { __ORVALE_SERVICE_URL__: JSON.stringify("http://127.0.0.1:9") },
  resolve: {
    alias: {
      react: `${web}node_modules/react`,
      "react-dom": `${web}node_modules/react-dom`,
    },
  },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
};
