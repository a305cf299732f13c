// The real client's settings page: the download folder chosen through the (scripted) folder
// dialog is stored, and the next download from the library lands in it.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { startClient, tempDir } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, clickButton, forgetSignIn, startStandIn, typeInto, click, waitFor } from "./support.mjs";

let standIn = null;

before(async () => {
  standIn = await startStandIn();
});

after(async () => {
  standIn?.stop();
  await cleanupTempSettled();
});

const settingsToast = `async () => document.querySelector(".settings-toast")?.textContent ?? ""`;

test("a download folder chosen in the folder dialog is stored and takes the next download", async () => {
  await fetch(`${standIn.url}/__stand-in/reset`, { method: "POST" });
  const downloads = tempDir("orvale-chosen-downloads-");
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [downloads] }]));
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  try {
    await forgetSignIn(client);
    await client.run(
      `async (url) => {
        localStorage.setItem("music.baseUrl", url);
        localStorage.setItem("music.currentPage", "library");
        localStorage.removeItem("music.settings.downloadDir");
      }`,
      standIn.url,
    );
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async () => document.querySelectorAll(".cloud-song-row.dblclick-play-row").length > 0`, "the library", 20000);

    // Settings (which opens on its server tab) → downloads → 选择目录 answers with the scripted folder.
    await waitFor(
      client,
      `async () => { const b = [...document.querySelectorAll(".sidebar-footer-button")].find((e) => e.textContent.includes("设置")); b?.click(); return Boolean(b); }`,
      "the settings button",
    );
    await clickButton(client, "下载与缓存");
    await clickButton(client, "选择目录");
    const shown = await waitFor(client, `async () => { const t = await (${settingsToast})(); return t.includes("已设置下载目录") ? t : ""; }`, "the folder notice");
    assert.equal(shown, `已设置下载目录：${downloads}`);
    assert.equal(await client.run(`async () => localStorage.getItem("music.settings.downloadDir")`), downloads);
    assert.equal(await client.run(`async () => document.querySelector('input[aria-label="下载目录"]').value`), downloads);

    // The next download from the library is written there, without a save dialog.
    await waitFor(
      client,
      `async () => { const b = [...document.querySelectorAll(".sidebar-nav-item")].find((e) => e.textContent.includes("云端音乐库")); b?.click(); return Boolean(b); }`,
      "the library entry",
    );
    await waitFor(
      client,
      `async () => {
        const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes("晨光"));
        const button = row?.querySelector('[title="下载"]');
        button?.click();
        return Boolean(button);
      }`,
      "the download button of 晨光",
    );
    await waitFor(client, `async () => JSON.parse(localStorage.getItem("music.download.history") || "[]").length === 1`, "the download record", 20000);
    const files = readdirSync(downloads);
    assert.ok(files.some((name) => name.startsWith("晨光.")), `the song is in the chosen folder: ${files.join(", ")}`);
  } finally {
    await client.close();
  }
});
