// The page's one road to the remote music service: the service address, the access
// token, request building, the reply envelope, authorised file fetches, the health
// probe, the three access events and the one translation of failures into texts.
import { deleteSecret, isDesktopShell, storeSecret } from "../native";
import { readItem, writeItem } from "../native/storage";

// ---------------------------------------------------------------------------
// Service address

export const BASE_URL_STORAGE_KEY = "music.baseUrl";
export const BASE_URL_MIGRATION_KEY = "music.baseUrl.production-v1";
const OLD_LOCAL_BASE_URLS = ["http://127.0.0.1:8080", "http://localhost:8080"];

function stripOneTrailingSlash(text: string): string {
  return text.endsWith("/") ? text.slice(0, -1) : text;
}

/** The production service address compiled into the page. */
export const PRODUCTION_BASE_URL: string = stripOneTrailingSlash(
  typeof __ORVALE_SERVICE_URL__ === "string" && __ORVALE_SERVICE_URL__.trim()
    ? __ORVALE_SERVICE_URL__.trim()
    : "https://api.orvale.example",
);

/**
 * Picks the address at start. On the very first start an empty address or one of the
 * old local defaults is replaced by the production address, once and for all.
 */
export function resolveStartupBaseUrl(): string {
  const stored = readItem(BASE_URL_STORAGE_KEY);
  if (readItem(BASE_URL_MIGRATION_KEY) === null) {
    writeItem(BASE_URL_MIGRATION_KEY, "done");
    if (!stored || OLD_LOCAL_BASE_URLS.includes(stripOneTrailingSlash(stored))) {
      writeItem(BASE_URL_STORAGE_KEY, PRODUCTION_BASE_URL);
      return PRODUCTION_BASE_URL;
    }
    return stored;
  }
  return stored ? stored : PRODUCTION_BASE_URL;
}

function parseIpv4(host: string): number[] | null {
  const parts = host.split(".");
  if (parts.length !== 4) return null;
  const octets: number[] = [];
  for (const part of parts) {
    if (!/^\d{1,3}$/.test(part)) return null;
    const value = Number(part);
    if (value > 255) return null;
    octets.push(value);
  }
  return octets;
}

/** Hosts reached over plain http when the user types no scheme. */
export function isLocalOrPrivateHost(host: string): boolean {
  const name = host.toLowerCase();
  if (name === "localhost") return true;
  const ip = parseIpv4(name);
  if (!ip) return false;
  const [a, b, c, d] = ip;
  if (a === 127 && b === 0 && c === 0 && d === 1) return true;
  if (a === 10) return true;
  if (a === 192 && b === 168) return true;
  return a === 172 && b >= 16 && b <= 31;
}

