import { QueryClient } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { envelope, scriptFetch } from "../api/testing";
import { installFakeShell, type FakeShell } from "../native/testing";
import { cloudSong, localSong } from "../player/store/testing";

// The modules under test, loaded again before each test as a fresh page load would.
let { ApiClient, getAccessToken, setAccessToken, setBaseUrl } = await import("../api/client");
let { usePlayerStore } = await import("../player/store/playerStore");
let { MISSING_TOKEN_TEXT, initialAuthState, useAuthStore, useHasAccessToken } = await import("./authStore");
let { onSignedIn } = await import("./sessionEvents");
let { initialSpaceState, useSpaceStore } = await import("./spaceStore");

async function loadPage(): Promise<void> {
  vi.resetModules();
  ({ ApiClient, getAccessToken, setAccessToken, setBaseUrl } = await import("../api/client"));
  ({ usePlayerStore } = await import("../player/store/playerStore"));
  ({ MISSING_TOKEN_TEXT, initialAuthState, useAuthStore, useHasAccessToken } = await import("./authStore"));
  ({ onSignedIn } = await import("./sessionEvents"));
  ({ initialSpaceState, useSpaceStore } = await import("./spaceStore"));
}

const auth = () => useAuthStore.getState();
let shell: FakeShell | null = null;

const signInReply = (fields: Record<string, unknown> = {}) =>
  envelope({
    accessToken: "acc-1",
    refreshToken: "ref-1",
    userId: 9,
    phone: "13800138000",
    planLevel: "VIP",
    expiresIn: 3600,
    spaceId: 2,
    spaceName: "家",
    role: "EDITOR",
    ...fields,
  });

beforeEach(async () => {
  localStorage.clear();
  await loadPage();
  setBaseUrl("http://127.0.0.1:9999");
  setAccessToken("");
  useAuthStore.setState({ ...initialAuthState });
});

