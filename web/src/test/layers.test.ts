// @vitest-environment node
// The lint that holds the layers of src/: what it refuses, what it lets through, and that the
// layers it describes import one way.
import { readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const webDir = fileURLToPath(new URL("../..", import.meta.url));
const srcDir = fileURLToPath(new URL("..", import.meta.url));
const eslint = new ESLint({ cwd: webDir });

async function layerErrors(filePath: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(`${code}\nexport {};\n`, { filePath });
  return result.messages.filter((message) => message.ruleId === "import-x/no-restricted-paths").map((message) => message.message);
}

describe("the layer lint", () => {
  it.each([
    ["a shared layer reading a feature", "src/shared/probe.ts", 'import { usePlayerBar } from "../player/components/usePlayerBar";'],
    ["a shared layer reading a layer above it", "src/shared/probe.ts", 'import { usePlayerStore } from "../player/store/playerStore";'],
    ["the service client reading the session", "src/api/probe.ts", 'import { useAuthStore } from "../auth/authStore";'],
    ["the session loading the player late", "src/auth/probe.ts", 'const player = import("../player/store/playerStore");'],
    ["a feature reading another feature", "src/library/probe.ts", 'import { SearchResultsPage } from "../search/SearchResultsPage";'],
    ["a feature reading another feature's type", "src/user/probe.ts", 'import type { LocalSong } from "../local/localSong";'],
    ["a feature reading the shell", "src/spaces/probe.ts", 'import { renderPage } from "../layout/pageRegistry";'],
    [
      "the settings page reading the local list",
      "src/settings/probe.ts",
      'import { useLocalLibraryStore } from "../local/localLibraryStore";',
    ],
    ["my music reading the catalogue dialogs", "src/mymusic/probe.ts", 'import "../library/dialogs/dialogs.css";'],
    ["the lowest layer reading the root", "src/native/probe.ts", 'export { App } from "../App";'],
  ])("refuses %s", async (_name, filePath, code) => {
    const errors = await layerErrors(filePath, code);
    expect(errors).toHaveLength(1);
    expect(errors[0]).toMatch(/imports only .*the layers of src/);
  });

  it.each([
    [
      "a feature reading shared layers",
      "src/library/probe.ts",
      'import { toPlayerEntries } from "../shared/songs";\nimport { usePlayerStore } from "../player/store/playerStore";',
    ],
    ["a feature reading itself", "src/library/detail/probe.ts", 'import { canEditCatalogue } from "../libraryRules";'],
    ["the shell reading a feature", "src/layout/probe.ts", 'import { SearchResultsPage } from "../search/SearchResultsPage";'],
    ["the root reading the shell", "src/probe.ts", 'import { AppShell } from "./layout/AppShell";'],
    ["a test putting layers together", "src/auth/probe.test.ts", 'import { usePlayerStore } from "../player/store/playerStore";'],
  ])("lets through %s", async (_name, filePath, code) => {
    expect(await layerErrors(filePath, code)).toEqual([]);
  });

  it("gives every folder of src/ a layer, and the layers import one way", async () => {
    const config = await eslint.calculateConfigForFile("src/native/probe.ts");
    const [, { zones }] = config?.rules?.["import-x/no-restricted-paths"] as [unknown, { zones: { target: string; from: string[] }[] }];
    const folderOf = (pattern: string) => /^\.\/src\/\{?([^/{}]+)\//.exec(pattern)?.[1];

    const folders = readdirSync(srcDir, { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => entry.name);
    const targets = zones.map((zone) => folderOf(zone.target));
    expect([...targets].sort()).toEqual([...folders].sort());

    const imports = new Map<string, string[]>();
    for (const zone of zones) {
      const folder = folderOf(zone.target)!;
      const refused = new Set(zone.from.map(folderOf));
      const allowed = folders.filter((other) => other !== folder && !refused.has(other));
      imports.set(folder, allowed);
    }

    // Depth-first search: a folder met again while still open closes a ring.
    const state = new Map<string, "open" | "done">();
    const rings: string[][] = [];
    const visit = (folder: string, path: string[]) => {
      if (state.get(folder) === "done") return;
      if (state.get(folder) === "open") {
        rings.push([...path.slice(path.indexOf(folder)), folder]);
        return;
      }
      state.set(folder, "open");
      for (const next of imports.get(folder) ?? []) visit(next, [...path, folder]);
      state.set(folder, "done");
    };
    for (const folder of folders) visit(folder, []);
    expect(rings).toEqual([]);
  });
});
