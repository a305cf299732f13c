import { installFakeShell, removeFakeShell } from "../native/testing";
import {
  forgetRememberedPhone,
  isValidPhone,
  readLastAccount,
  readRememberedAccounts,
  readRememberPasswordFlag,
  rememberAccount,
  removeRememberedAccount,
  saveRememberedAccounts,
  updateRememberedPassword,
  writeLastAccount,
  type RememberedAccount,
} from "./rememberedAccounts";

// The desktop shell's secret store, as the page sees it through the injected bridge.
function installShell(initial: Record<string, string> = {}) {
  const shell = installFakeShell({ secrets: initial });
  const readSecret = shell.handlers.get("read_secret")!;
  let failReads = false;
  shell.handlers.set("read_secret", (args) => {
    if (failReads) throw "secret store locked";
    return readSecret(args);
  });
  return {
    secrets: shell.secrets,
    get calls() {
      return shell.calls.map(({ command, args }) => [command, args]);
    },
    failReadsFromNowOn: () => (failReads = true),
  };
}

const account = (phone: string, updatedAt: number, password = `pw-${phone}`): RememberedAccount => ({ phone, updatedAt, password });
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  removeFakeShell();
});

describe("isValidPhone", () => {
  it.each([
    ["13800138000", true],
    [" 13800138000 ", true],
    ["1380013800", false],
    ["12800138000", false],
    ["23800138000", false],
    ["138001380001", false],
    ["1380013800a", false],
    ["", false],
  ])("%s is %s", (phone, valid) => {
    expect(isValidPhone(phone)).toBe(valid);
  });
});

