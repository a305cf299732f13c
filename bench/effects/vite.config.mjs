import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("../../web/", import.meta.url));

// The bench page bundles the page's own effect and lyrics modules from web/src.
export default {
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "error",
  base: "./",
  define: { __ORVALE_SERVICE_URL__: JSON.stringify("http://127.0.0.1:9") },
  resolve: {
    alias: {
      react: `${web}node_modules/react`,
      "react-dom": `${web}node_modules/react-dom`,
      "lucide-react": `${web}node_modules/lucide-react`,
      zustand: `${web}node_modules/zustand`,
      "@tanstack/react-query": `${web}node_modules/@tanstack/react-query`,
    },
  },
  build: { outDir: "dist", emptyOutDir: true, target: "es2022" },
};
