// @vitest-environment node
// The service client, the sign-in state and the space switch against the running
// stand-in service (ORVALE_STAND_IN_URL, or one this file starts on a free port).
import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";
import { QueryClient } from "@tanstack/react-query";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

class MemoryStorage {
  private items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  clear() {
    this.items.clear();
  }
}

// The page's window: an event target with local storage (this file runs without a DOM).
const pageWindow = Object.assign(new EventTarget(), { localStorage: new MemoryStorage() });
Object.assign(globalThis, { window: pageWindow, localStorage: pageWindow.localStorage });

const { queryKeys } = await import("./queryKeys");
const { parseLrc } = await import("../lyrics/lrc");

// The modules that hold the page's state, loaded again before each test as a fresh page load would.
let { ApiClient, fetchAuthorizedBlob, formatErrorMessage, getAccessToken, setAccessToken, setBaseUrl } = await import("./client");
let { SingerApi, SongApi, SpaceApi, StatsApi } = await import("./endpoints");
let { useAuthStore, initialAuthState } = await import("../auth/authStore");
let { useSpaceStore, initialSpaceState } = await import("../auth/spaceStore");
let { usePlayerStore } = await import("../player/store/playerStore");

async function loadPage(): Promise<void> {
  vi.resetModules();
  ({ ApiClient, fetchAuthorizedBlob, formatErrorMessage, getAccessToken, setAccessToken, setBaseUrl } = await import("./client"));
  ({ SingerApi, SongApi, SpaceApi, StatsApi } = await import("./endpoints"));
  ({ useAuthStore, initialAuthState } = await import("../auth/authStore"));
  ({ useSpaceStore, initialSpaceState } = await import("../auth/spaceStore"));
  ({ usePlayerStore } = await import("../player/store/playerStore"));
}

const PHONE = "13800138000";
const PASSWORD = "orvale-demo-1";
const OWNER_PHONE = "13800138001";
const OWNER_PASSWORD = "orvale-demo-2";

let baseUrl = process.env.ORVALE_STAND_IN_URL?.replace(/\/$/, "") ?? "";
let child: ChildProcess | null = null;

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function waitForHealth(url: string, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const reply = await fetch(`${url}/api/health`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    if (child && child.exitCode !== null) throw new Error(`stand-in exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error(`stand-in at ${url} did not answer /api/health`);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

beforeAll(async () => {
  if (!baseUrl) {
    const port = await freePort();
    const standInDir = fileURLToPath(new URL("../../../stand-in", import.meta.url));
    child = spawn("npm", ["--prefix", standInDir, "start", "--", "--port", String(port)], {
      stdio: "ignore",
      detached: true,
    });
    baseUrl = `http://127.0.0.1:${port}`;
  }
  await waitForHealth(baseUrl, 30_000);
}, 40_000);

