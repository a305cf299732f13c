// The page's lint: React's rules of hooks over the page's own code, and the layers of src/ (below).
// Unused names are TypeScript's (noUnusedLocals, noUnusedParameters); the rest of the style is the
// code's own.
import importX, { createNodeResolver } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// The folders of src/ and what each may import besides itself, lowest first. The shared layers sit
// at the bottom and import no feature; a feature imports shared layers only, never another
// feature; the app (the root files and the shell in layout/) puts the features together. What one
// feature needs of another goes through a shared layer, an event or the app. Tests may put
// together pieces of several layers, as the app does, so the rule holds the product code only.
const SHARED = ["native", "api", "shared", "lyrics", "tags", "auth", "favorites", "downloads", "player"];
const FEATURES = [
  "immersive",
  "library",
  "local",
  "mymusic",
  "search",
  "settings",
  "skins",
  "spaces",
  "subscription",
  "upload",
  "user",
  "windows",
];
const LAYERS = {
  native: [],
  api: ["native"],
  shared: ["native", "api"],
  lyrics: ["native", "api", "shared"],
  tags: ["native", "api", "shared"],
  auth: ["native", "api", "shared"],
  favorites: ["native", "api", "shared", "auth"],
  downloads: ["native", "api", "shared", "tags"],
  player: ["native", "api", "shared", "lyrics", "tags", "auth", "favorites", "downloads"],
  ...Object.fromEntries(FEATURES.map((feature) => [feature, SHARED])),
  styles: [],
  layout: [...SHARED, ...FEATURES, "styles"],
  test: [...SHARED, ...FEATURES, "layout"],
};

// One zone per folder: everything of src/ outside the folder and its allowed layers is off limits.
// The root files (App.tsx, main.tsx) are the top of the app and importable by nobody.
const folders = Object.keys(LAYERS);
const layerZones = folders.map((folder) => ({
  target: `./src/${folder}/**`,
  from: [
    ...folders.filter((other) => other !== folder && !LAYERS[folder].includes(other)).map((other) => `./src/${other}/**`),
    "./src/*.{ts,tsx}",
  ],
  message: `${folder}/ imports only ${LAYERS[folder].length > 0 ? LAYERS[folder].join(", ") : "itself"} (the layers of src/, docs/page.md).`,
}));

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "test-results/**", "playwright-report/**"] },
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { parser: tseslint.parser },
    plugins: { "react-hooks": reactHooks, "import-x": importX },
    settings: {
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".css"] })],
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.{ts,tsx}"],
    rules: { "import-x/no-restricted-paths": ["error", { zones: layerZones }] },
  },
);