afterEach(() => {
  shell?.remove();
  shell = null;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function settle() {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
}

describe("restore", () => {
  it("inside the shell takes both tokens and the stored user without writing anything back", async () => {
    shell = installFakeShell();
    shell.secrets.set("music.accessToken", "acc-saved");
    shell.secrets.set("music.refreshToken", "ref-saved");
    localStorage.setItem("music.userId", "9");
    localStorage.setItem("music.phone", "13800138000");
    localStorage.setItem("music.expiresAt", "1900000000");
    await auth().restore();
    await settle();
    expect(auth()).toMatchObject({
      refreshToken: "ref-saved",
      userId: 9,
      phone: "13800138000",
      planLevel: "FREE",
      expiresAt: 1900000000,
      isLoggedIn: true,
    });
    expect(getAccessToken()).toBe("acc-saved");
    expect(shell.calls.map((call) => call.command)).toEqual(["read_secret", "read_secret"]);
  });

  it("a failed read signs nobody in and never deletes the stored token", async () => {
    shell = installFakeShell();
    shell.secrets.set("music.accessToken", "acc-saved");
    shell.handlers.set("read_secret", () => {
      throw new Error("keyring locked");
    });
    await auth().restore();
    await settle();
    expect(auth().isLoggedIn).toBe(false);
    expect(shell.calls.every((call) => call.command === "read_secret")).toBe(true);
    expect(shell.secrets.get("music.accessToken")).toBe("acc-saved");
  });

  it("outside the shell starts signed out whatever the page storage holds", async () => {
    localStorage.setItem("music.userId", "9");
    localStorage.setItem("music.planLevel", "VIP");
    await auth().restore();
    expect(auth()).toMatchObject({ isLoggedIn: false, userId: 9, planLevel: "VIP" });
    expect(getAccessToken()).toBe("");
  });

  it.each([
    ["music.userId", "abc", "userId", 0],
    ["music.expiresAt", "", "expiresAt", 0],
  ])("reads %s holding %j as %s %j", async (key, value, field, expected) => {
    localStorage.setItem(key, value);
    await auth().restore();
    expect(auth()[field as "userId"]).toBe(expected);
  });
});

describe("sign-in", () => {
  it("stores the sign-in: token in memory and the secret store, user in page storage", async () => {
    shell = installFakeShell();
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-12-16T00:00:00.500Z"));
    const { last } = scriptFetch(signInReply());
    await auth().login("13800138000", "pw");
    await settle();
    expect(last().url.pathname).toBe("/api/auth/login");
    const now = Math.floor(Date.parse("2026-12-16T00:00:00Z") / 1000);
    expect(auth()).toMatchObject({ refreshToken: "ref-1", userId: 9, planLevel: "VIP", expiresAt: now + 3600, isLoggedIn: true });
    expect(getAccessToken()).toBe("acc-1");
    expect(Object.fromEntries(shell.secrets)).toEqual({ "music.accessToken": "acc-1", "music.refreshToken": "ref-1" });
    expect(localStorage.getItem("music.accessToken")).toBeNull();
    expect(localStorage.getItem("music.refreshToken")).toBeNull();
    expect([
      localStorage.getItem("music.userId"),
      localStorage.getItem("music.phone"),
      localStorage.getItem("music.planLevel"),
      localStorage.getItem("music.expiresAt"),
    ]).toEqual(["9", "13800138000", "VIP", String(now + 3600)]);
  });

  it.each<[string, Record<string, unknown>, Partial<ReturnType<typeof auth>>]>([
    ["no expiresIn: one day", { expiresIn: undefined }, { expiresAt: 1_000 + 86400 }],
    ["expiresIn 0: one day", { expiresIn: 0 }, { expiresAt: 1_000 + 86400 }],
    ["no plan level: FREE", { planLevel: undefined }, { planLevel: "FREE" }],
    ["no refresh token", { refreshToken: undefined }, { refreshToken: "" }],
  ])("%s", async (_name, fields, expected) => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    scriptFetch(signInReply(fields));
    await auth().login("13800138000", "pw");
    expect(auth()).toMatchObject(expected);
  });

  it("removes an old refresh token when the reply has none", async () => {
    shell = installFakeShell();
    shell.secrets.set("music.refreshToken", "old");
    scriptFetch(signInReply({ refreshToken: undefined }));
    await auth().login("13800138000", "pw");
    await settle();
    expect(shell.secrets.has("music.refreshToken")).toBe(false);
  });

  it.each([
    ["no token", { accessToken: undefined }],
    ["an empty token", { accessToken: "" }],
  ])("a reply with %s fails and stores nothing", async (_name, fields) => {
    shell = installFakeShell();
    scriptFetch(signInReply(fields));
    await expect(auth().login("13800138000", "pw")).rejects.toThrow(MISSING_TOKEN_TEXT);
    await settle();
    expect(auth().isLoggedIn).toBe(false);
    expect(getAccessToken()).toBe("");
    expect(shell.secrets.size).toBe(0);
    expect(localStorage.getItem("music.userId")).toBeNull();
  });

  it("a registration reply without a token fails too", async () => {
    scriptFetch(signInReply({ accessToken: null }));
    await expect(auth().register("13800138000", "pw", "123456", "pw")).rejects.toThrow(MISSING_TOKEN_TEXT);
    expect(auth().isLoggedIn).toBe(false);
  });

  it("a refused sign-in passes its failure on unchanged and fires no access event", async () => {
    const expired = vi.fn();
    window.addEventListener("music-auth-expired", expired);
    setAccessToken("still-here");
    scriptFetch({ status: 401, body: JSON.stringify({ code: 401, message: "密码错误" }) });
    await expect(auth().login("13800138000", "bad")).rejects.toThrow("HTTP 401: 密码错误");
    window.removeEventListener("music-auth-expired", expired);
    expect(expired).not.toHaveBeenCalled();
    expect(auth().isLoggedIn).toBe(false);
  });

  it.each<[string, () => Promise<unknown>]>([
    ["a sign-in", () => auth().login("13800138000", "pw")],
    ["a registration", () => auth().register("13800138000", "pw", "123456", "pw")],
  ])("%s makes its space current before it counts as signed in", async (_name, signIn) => {
    // The last session ended in another space.
    useSpaceStore.setState({ ...initialSpaceState, currentSpaceId: 5, currentSpaceName: "旧空间", role: "VIEWER" });
    const seen: unknown[] = [];
    const stop = useAuthStore.subscribe((state, was) => {
      if (state.isLoggedIn && !was.isLoggedIn) seen.push({ ...useSpaceStore.getState() });
    });
    scriptFetch(signInReply());
    await signIn();
    stop();
    expect(seen).toEqual([{ ...useSpaceStore.getState(), currentSpaceId: 2, currentSpaceName: "家", role: "EDITOR" }]);
    expect(localStorage.getItem("music.spaceId")).toBe("2");
  });

  it("setPlanLevel stores the level", () => {
    auth().setPlanLevel("FAMILY");
    expect(auth().planLevel).toBe("FAMILY");
    expect(localStorage.getItem("music.planLevel")).toBe("FAMILY");
  });
});

describe("sign-out", () => {
  it("clears the sign-in, keeps the space keys and the local songs", async () => {
    shell = installFakeShell();
    scriptFetch(signInReply());
    await auth().login("13800138000", "pw");
    localStorage.setItem("music.spaceId", "2");
    usePlayerStore.getState().setQueueAndPlay([cloudSong(1), localSong("/m/a.mp3")], 0);
    auth().logout();
    await settle();
    expect(auth()).toMatchObject(initialAuthState);
    expect(getAccessToken()).toBe("");
    expect(shell.secrets.size).toBe(0);
    expect(["music.userId", "music.phone", "music.planLevel", "music.expiresAt"].map((key) => localStorage.getItem(key))).toEqual([
      null,
      null,
      null,
      null,
    ]);
    expect(localStorage.getItem("music.spaceId")).toBe("2");
    expect(usePlayerStore.getState().queue.map((song) => song.id)).toEqual(["/m/a.mp3"]);
    const { last } = scriptFetch(envelope(null));
    await ApiClient.get("/api/songs");
    expect(last().headers.get("Authorization")).toBeNull();
  });
});

describe("sign-out while the secret store refuses to delete", () => {
  const LOCKED = "secret store: the keyring is locked and was not unlocked";
  const refuse = () => {
    throw LOCKED;
  };

  /** A new start of the page: what lives in memory is gone, page storage and the store stay. */
  async function startAgain() {
    setAccessToken("", { persist: false });
    useAuthStore.setState({ ...initialAuthState });
    await auth().restore();
    await settle();
  }

  /** Signed in, then signed out while the keyring is locked; gives the store's own delete back. */
  async function signOutOnALockedStore(): Promise<FakeShell> {
    const fake = installFakeShell();
    shell = fake;
    scriptFetch(signInReply());
    await auth().login("13800138000", "pw");
    await settle();
    fake.handlers.set("delete_secret", refuse);
    auth().logout();
    await settle();
    expect(auth().isLoggedIn).toBe(false);
    expect(getAccessToken()).toBe("");
    // The tokens outlived the sign-out.
    expect(Object.fromEntries(fake.secrets)).toEqual({ "music.accessToken": "acc-1", "music.refreshToken": "ref-1" });
    return fake;
  }

  const deleteForReal = (fake: FakeShell) => (args: Record<string, unknown>) => {
    fake.secrets.delete(String(args.key));
    return null;
  };

  it("the next start stays signed out and deletes the tokens the sign-out left", async () => {
    const fake = await signOutOnALockedStore();
    fake.handlers.set("delete_secret", deleteForReal(fake));
    await startAgain();
    expect(auth().isLoggedIn).toBe(false);
    expect(fake.secrets.size).toBe(0);
  });

  it("a start while the store still refuses stays signed out, and the start after deletes them", async () => {
    const fake = await signOutOnALockedStore();
    const readForReal = fake.handlers.get("read_secret")!;
    fake.handlers.set("read_secret", refuse);
    await startAgain();
    expect(auth().isLoggedIn).toBe(false);
    expect(fake.secrets.size).toBe(2);

    fake.handlers.set("read_secret", readForReal);
    fake.handlers.set("delete_secret", deleteForReal(fake));
    await startAgain();
    expect(auth().isLoggedIn).toBe(false);
    expect(fake.secrets.size).toBe(0);
  });

  it("a sign-in after it replaces the left tokens and is restored at the next start", async () => {
    const fake = await signOutOnALockedStore();
    fake.handlers.set("delete_secret", deleteForReal(fake));
    scriptFetch(signInReply({ accessToken: "acc-2", refreshToken: "ref-2" }));
    await auth().login("13800138000", "pw");
    await settle();
    await startAgain();
    expect(auth()).toMatchObject({ isLoggedIn: true, refreshToken: "ref-2" });
    expect(getAccessToken()).toBe("acc-2");
    expect(Object.fromEntries(fake.secrets)).toEqual({ "music.accessToken": "acc-2", "music.refreshToken": "ref-2" });
  });
});

describe("one access token for every reader", () => {
  it("restore, a switch, sign-out and sign-in all reach the requests and the rendered readers; only sign-ins are told", async () => {
    shell = installFakeShell();
    shell.secrets.set("music.accessToken", "acc-saved");
    let signIns = 0;
    const stop = onSignedIn(() => {
      signIns += 1;
      // Told once the sign-in is complete: the token is held and the store counts as signed in.
      expect([getAccessToken() !== "", auth().isLoggedIn]).toEqual([true, true]);
    });
    const reader = renderHook(() => useHasAccessToken());
    const { sent } = scriptFetch(envelope({ accessToken: "acc-space-3", spaceId: 3 }));
    const authorisation = () => sent[sent.length - 1].headers.get("Authorization");
    try {
      expect(reader.result.current).toBe(false);

      await act(() => auth().restore());
      expect([reader.result.current, signIns]).toEqual([true, 1]);
      await act(() => auth().restore());
      expect(signIns).toBe(1);

      await act(() => useSpaceStore.getState().switchSpace(3, new QueryClient()));
      await ApiClient.get("/api/songs");
      expect([authorisation(), reader.result.current, signIns]).toEqual(["Bearer acc-space-3", true, 1]);

      act(() => auth().logout());
      await ApiClient.get("/api/songs");
      expect([authorisation(), reader.result.current, signIns]).toEqual([null, false, 1]);

      scriptFetch(signInReply({ accessToken: "acc-2" }));
      await act(() => auth().login("13800138000", "pw"));
      expect([getAccessToken(), reader.result.current, signIns]).toEqual(["acc-2", true, 2]);
    } finally {
      stop();
      reader.unmount();
    }
  });
});
