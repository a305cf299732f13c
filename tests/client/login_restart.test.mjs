// The real client keeps a sign-in across a restart: the tokens and the remembered password go to
// the system keyring (never to the page's local storage) and are read back at the next start.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { startClient, tempDir } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, click, forgetSignIn, startStandIn, typeInto, waitFor } from "./support.mjs";

let standIn = null;
let standInUrl = "";

before(async () => {
  standIn = await startStandIn();
  standInUrl = standIn.url;
});

after(async () => {
  standIn?.stop();
  // The web process of a closed client may still be finishing its cache writes.
  await cleanupTempSettled();
});

const signedIn = `async () => Boolean(document.querySelector(".user-chip")) && !document.querySelector(".login-page")`;

test("a remembered sign-in survives a restart through the keyring", async () => {
  const dataHome = tempDir("orvale-login-home-");
  let client = await startClient({ dataHome });
  try {
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); }`, standInUrl);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    const remembered = await client.run(`async () => document.querySelector(".login-remember-row input").checked`);
    if (!remembered) await click(client, ".login-remember-row input");
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, signedIn, "the signed-in frame");

    const access = await client.invoke("read_secret", { key: "music.accessToken" });
    assert.equal(access.ok, true);
    assert.equal(typeof access.value, "string");
    assert.ok(access.value.length > 0);
    const password = await waitFor(
      client,
      `async () => (await window.__ORVALE_SHELL__.invoke("read_secret", { key: "music.login.password.${PHONE}" })) ?? ""`,
      "the remembered password in the keyring",
    );
    assert.equal(password, PASSWORD);
  } finally {
    await client.close();
  }

  client = await startClient({ dataHome });
  try {
    await standIn.explained(() => waitFor(client, signedIn, "the restored sign-in after the restart"));
    const access = await client.invoke("read_secret", { key: "music.accessToken" });
    const refresh = await client.invoke("read_secret", { key: "music.refreshToken" });
    const storage = await client.run(`async () => JSON.stringify({ ...localStorage })`);
    assert.match(storage, /music\.login\.rememberedAccounts/);
    assert.equal(access.ok, true, `the keyring read: ${access.error}`);
    await standIn.explained(async () => assert.ok(access.value, "the access token is still in the keyring"));
    assert.ok(!storage.includes(access.value), "no access token in local storage");
    if (refresh.value) assert.ok(!storage.includes(refresh.value), "no refresh token in local storage");
    assert.ok(!storage.includes(PASSWORD), "no password in local storage");
    // Inside the desktop shell the page draws its own window buttons.
    const buttons = await client.run(`async () => [...document.querySelectorAll(".window-buttons button")].map((b) => b.title)`);
    assert.deepEqual(buttons, ["最小化", "全屏", "关闭"]);
  } finally {
    await client.close();
  }
});
