import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ApiClient,
  AUTH_EXPIRED_EVENT,
  BASE_URL_MIGRATION_KEY,
  BASE_URL_STORAGE_KEY,
  CONNECTION_FAILED_TEXT,
  INVALID_REPLY_TEXT,
  PRODUCTION_BASE_URL,
  SPACE_ACCESS_LOST_EVENT,
  SPACE_ROLE_STALE_EVENT,
  buildApiUrl,
  checkServerHealth,
  fetchAuthorizedBlob,
  formatErrorMessage,
  getBaseUrl,
  normalizeBaseUrl,
  sendApiRequest,
  setAccessToken,
  setBaseUrl,
} from "./client";
import { envelope, recordEvents, scriptFetch, type ScriptedReply } from "./testing";
import { installFakeShell, removeFakeShell } from "../native/testing";

const ACCESS_EVENTS = [AUTH_EXPIRED_EVENT, SPACE_ACCESS_LOST_EVENT, SPACE_ROLE_STALE_EVENT];

beforeEach(() => {
  localStorage.clear();
  setBaseUrl("http://127.0.0.1:9999");
  setAccessToken("");
});

afterEach(() => {
  vi.unstubAllGlobals();
  removeFakeShell();
  setAccessToken("");
});

describe("normalizeBaseUrl", () => {
  it.each([
    ["  192.168.0.8:8080/  ", "http://192.168.0.8:8080"],
    ["172.15.0.1", "https://172.15.0.1"],
    ["172.16.0.1:8080", "http://172.16.0.1:8080"],
    ["172.31.255.1", "http://172.31.255.1"],
    ["172.32.0.1", "https://172.32.0.1"],
    ["10.1.2.3", "http://10.1.2.3"],
    ["LOCALHOST:8080", "http://LOCALHOST:8080"],
    ["127.0.0.1:8080/", "http://127.0.0.1:8080"],
    ["music.example.com", "https://music.example.com"],
    ["http://music.example.com//", "http://music.example.com/"],
    ["HTTP://Example.com/", "HTTP://Example.com"],
    ["https://10.0.0.1/", "https://10.0.0.1"],
    // The whole host decides, not how it begins.
    ["localhost.example.com", "https://localhost.example.com"],
    ["10.example.org", "https://10.example.org"],
    ["192.168.example.net:81", "https://192.168.example.net:81"],
    ["127.0.0.1.nip.io", "https://127.0.0.1.nip.io"],
    ["10.0.0.256", "https://10.0.0.256"],
  ])("%j gives %j", (input, expected) => {
    expect(normalizeBaseUrl(input)).toBe(expected);
  });

  it.each(["", "   ", "\t\n"])("an empty text %j gives the production address", (input) => {
    expect(normalizeBaseUrl(input)).toBe(PRODUCTION_BASE_URL);
  });
});

describe("start-up address", () => {
  /** The client as a fresh page load makes it, from what local storage holds now. */
  async function loadClient() {
    vi.resetModules();
    return import("./client");
  }

  it.each<[string, string | null, string | null, string, boolean]>([
    // name, stored address, marker, expected address, stored address replaced
    ["first start, nothing stored", null, null, PRODUCTION_BASE_URL, true],
    ["first start, empty", "", null, PRODUCTION_BASE_URL, true],
    ["first start, old local with a slash", "http://localhost:8080/", null, PRODUCTION_BASE_URL, true],
    ["first start, old loopback", "http://127.0.0.1:8080", null, PRODUCTION_BASE_URL, true],
    ["first start, old local in capitals stays", "HTTP://LOCALHOST:8080", null, "HTTP://LOCALHOST:8080", false],
    ["first start, private address stays", "http://192.168.1.5:8080", null, "http://192.168.1.5:8080", false],
    ["later start, local default stays", "http://127.0.0.1:8080", "done", "http://127.0.0.1:8080", false],
    ["later start, stored as is (no normalising)", "example.org/", "done", "example.org/", false],
    ["later start, nothing stored", null, "done", PRODUCTION_BASE_URL, false],
  ])("%s", async (_name, stored, marker, expected, replaced) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem(BASE_URL_STORAGE_KEY, stored);
    if (marker !== null) localStorage.setItem(BASE_URL_MIGRATION_KEY, marker);
    const client = await loadClient();
    expect(client.getBaseUrl()).toBe(expected);
    expect(localStorage.getItem(BASE_URL_MIGRATION_KEY)).toBe("done");
    expect(localStorage.getItem(BASE_URL_STORAGE_KEY)).toBe(replaced ? PRODUCTION_BASE_URL : stored);
  });

  it("never migrates again once the marker is written", async () => {
    localStorage.clear();
    (await loadClient()).setBaseUrl("http://localhost:8080");
    expect((await loadClient()).getBaseUrl()).toBe("http://localhost:8080");
  });
});