afterAll(() => {
  // The stand-in runs under npm in its own process group; stop the whole group.
  if (child?.pid) {
    try {
      process.kill(-child.pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
});

async function control(path: string, body?: unknown): Promise<unknown> {
  const reply = await fetch(`${baseUrl}/__stand-in/${path}`, {
    method: body === undefined && path === "log" ? "GET" : "POST",
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? (path === "log" ? undefined : "{}") : JSON.stringify(body),
  });
  const envelope = (await reply.json()) as { data: unknown };
  return envelope.data;
}

interface LogEntry {
  method: string;
  path: string;
  headers: Record<string, string>;
}

async function requestLog(): Promise<LogEntry[]> {
  return (await control("log")) as LogEntry[];
}

function recordEvents() {
  const seen: Array<{ name: string; detail: unknown }> = [];
  const names = ["music-auth-expired", "music-space-access-lost", "music-space-role-stale"];
  const listener = (event: Event) => seen.push({ name: event.type, detail: (event as CustomEvent).detail });
  names.forEach((name) => pageWindow.addEventListener(name, listener));
  return { seen, stop: () => names.forEach((name) => pageWindow.removeEventListener(name, listener)) };
}

/** Signs the second account in directly and works in one of its spaces (the space owner). */
async function ownerSession(spaceId: number) {
  const call = async (method: string, path: string, token: string, body?: unknown) => {
    const reply = await fetch(`${baseUrl}${path}`, {
      method,
      headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const envelope = (await reply.json()) as { code: number; message: string; data: Record<string, unknown> };
    if (envelope.code !== 200) throw new Error(`${path}: ${envelope.message}`);
    return envelope.data;
  };
  const signIn = await call("POST", "/api/auth/login", "", { phone: OWNER_PHONE, password: OWNER_PASSWORD, loginType: "password" });
  const switched = await call("POST", `/api/spaces/${spaceId}/switch`, String(signIn.accessToken), {});
  const token = String(switched.accessToken);
  return (method: string, path: string, body?: unknown) => call(method, path, token, body);
}

async function signIn() {
  const result = await useAuthStore.getState().login(PHONE, PASSWORD);
  useSpaceStore.getState().applyAuthSpace(result);
  return result;
}

beforeEach(async () => {
  await control("reset");
  pageWindow.localStorage.clear();
  await loadPage();
  setBaseUrl(baseUrl);
  setAccessToken("");
  useAuthStore.setState({ ...initialAuthState });
  useSpaceStore.setState({ ...initialSpaceState });
});

describe("against the stand-in service", () => {
  it("signs in and then works with the token of the sign-in's space", async () => {
    const result = await signIn();
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: true, phone: PHONE, userId: result.userId });
    expect(getAccessToken()).toBe(result.accessToken);
    expect(useSpaceStore.getState().currentSpaceId).toBe(result.spaceId);

    const songs = await SongApi.list({ keyword: "" });
    expect(songs.list.length).toBeGreaterThan(0);
    expect(songs.total).toBeGreaterThanOrEqual(songs.list.length);
    const log = await requestLog();
    const listCall = log.find((entry) => entry.path === "/api/songs");
    expect(listCall?.headers.authorization).toBe(`Bearer ${result.accessToken}`);
  });

  it("a wrong password fails with the service's text and raises no event", async () => {
    setAccessToken("left-over");
    const events = recordEvents();
    const failure = await useAuthStore
      .getState()
      .login(PHONE, "wrong")
      .catch((error: unknown) => error);
    events.stop();
    expect(formatErrorMessage(failure)).toBe("手机号或密码错误");
    expect(events.seen).toEqual([]);
    expect(useAuthStore.getState().isLoggedIn).toBe(false);
  });

  it("switches space: a new token, the new space's data, the old replies dropped", async () => {
    await signIn();
    const before = getAccessToken();
    const spaces = await useSpaceStore.getState().loadSpaces();
    const other = spaces.find((space) => space.spaceId !== useSpaceStore.getState().currentSpaceId)!;
    expect(other).toBeDefined();

    const client = new QueryClient();
    client.setQueryData(queryKeys.stats.space({ spaceId: 1 }), { stale: true });
    client.setQueryData(queryKeys.enums.genres, [{ value: "pop", label: "流行" }]);
    usePlayerStore.getState().setQueueAndPlay([
      { id: 501, sourceType: "cloud", title: "云" },
      { id: "/m/a.mp3", sourceType: "local", title: "本地" },
    ]);

    await useSpaceStore.getState().switchSpace(other.spaceId, client);
    expect(getAccessToken()).not.toBe(before);
    expect(useSpaceStore.getState()).toMatchObject({ currentSpaceId: other.spaceId, currentSpaceName: other.name, role: other.role });
    expect(client.getQueryData(queryKeys.stats.space({ spaceId: 1 }))).toBeUndefined();
    expect(client.getQueryData(queryKeys.enums.genres)).toBeDefined();
    expect(usePlayerStore.getState().queue.map((song) => song.title)).toEqual(["本地"]);

    const stats = await StatsApi.getSpaceStats();
    expect(stats.spaceName).toBe(other.name);
    const log = await requestLog();
    expect(log.filter((entry) => entry.path === "/api/stats").map((entry) => entry.headers.authorization)).toEqual([
      `Bearer ${getAccessToken()}`,
    ]);
  });

  it("a session the service no longer knows answers 401, which signs out", async () => {
    await signIn();
    await control("reset"); // the service forgets every token it issued
    const events = recordEvents();
    const onExpired = () => useAuthStore.getState().logout();
    pageWindow.addEventListener("music-auth-expired", onExpired);
    const failure = await SongApi.list().catch((error: unknown) => error);
    pageWindow.removeEventListener("music-auth-expired", onExpired);
    events.stop();

    expect(events.seen.map((event) => event.name)).toEqual(["music-auth-expired"]);
    expect(formatErrorMessage(failure)).toBe("登录已过期，请重新登录");
    expect(useAuthStore.getState().isLoggedIn).toBe(false);
    expect(getAccessToken()).toBe("");
    const again = await ApiClient.get("/api/songs").catch((error: unknown) => error);
    expect(String(again)).toContain("HTTP 401");
  });

  it('removal from the current space answers 403 "无权访问该空间" and raises access-lost', async () => {
    await signIn();
    const client = new QueryClient();
    await useSpaceStore.getState().switchSpace(3, client);
    const owner = await ownerSession(3);
    await owner("DELETE", `/api/spaces/3/members/${useAuthStore.getState().userId}`);

    const events = recordEvents();
    const failure = await SongApi.list().catch((error: unknown) => error);
    events.stop();
    expect(events.seen).toEqual([{ name: "music-space-access-lost", detail: { path: "/api/songs" } }]);
    expect(String((failure as Error).message)).toBe("HTTP 403: 无权访问该空间");
    expect(formatErrorMessage(failure)).toBe("无权访问该空间");
  });

  it("a role taken away answers 403 on an edit and raises role-stale", async () => {
    await signIn();
    await useSpaceStore.getState().switchSpace(3, new QueryClient());
    expect(useSpaceStore.getState().role).toBe("EDITOR");
    const owner = await ownerSession(3);
    await owner("PUT", `/api/spaces/3/members/${useAuthStore.getState().userId}/role`, { role: "VIEWER" });

    const events = recordEvents();
    const failure = await SingerApi.create({ name: "新歌手" }).catch((error: unknown) => error);
    events.stop();
    expect(events.seen).toEqual([{ name: "music-space-role-stale", detail: { path: "/api/singers" } }]);
    expect(formatErrorMessage(failure)).toBe("当前空间角色没有编辑权限");
  });

  it("a scripted envelope code 403 inside a 200 reply raises access-lost too", async () => {
    await signIn();
    await control("faults", [{ method: "GET", path: "/api/stats", status: 200, code: 403, message: "无权访问该空间", times: 1 }]);
    const events = recordEvents();
    await expect(StatsApi.getSpaceStats()).rejects.toThrow("无权访问该空间");
    events.stop();
    expect(events.seen.map((event) => event.name)).toEqual(["music-space-access-lost"]);
  });

  it("fetches a song's audio and lyric with the token", async () => {
    await signIn();
    const { list } = await SongApi.list({ pageSize: 50 });
    const audio = await fetchAuthorizedBlob(SongApi.streamPath(list[0].id));
    expect(audio.type).toMatch(/^audio\//);
    expect(audio.size).toBeGreaterThan(0);

    let lyricLines = 0;
    for (const song of list) {
      const blob = await fetchAuthorizedBlob(SongApi.lyricPath(song.id)).catch(() => null);
      if (!blob) continue;
      lyricLines = parseLrc(await blob.text()).length;
      if (lyricLines > 0) break;
    }
    expect(lyricLines).toBeGreaterThan(0);
  });

  it("the spaces list comes back with the current space marked by role", async () => {
    await signIn();
    const spaces = await SpaceApi.list();
    expect(spaces.map((space) => space.spaceId).sort()).toEqual([1, 2, 3]);
    expect(spaces.find((space) => space.spaceId === 1)?.role).toBe("OWNER");
  });
});