describe("remembered accounts", () => {
  it("keeps five, newest first, and deletes the password of the account that left", async () => {
    const shell = installShell();
    let list: RememberedAccount[] = [];
    for (let i = 0; i < 6; i += 1) {
      list = await rememberAccount(list, `1380013800${i}`, `secret-${i}`, () => 1000 + i);
    }
    await flush();
    expect(list.map((a) => a.phone)).toEqual(["13800138005", "13800138004", "13800138003", "13800138002", "13800138001"]);
    expect(shell.secrets.has("music.login.password.13800138000")).toBe(false);
    expect(shell.calls).toContainEqual(["delete_secret", { key: "music.login.password.13800138000" }]);
    expect(shell.secrets.get("music.login.password")).toBe("secret-5");
    expect(localStorage.getItem("music.login.account")).toBe("13800138005");
    expect(localStorage.getItem("music.login.rememberPassword")).toBe("true");
    const stored = localStorage.getItem("music.login.rememberedAccounts")!;
    expect(JSON.parse(stored)).toEqual(list.map(({ phone, updatedAt }) => ({ phone, updatedAt })));
    // No password anywhere in local storage.
    for (let i = 0; i < localStorage.length; i += 1) {
      expect(localStorage.getItem(localStorage.key(i)!)).not.toMatch(/secret-/);
    }
    expect(await readRememberedAccounts()).toEqual(list);
  });

  it("re-remembering an account moves it to the front without duplicating it", async () => {
    installShell();
    let list = await saveRememberedAccounts([account("13800000001", 5), account("13800000002", 4)]);
    list = await rememberAccount(list, " 13800000002 ", "new", () => 9);
    expect(list).toEqual([account("13800000002", 9, "new"), account("13800000001", 5)]);
  });

  it.each([
    ["absent", null],
    ["not JSON", "{oops"],
    ["not an array", '{"phone":"13800000001"}'],
  ])("reads no accounts when the list is %s (and no legacy account applies)", async (_name, raw) => {
    installShell({ "music.login.password.13800000001": "x" });
    if (raw !== null) localStorage.setItem("music.login.rememberedAccounts", raw);
    expect(await readRememberedAccounts()).toEqual([]);
  });

  it("drops entries without a phone text or without a stored password, and fixes bad times", async () => {
    installShell({ "music.login.password.13800000001": "a", "music.login.password.13800000003": "c" });
    localStorage.setItem(
      "music.login.rememberedAccounts",
      JSON.stringify([
        { phone: 13800000009 },
        { phone: " 13800000001 ", updatedAt: "7" },
        { phone: "13800000002", updatedAt: 5 },
        { phone: "13800000003", updatedAt: 3 },
      ]),
    );
    expect(await readRememberedAccounts()).toEqual([account("13800000003", 3, "c"), account("13800000001", 0, "a")]);
  });

  it("treats a failing secret read as no password", async () => {
    const shell = installShell();
    await saveRememberedAccounts([account("13800000001", 1)]);
    shell.failReadsFromNowOn();
    expect(await readRememberedAccounts()).toEqual([]);
  });

  describe("the single-account form of older versions", () => {
    it("is taken over while no list was ever stored", async () => {
      installShell({ "music.login.password": "old-pass" });
      localStorage.setItem("music.login.rememberPassword", "true");
      localStorage.setItem("music.login.account", " 13800000007 ");
      expect(await readRememberedAccounts(() => 42)).toEqual([account("13800000007", 42, "old-pass")]);
    });

    it("never offers the old password for a phone that signed in later without remembering", async () => {
      const shell = installShell();
      // A remembers its password; B then signs in without remembering, which names B as the
      // last account while the newest remembered password is still A's.
      await rememberAccount([], "13800000001", "pass-of-a", () => 1);
      localStorage.setItem("music.login.account", "13800000002");
      await flush();
      expect(shell.secrets.get("music.login.password")).toBe("pass-of-a");
      const list = await readRememberedAccounts();
      expect(list).toEqual([account("13800000001", 1, "pass-of-a")]);
      expect(list.some((a) => a.phone === "13800000002")).toBe(false);
    });
  });

  it("removing the last account clears the remember flag and the newest password but keeps the phone", async () => {
    const shell = installShell();
    const list = await rememberAccount([], "13800000001", "p1", () => 1);
    const after = await removeRememberedAccount(list, "13800000001");
    await flush();
    expect(after).toEqual([]);
    expect(localStorage.getItem("music.login.rememberPassword")).toBeNull();
    expect(localStorage.getItem("music.login.account")).toBe("13800000001");
    expect([...shell.secrets.keys()]).toEqual([]);
  });

  it("forgetRememberedPhone forgets the phone everywhere", async () => {
    const shell = installShell();
    await rememberAccount([], "13800000001", "p1", () => 1);
    await forgetRememberedPhone(" 13800000001 ");
    await flush();
    expect(await readRememberedAccounts()).toEqual([]);
    expect(localStorage.getItem("music.login.account")).toBeNull();
    expect(localStorage.getItem("music.login.rememberPassword")).toBeNull();
    expect(shell.secrets.size).toBe(0);
  });

  it.each([
    ["13800000001", "new-pass", true],
    ["13800000009", "new-pass", false],
    ["", "new-pass", false],
    ["13800000001", "", false],
  ])("updateRememberedPassword(%s, %s) gives %s", async (phone, password, expected) => {
    const shell = installShell();
    await rememberAccount([], "13800000001", "old", () => 1);
    expect(await updateRememberedPassword(phone, password)).toBe(expected);
    await flush();
    expect(shell.secrets.get("music.login.password.13800000001")).toBe(expected ? "new-pass" : "old");
  });

  it("outside the desktop shell keeps passwords only for the running page", async () => {
    await rememberAccount([], "13800000001", "p1", () => 1);
    expect(await readRememberedAccounts()).toHaveLength(1);
    expect(JSON.stringify({ ...localStorage })).not.toContain("p1");
  });
});

describe("the form's start from the last sign-in", () => {
  it.each([
    ["nothing stored", {}, "", false],
    [
      "a phone with blanks, password kept",
      { "music.login.account": " 13800138000 ", "music.login.rememberPassword": "true" },
      "13800138000",
      true,
    ],
    ["a phone, password not kept", { "music.login.account": "13800138000", "music.login.rememberPassword": "false" }, "13800138000", false],
  ])("%s", (_name, stored: Record<string, string>, phone, remember) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    expect([readLastAccount(), readRememberPasswordFlag()]).toEqual([phone, remember]);
  });

  it("keeps the phone written last", () => {
    writeLastAccount("13900139000");
    expect(readLastAccount()).toBe("13900139000");
    expect(localStorage.getItem("music.login.account")).toBe("13900139000");
  });
});