describe("buildApiUrl", () => {
  it("drops null, undefined and empty values and keeps 0 and false", () => {
    const url = new URL(buildApiUrl("/api/songs", { pageNum: 1, keyword: "", genre: null, x: undefined, a: 0, b: false }));
    expect([...url.searchParams.entries()]).toEqual([
      ["pageNum", "1"],
      ["a", "0"],
      ["b", "false"],
    ]);
  });

  it("replaces a parameter already in the path and form-encodes values", () => {
    const url = buildApiUrl("/api/search/lyrics/reindex?limit=5", { limit: 7, keyword: "a b&c" });
    expect(url).toBe("http://127.0.0.1:9999/api/search/lyrics/reindex?limit=7&keyword=a+b%26c");
  });
});

describe("requests", () => {
  it.each([
    ["get", () => ApiClient.get("/api/x", { q: "1" }), "GET", null, false],
    ["delete", () => ApiClient.delete("/api/x"), "DELETE", null, false],
    ["post without body", () => ApiClient.post("/api/x"), "POST", "{}", true],
    ["put without body", () => ApiClient.put("/api/x"), "PUT", "{}", true],
    ["post with body", () => ApiClient.post("/api/x", { a: 1 }), "POST", '{"a":1}', true],
  ])("%s: method, body and content type", async (_name, call, method, body, json) => {
    const { last } = scriptFetch(envelope(null));
    await call();
    expect(last().method).toBe(method);
    expect(last().body ?? null).toBe(body);
    expect(last().headers.get("Content-Type")).toBe(json ? "application/json; charset=utf-8" : null);
  });

  it("leaves out undefined fields and sends null ones", async () => {
    const { last } = scriptFetch(envelope(null));
    await ApiClient.post("/api/x", { kept: null, dropped: undefined, nested: { also: undefined, n: 0 } });
    expect(last().body).toBe('{"kept":null,"nested":{"n":0}}');
  });

  it("lets the web view set the multipart content type", async () => {
    const { last } = scriptFetch(envelope(null));
    const form = new FormData();
    form.append("file", new Blob(["x"]), "a.mp3");
    await ApiClient.upload("/api/songs/upload", form);
    expect(last().headers.get("Content-Type")).toBeNull();
    expect(last().body).toBe(form);
  });

  it("keeps a caller's content type", async () => {
    const { last } = scriptFetch(envelope(null));
    await sendApiRequest("/api/x", { method: "POST", body: "a=1", headers: { "Content-Type": "text/plain" } });
    expect(last().headers.get("Content-Type")).toBe("text/plain");
  });

  it("carries the token only while one is held, as it was when the request was built", async () => {
    const { sent } = scriptFetch(envelope(null));
    await ApiClient.get("/api/a");
    setAccessToken("tok-1");
    const pending = ApiClient.get("/api/b");
    setAccessToken("tok-2");
    await pending;
    expect(sent[0].headers.get("Authorization")).toBeNull();
    expect(sent[1].headers.get("Authorization")).toBe("Bearer tok-1");
  });

  it.each<[string, ScriptedReply, unknown]>([
    ["envelope data", envelope({ id: 3 }), { id: 3 }],
    ["empty body", { body: "" }, undefined],
    ["null data", envelope(null), null],
  ])("resolves a 2xx reply: %s", async (_name, reply, expected) => {
    scriptFetch(reply);
    await expect(ApiClient.get("/api/x")).resolves.toEqual(expected);
  });

  it.each<[string, ScriptedReply, string]>([
    ["error status with message", { status: 409, body: JSON.stringify({ code: 409, message: "名称已存在" }) }, "HTTP 409: 名称已存在"],
    [
      "error status, empty message",
      { status: 502, statusText: "Bad Gateway", body: JSON.stringify({ message: "" }) },
      "HTTP 502: Bad Gateway",
    ],
    [
      "error status, body not JSON",
      { status: 500, statusText: "Internal Server Error", body: "<html>" },
      "HTTP 500: Internal Server Error",
    ],
    ["error status, no status text", { status: 404, body: "" }, "HTTP 404: "],
    ["envelope failure", envelope(null, 1001, "歌曲不存在"), "歌曲不存在"],
    ["envelope failure without message", envelope(null, 1001, ""), "请求失败"],
    ["2xx body that is not JSON", { body: "<html>proxy</html>" }, INVALID_REPLY_TEXT],
  ])("fails: %s", async (_name, reply, text) => {
    scriptFetch(reply);
    await expect(ApiClient.get("/api/x")).rejects.toThrow(text);
    await expect(ApiClient.get("/api/x")).rejects.toHaveProperty("message", text);
  });
});