/** The host part of an address typed without a scheme ("host:port/path" -> "host"). */
function hostOfSchemelessAddress(text: string): string {
  let rest = text.split(/[/?#]/, 1)[0];
  const at = rest.lastIndexOf("@");
  if (at >= 0) rest = rest.slice(at + 1);
  if (rest.startsWith("[")) {
    const close = rest.indexOf("]");
    return close >= 0 ? rest.slice(0, close + 1) : rest;
  }
  const colon = rest.indexOf(":");
  return colon >= 0 ? rest.slice(0, colon) : rest;
}

export function normalizeBaseUrl(text: string): string {
  const trimmed = (text ?? "").trim();
  if (!trimmed) return PRODUCTION_BASE_URL;
  let address: string;
  if (/^https?:\/\//i.test(trimmed)) {
    address = trimmed;
  } else {
    const scheme = isLocalOrPrivateHost(hostOfSchemelessAddress(trimmed)) ? "http://" : "https://";
    address = scheme + trimmed;
  }
  return stripOneTrailingSlash(address);
}

let currentBaseUrl = resolveStartupBaseUrl();

export function getBaseUrl(): string {
  return currentBaseUrl;
}

export function setBaseUrl(text: string): void {
  currentBaseUrl = normalizeBaseUrl(text);
  writeItem(BASE_URL_STORAGE_KEY, currentBaseUrl);
}

// ---------------------------------------------------------------------------
// Access token

/** The secret-store key of the access token; the sign-in state reads it back at start. */
export const ACCESS_TOKEN_KEY = "music.accessToken";

// The one access token of the running page. Every request reads it here; sign-in, restore, a space
// switch and sign-out write it through setAccessToken.
let accessToken = "";

type AccessTokenListener = () => void;
const accessTokenListeners = new Set<AccessTokenListener>();

export function getAccessToken(): string {
  return accessToken;
}

/** Calls `listener` after each change of the token; returns the call that stops it. */
export function onAccessTokenChange(listener: AccessTokenListener): () => void {
  accessTokenListeners.add(listener);
  return () => {
    accessTokenListeners.delete(listener);
  };
}

export interface SetAccessTokenOptions {
  /** false: only the running page takes the token (a restore must not write it back). */
  persist?: boolean;
}

export function setAccessToken(token: string, options: SetAccessTokenOptions = {}): void {
  const previous = accessToken;
  accessToken = token ?? "";
  if (options.persist !== false && isDesktopShell()) {
    const write = accessToken ? storeSecret(ACCESS_TOKEN_KEY, accessToken) : deleteSecret(ACCESS_TOKEN_KEY);
    // The in-memory token governs the running page; a refused write is not shown.
    write.catch(() => undefined);
  }
  if (accessToken !== previous) for (const listener of [...accessTokenListeners]) listener();
}

// ---------------------------------------------------------------------------
// Access events

export const AUTH_EXPIRED_EVENT = "music-auth-expired";
export const SPACE_ACCESS_LOST_EVENT = "music-space-access-lost";
export const SPACE_ROLE_STALE_EVENT = "music-space-role-stale";

export interface AccessEventDetail {
  path: string;
}

export function isSpaceAccessDenied(status: unknown, message: unknown): boolean {
  return Number(status) === 403 && typeof message === "string" && message.includes("无权访问该空间");
}

export function isSpaceRoleDenied(status: unknown, message: unknown): boolean {
  return (
    Number(status) === 403 &&
    typeof message === "string" &&
    message !== "" &&
    (message.includes("当前空间角色没有编辑权限") || message.includes("只有空间所有者可以"))
  );
}

function pathWithoutQuery(path: string): string {
  const cut = path.search(/[?#]/);
  return cut >= 0 ? path.slice(0, cut) : path;
}

// A reply can only speak of the token it was sent with: a request that went out without a token
// (one sent just before the stored sign-in was restored) must not sign the restored user out, and
// one sent with a token that a space switch or a new sign-in has replaced since speaks of a space
// (or a sign-in) the page has left, not of the current one.
function mayRaiseAccessEvent(path: string, sentToken: string): boolean {
  return sentToken !== "" && sentToken === accessToken && !pathWithoutQuery(path).startsWith("/api/auth/");
}

function raiseAccessEvent(name: string, path: string, sentToken: string): void {
  if (!mayRaiseAccessEvent(path, sentToken)) return;
  const event =
    name === AUTH_EXPIRED_EVENT
      ? new CustomEvent(name)
      : new CustomEvent<AccessEventDetail>(name, { detail: { path: pathWithoutQuery(path) } });
  window.dispatchEvent(event);
}

function raiseForbiddenEvent(status: unknown, message: unknown, path: string, sentToken: string): void {
  if (isSpaceAccessDenied(status, message)) raiseAccessEvent(SPACE_ACCESS_LOST_EVENT, path, sentToken);
  else if (isSpaceRoleDenied(status, message)) raiseAccessEvent(SPACE_ROLE_STALE_EVENT, path, sentToken);
}

// ---------------------------------------------------------------------------
// Requests

export type QueryValue = string | number | boolean | null | undefined;
export type QueryParams = Record<string, QueryValue>;

/** A failed service request; `message` is the text the user is shown for it. */
export class ApiError extends Error {
  readonly status: number;
  readonly code: number | undefined;
  readonly path: string;
  constructor(message: string, status: number, path: string, code?: number) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.code = code;
    this.path = path;
  }
}

/** Failure text of a success status whose body is neither empty nor JSON. */
export const INVALID_REPLY_TEXT = "服务器返回的数据无法解析";

export function buildApiUrl(path: string, query?: QueryParams | null): string {
  const url = new URL(`${currentBaseUrl}${path}`);
  if (query) {
    for (const [name, value] of Object.entries(query)) {
      if (value === null || value === undefined || value === "") continue;
      url.searchParams.set(name, String(value));
    }
  }
  return url.toString();
}

export interface ApiRequestInit {
  method: string;
  body?: string | FormData;
  headers?: HeadersInit;
}

function parseBody(text: string): { present: boolean; valid: boolean; value: unknown } {
  if (text === "") return { present: false, valid: true, value: undefined };
  try {
    return { present: true, valid: true, value: JSON.parse(text) as unknown };
  } catch {
    return { present: true, valid: false, value: undefined };
  }
}

function fieldOf(value: unknown, name: string): unknown {
  return value !== null && typeof value === "object" ? (value as Record<string, unknown>)[name] : undefined;
}

export async function sendApiRequest<T = unknown>(path: string, init: ApiRequestInit, query?: QueryParams | null): Promise<T> {
  const headers = new Headers(init.headers);
  const hasBody = init.body !== undefined && init.body !== null;
  if (hasBody && !(init.body instanceof FormData) && !headers.has("Content-Type")) {
    headers.set("Content-Type", "application/json; charset=utf-8");
  }
  const sentToken = accessToken;
  if (sentToken) headers.set("Authorization", `Bearer ${sentToken}`);
  const url = buildApiUrl(path, query);

  const response = await fetch(url, { method: init.method, headers, body: init.body });
  const text = await response.text();
  const body = parseBody(text);

  if (response.status < 200 || response.status > 299) {
    const message = fieldOf(body.value, "message");
    if (response.status === 401) raiseAccessEvent(AUTH_EXPIRED_EVENT, path, sentToken);
    else raiseForbiddenEvent(response.status, message, path, sentToken);
    const shown = typeof message === "string" && message !== "" ? message : response.statusText;
    throw new ApiError(`HTTP ${response.status}: ${shown}`, response.status, path);
  }

  if (!body.present) return undefined as T;
  // A success status with a body we cannot read is no success (a proxy's page, a cut reply).
  if (!body.valid) throw new ApiError(INVALID_REPLY_TEXT, response.status, path);

  const code = fieldOf(body.value, "code");
  const message = fieldOf(body.value, "message");
  raiseForbiddenEvent(code, message, path, sentToken);
  if (Number(code) !== 200) {
    const shown = typeof message === "string" && message !== "" ? message : "请求失败";
    throw new ApiError(shown, response.status, path, typeof code === "number" ? code : Number(code));
  }
  return fieldOf(body.value, "data") as T;
}

function jsonBody(body: unknown): string {
  return body === undefined || body === null ? "{}" : JSON.stringify(body);
}

export const ApiClient = {
  get<T = unknown>(path: string, query?: QueryParams | null): Promise<T> {
    return sendApiRequest<T>(path, { method: "GET" }, query);
  },
  post<T = unknown>(path: string, body?: unknown): Promise<T> {
    return sendApiRequest<T>(path, { method: "POST", body: jsonBody(body) });
  },
  put<T = unknown>(path: string, body?: unknown): Promise<T> {
    return sendApiRequest<T>(path, { method: "PUT", body: jsonBody(body) });
  },
  delete<T = unknown>(path: string, query?: QueryParams | null): Promise<T> {
    return sendApiRequest<T>(path, { method: "DELETE" }, query);
  },
  upload<T = unknown>(path: string, form: FormData): Promise<T> {
    return sendApiRequest<T>(path, { method: "POST", body: form });
  },
};

/** Song audio, lyric text and pictures: the whole body with the token, keeping its type. */
export async function fetchAuthorizedBlob(path: string, query?: QueryParams | null): Promise<Blob> {
  const headers = new Headers();
  const sentToken = accessToken;
  if (sentToken) headers.set("Authorization", `Bearer ${sentToken}`);
  const response = await fetch(buildApiUrl(path, query), { method: "GET", headers });
  if (response.status < 200 || response.status > 299) {
    if (response.status === 401) raiseAccessEvent(AUTH_EXPIRED_EVENT, path, sentToken);
    else if (response.status === 403) raiseAccessEvent(SPACE_ACCESS_LOST_EVENT, path, sentToken);
    throw new ApiError(`HTTP ${response.status}: ${response.statusText}`, response.status, path);
  }
  return response.blob();
}

export interface ServerHealth {
  ok: boolean;
  status: number;
  baseUrl: string;
}

/** Probes an address without the token; any HTTP status resolves. */
export async function checkServerHealth(address: string): Promise<ServerHealth> {
  const baseUrl = normalizeBaseUrl(address);
  const response = await fetch(`${baseUrl}/api/health`, { method: "GET" });
  return { ok: response.status >= 200 && response.status <= 299, status: response.status, baseUrl };
}

// ---------------------------------------------------------------------------
// Failure texts

const NETWORK_WORDS = [
  "failed to fetch",
  "load failed",
  "networkerror",
  "network error",
  "connection refused",
  "connection reset",
  "econnrefused",
  "timeout",
];

const STATUS_TEXTS: Array<[string, string]> = [
  ["401", "登录已过期，请重新登录"],
  ["403", "没有访问权限，请确认当前空间权限后重试"],
  ["404", "内容不存在或当前空间不可访问，请刷新列表后重试"],
  ["409", "资源状态冲突，请刷新后重试"],
  ["413", "当前空间容量不足"],
  ["461", "当前套餐不支持该操作"],
  ["500", "服务器内部错误，请查看服务端日志"],
];

export const CONNECTION_FAILED_TEXT = "无法连接服务器，请检查服务端是否启动、服务器地址是否正确";
const MAX_PLAIN_LENGTH = 80;

function failureText(failure: unknown): string {
  if (failure === undefined || failure === null) return "";
  if (failure instanceof Error) return failure.message ?? "";
  if (typeof failure === "string") return failure;
  const message = fieldOf(failure, "message");
  if (typeof message === "string") return message;
  // Some values cannot be turned into text at all (no toString, or one that throws): say nothing
  // rather than fail while showing a failure.
  try {
    return String(failure);
  } catch {
    return "";
  }
}

export function formatErrorMessage(failure: unknown): string {
  const text = failureText(failure);
  if (text === "") return "未知错误";

  const lower = text.toLowerCase();
  if (NETWORK_WORDS.some((word) => lower.includes(word))) return CONNECTION_FAILED_TEXT;
  if (text.includes("NoSuchBucket") || text.includes("specified bucket does not exist")) {
    return "对象存储尚未正确配置，歌手已保存，但头像无法上传";
  }
  if (text.includes("头像上传失败")) return text;

  const match = /HTTP\s+(\d+):(.*)$/i.exec(text);
  const status = match ? match[1] : "";
  const rest = match ? match[2].trim() : "";
  const restLower = rest.toLowerCase();
  if (rest !== "" && restLower !== "not found" && restLower !== "internal server error") return rest;

  for (const [code, shown] of STATUS_TEXTS) {
    if (status === code || text.includes(code)) return shown;
  }

  const characters = Array.from(text);
  if (characters.length > MAX_PLAIN_LENGTH) return `${characters.slice(0, MAX_PLAIN_LENGTH).join("")}...`;
  return text;
}