describe("access events", () => {
  const forbidden = (message: string) => ({ status: 403, body: JSON.stringify({ code: 403, message }) });

  it.each<[string, string, string, ScriptedReply, string[]]>([
    ["401 signs out", "tok", "/api/songs", { status: 401, body: "" }, [AUTH_EXPIRED_EVENT]],
    ["403 lost access", "tok", "/api/songs", forbidden("无权访问该空间"), [SPACE_ACCESS_LOST_EVENT]],
    ["403 role stale (editor)", "tok", "/api/songs", forbidden("当前空间角色没有编辑权限"), [SPACE_ROLE_STALE_EVENT]],
    ["403 role stale (owner)", "tok", "/api/spaces/2", forbidden("只有空间所有者可以重命名"), [SPACE_ROLE_STALE_EVENT]],
    ["403 other message", "tok", "/api/songs", forbidden("禁止"), []],
    ["envelope code 403 lost access", "tok", "/api/songs", envelope(null, 403, "你无权访问该空间"), [SPACE_ACCESS_LOST_EVENT]],
    ["envelope code 403 role stale", "tok", "/api/songs", envelope(null, 403, "只有空间所有者可以操作"), [SPACE_ROLE_STALE_EVENT]],
    ["envelope code 401 fires nothing", "tok", "/api/songs", envelope(null, 401, "登录过期"), []],
    ["no token: 401 fires nothing", "", "/api/songs", { status: 401 }, []],
    ["no token: 403 fires nothing", "", "/api/songs", forbidden("无权访问该空间"), []],
    ["sign-in path: 401 fires nothing", "tok", "/api/auth/login", { status: 401 }, []],
    ["sign-in path: 403 fires nothing", "tok", "/api/auth/captcha/send", forbidden("无权访问该空间"), []],
  ])("%s", async (_name, token, path, reply, expected) => {
    setAccessToken(token);
    scriptFetch(reply);
    const events = recordEvents(ACCESS_EVENTS);
    await ApiClient.get(path).catch(() => undefined);
    events.stop();
    expect(events.seen.map((event) => event.name)).toEqual(expected);
  });

  it.each<[string, () => Promise<unknown>, ScriptedReply]>([
    ["a 401", () => ApiClient.get("/api/favorites/503/status"), { status: 401 }],
    ["a 403", () => ApiClient.get("/api/songs"), forbidden("无权访问该空间")],
    ["a file fetch's 401", () => fetchAuthorizedBlob("/api/songs/1/stream"), { status: 401 }],
  ])("%s to a request sent before the sign-in was restored fires nothing", async (_name, send, reply) => {
    let answer: (value: Response) => void = () => undefined;
    vi.stubGlobal("fetch", () => new Promise<Response>((resolve) => (answer = resolve)));
    const events = recordEvents(ACCESS_EVENTS);
    const pending = send().catch(() => undefined);
    setAccessToken("restored");
    const status = reply.status ?? 200;
    answer(new Response(reply.body ?? "", { status }));
    await pending;
    events.stop();
    expect(events.seen).toEqual([]);
  });

  it.each<[string, () => Promise<unknown>, ScriptedReply]>([
    ["a 401", () => ApiClient.get("/api/songs"), { status: 401 }],
    ["a 403 of lost access", () => ApiClient.get("/api/spaces/2/members"), forbidden("无权访问该空间")],
    ["a 403 of a stale role", () => ApiClient.get("/api/songs"), forbidden("当前空间角色没有编辑权限")],
    ["an envelope 403", () => ApiClient.get("/api/songs"), { status: 200, body: JSON.stringify({ code: 403, message: "无权访问该空间" }) }],
    ["a file fetch's 403", () => fetchAuthorizedBlob("/api/songs/1/stream"), { status: 403 }],
  ])("%s to a request whose token a switch has replaced since fires nothing, and still fails", async (_name, send, reply) => {
    setAccessToken("token-of-space-2");
    let answer: (value: Response) => void = () => undefined;
    vi.stubGlobal("fetch", () => new Promise<Response>((resolve) => (answer = resolve)));
    const events = recordEvents(ACCESS_EVENTS);
    const pending = send().then(
      () => "resolved",
      () => "failed",
    );
    setAccessToken("token-of-space-1");
    answer(new Response(reply.body ?? "", { status: reply.status ?? 200 }));
    expect(await pending).toBe("failed");
    events.stop();
    expect(events.seen).toEqual([]);
  });

  it("names the path without the address and the query, and still fails", async () => {
    setAccessToken("tok");
    scriptFetch({ status: 403, body: JSON.stringify({ message: "无权访问该空间" }) });
    const events = recordEvents(ACCESS_EVENTS);
    await expect(sendApiRequest("/api/songs?x=1", { method: "GET" }, { pageNum: 1 })).rejects.toThrow("HTTP 403: 无权访问该空间");
    events.stop();
    expect(events.seen).toEqual([{ name: SPACE_ACCESS_LOST_EVENT, detail: { path: "/api/songs" } }]);
  });

  it.each<[number, string[]]>([
    [401, [AUTH_EXPIRED_EVENT]],
    [403, [SPACE_ACCESS_LOST_EVENT]],
    [404, []],
  ])("a file fetch answered %i", async (status, expected) => {
    setAccessToken("tok");
    scriptFetch({ status, statusText: "Nope", body: JSON.stringify({ message: "whatever" }) });
    const events = recordEvents(ACCESS_EVENTS);
    await expect(fetchAuthorizedBlob("/api/songs/1/stream")).rejects.toThrow(`HTTP ${status}: Nope`);
    events.stop();
    expect(events.seen.map((event) => event.name)).toEqual(expected);
  });
});

describe("fetchAuthorizedBlob", () => {
  it("sends only the token and keeps the reply's type", async () => {
    setAccessToken("tok");
    const { last } = scriptFetch({ body: "[00:01.00]hi", headers: { "Content-Type": "text/plain; charset=utf-8" } });
    const blob = await fetchAuthorizedBlob("/api/songs/7/lyric", { v: 2 });
    expect(await blob.text()).toBe("[00:01.00]hi");
    expect(blob.type).toBe("text/plain;charset=utf-8");
    expect(last().url.pathname).toBe("/api/songs/7/lyric");
    expect(last().url.search).toBe("?v=2");
    expect([...last().headers.keys()]).toEqual(["authorization"]);
  });
});

describe("checkServerHealth", () => {
  it.each([
    [200, true],
    [204, true],
    [503, false],
  ])("status %i gives ok %s without the token or changing the address", async (status, ok) => {
    setAccessToken("tok");
    const { last } = scriptFetch({ status, body: "" });
    await expect(checkServerHealth(" 10.0.0.2:8080/ ")).resolves.toEqual({
      ok,
      status,
      baseUrl: "http://10.0.0.2:8080",
    });
    expect(last().url.toString()).toBe("http://10.0.0.2:8080/api/health");
    expect(last().headers.get("Authorization")).toBeNull();
    expect(getBaseUrl()).toBe("http://127.0.0.1:9999");
  });
});

describe("setAccessToken inside the shell", () => {
  it("keeps a token in the secret store and deletes it for the empty text", async () => {
    const shell = installFakeShell();
    setAccessToken("abc");
    setAccessToken("");
    await Promise.resolve();
    expect(shell.calls).toEqual([
      { command: "store_secret", args: { key: "music.accessToken", value: "abc" } },
      { command: "delete_secret", args: { key: "music.accessToken" } },
    ]);
  });

  it("writes nothing when told not to persist, and nothing outside the shell", () => {
    const shell = installFakeShell();
    setAccessToken("abc", { persist: false });
    expect(shell.calls).toEqual([]);
    shell.remove();
    setAccessToken("abc");
    expect(localStorage.length).toBe(1); // only the address written in beforeEach
  });

  it("ignores a refused secret write; the token in memory still governs requests", async () => {
    const shell = installFakeShell();
    shell.handlers.set("store_secret", () => {
      throw new Error("keyring locked");
    });
    setAccessToken("abc");
    const { last } = scriptFetch(envelope(null));
    await ApiClient.get("/api/x");
    expect(last().headers.get("Authorization")).toBe("Bearer abc");
  });
});

describe("formatErrorMessage", () => {
  const long81 = "文".repeat(81);
  const long120 = "服".repeat(120);

  it.each<[string, unknown, string]>([
    ["absent value", undefined, "未知错误"],
    ["null", null, "未知错误"],
    ["empty error", new Error(""), "未知错误"],
    ["fetch failure", new TypeError("Failed to fetch"), CONNECTION_FAILED_TEXT],
    ["WebKit load failure", new TypeError("Load failed"), CONNECTION_FAILED_TEXT],
    ["gateway timeout", new Error("HTTP 504: Gateway Timeout"), CONNECTION_FAILED_TEXT],
    ["refused connection", "connect ECONNREFUSED 127.0.0.1:8080", CONNECTION_FAILED_TEXT],
    ["bucket missing", new Error("HTTP 500: NoSuchBucket: music"), "对象存储尚未正确配置，歌手已保存，但头像无法上传"],
    ["avatar failure whole", `头像上传失败：${long120}`, `头像上传失败：${long120}`],
    ["service message after HTTP", new Error("HTTP 403: 无权访问该空间"), "无权访问该空间"],
    ["long service message whole", new Error(`HTTP 400: ${long120}`), long120],
    ["404 without status text", new Error("HTTP 404: "), "内容不存在或当前空间不可访问，请刷新列表后重试"],
    ["404 Not Found", new Error("HTTP 404: Not Found"), "内容不存在或当前空间不可访问，请刷新列表后重试"],
    ["500 internal server error", new Error("HTTP 500: internal server error"), "服务器内部错误，请查看服务端日志"],
    ["502 Bad Gateway", new Error("HTTP 502: Bad Gateway"), "Bad Gateway"],
    ["http in small letters", new Error("http 409:"), "资源状态冲突，请刷新后重试"],
    ["401 status", new Error("HTTP 401: "), "登录已过期，请重新登录"],
    ["413 status", new Error("HTTP 413: "), "当前空间容量不足"],
    ["461 status", new Error("HTTP 461: "), "当前套餐不支持该操作"],
    ["403 status", new Error("HTTP 403: "), "没有访问权限，请确认当前空间权限后重试"],
    ["envelope with 500 inside a number", "订单 2024050012 处理失败", "服务器内部错误，请查看服务端日志"],
    ["envelope with 401 inside a number", "订单 94013 处理失败", "登录已过期，请重新登录"],
    ["a line break after the HTTP part", new Error("HTTP 400: bad\nmore"), "HTTP 400: bad\nmore"],
    ["native text unchanged", "下载目录不是有效文件夹", "下载目录不是有效文件夹"],
    ["native text of 80 characters", "文".repeat(80), "文".repeat(80)],
    ["native text of 81 characters", long81, `${"文".repeat(80)}...`],
    ["an object with a message", { message: "目录不存在" }, "目录不存在"],
    ["a value with no text form", Object.create(null), "未知错误"],
    [
      "a value whose text form throws",
      {
        toString: () => {
          throw new Error("no");
        },
      },
      "未知错误",
    ],
  ])("%s", (_name, failure, expected) => {
    expect(formatErrorMessage(failure)).toBe(expected);
  });
});
