// The stand-in's HTTP server: CORS on every reply, the test control under /__stand-in/,
// scripted faults, the request log and the /api/ resources.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { ApiError, RawBody, Router, readBody, type Ctx, type LoggedPart, type RequestBody } from "./http.ts";
import { createSeedState } from "./seed.ts";
import type { PaymentSettings, State } from "./state.ts";
import { setPublicBase } from "./views.ts";
import { registerAuth } from "./routes/auth.ts";
import { registerSpaces } from "./routes/spaces.ts";
import { registerCatalogue } from "./routes/catalogue.ts";
import { registerLibrary } from "./routes/library.ts";
import { registerUser } from "./routes/user.ts";
import { registerSubscription } from "./routes/subscription.ts";
import { registerMisc } from "./routes/misc.ts";
import { registerMedia } from "./routes/media.ts";

export interface Fault {
  method?: string;
  path: string;
  status?: number;
  code?: number;
  message?: string;
  delayMs?: number;
  /** How many requests it still hits; absent = every one. */
  times?: number;
  /** Answer as usual but cut the connection after half of the body (a dropped download). */
  dropMidway?: boolean;
}

export interface LogEntry {
  method: string;
  path: string;
  query: Record<string, string | string[]>;
  headers: Record<string, string>;
  body?: unknown;
  parts?: LoggedPart[];
  /** Milliseconds since 1970 when the request arrived and when its reply was finished (0 until then). */
  startedAt: number;
  /** The reply's status, once it is finished. */
  status?: number;
  endedAt: number;
}

const EXPOSED_HEADERS = "Content-Disposition, Content-Length, Content-Range, Content-Type, Accept-Ranges";
const ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS, HEAD";

function applyCors(req: IncomingMessage, res: ServerResponse): void {
  const origin = req.headers.origin;
  res.setHeader("Access-Control-Allow-Origin", origin ? String(origin) : "*");
  res.setHeader("Vary", "Origin");
  res.setHeader("Access-Control-Expose-Headers", EXPOSED_HEADERS);
}

function sendJson(res: ServerResponse, status: number, payload: unknown): void {
  const body = Buffer.from(JSON.stringify(payload), "utf8");
  res.statusCode = status;
  res.setHeader("Content-Type", "application/json; charset=utf-8");
  res.setHeader("Content-Length", body.length);
  res.end(body);
}

function envelope(code: number, message: string, data: unknown) {
  return { code, message, data: data === undefined ? null : data };
}

/** Sends the headers and the first half of the reply, then drops the connection. */
function sendHalfAndDrop(res: ServerResponse, status: number, contentType: string, bytes: Buffer): void {
  res.statusCode = status;
  res.setHeader("Content-Type", contentType);
  res.setHeader("Content-Length", bytes.length);
  res.flushHeaders();
  res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => {
    setTimeout(() => res.socket?.destroy(), 50);
  });
}

function sendRaw(req: IncomingMessage, res: ServerResponse, raw: RawBody): void {
  const bytes = raw.media.bytes;
  res.setHeader("Content-Type", raw.media.contentType);
  res.setHeader("Cache-Control", "private, no-store");
  if (raw.options.attachment) {
    res.setHeader("Content-Disposition", `inline; filename*=UTF-8''${encodeURIComponent(raw.media.fileName)}`);
  }
  if (raw.options.ranges) res.setHeader("Accept-Ranges", "bytes");
  const range = raw.options.ranges ? req.headers.range : undefined;
  if (range) {
    const match = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
    let start = -1;
    let end = bytes.length - 1;
    if (match && (match[1] || match[2])) {
      if (match[1]) {
        start = Number(match[1]);
        if (match[2]) end = Math.min(Number(match[2]), bytes.length - 1);
      } else {
        start = Math.max(0, bytes.length - Number(match[2]));
      }
    }
    if (start < 0 || start > end || start >= bytes.length) {
      res.statusCode = 416;
      res.setHeader("Content-Range", `bytes */${bytes.length}`);
      res.end();
      return;
    }
    res.statusCode = 206;
    res.setHeader("Content-Range", `bytes ${start}-${end}/${bytes.length}`);
    res.setHeader("Content-Length", end - start + 1);
    res.end(req.method === "HEAD" ? undefined : bytes.subarray(start, end + 1));
    return;
  }
  res.statusCode = 200;
  res.setHeader("Content-Length", bytes.length);
  res.end(req.method === "HEAD" ? undefined : bytes);
}

function queryRecord(query: URLSearchParams): Record<string, string | string[]> {
  const out: Record<string, string | string[]> = {};
  for (const key of new Set(query.keys())) {
    const values = query.getAll(key);
    out[key] = values.length === 1 ? values[0]! : values;
  }
  return out;
}

function headerRecord(req: IncomingMessage): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(req.headers)) {
    if (value !== undefined) out[key] = Array.isArray(value) ? value.join(", ") : value;
  }
  return out;
}

function validFaults(input: unknown): Fault[] {
  const list = Array.isArray(input) ? input : input && typeof input === "object" ? [input] : undefined;
  if (!list) throw new ApiError(400, "faults must be a JSON array");
  return list.map((item, index) => {
    if (!item || typeof item !== "object") throw new ApiError(400, `fault ${index} is not an object`);
    const f = item as Record<string, unknown>;
    if (typeof f.path !== "string" || !f.path.startsWith("/")) throw new ApiError(400, `fault ${index} needs a path beginning with /`);
    const num = (key: string) => {
      const v = f[key];
      if (v === undefined || v === null) return undefined;
      if (typeof v !== "number" || !Number.isFinite(v)) throw new ApiError(400, `fault ${index}: ${key} must be a number`);
      return v;
    };
    const fault: Fault = { path: f.path };
    if (typeof f.method === "string" && f.method) fault.method = f.method.toUpperCase();
    const status = num("status");
    if (status !== undefined) {
      if (!Number.isInteger(status) || status < 200 || status > 599) throw new ApiError(400, `fault ${index}: status must be 200-599`);
      fault.status = status;
    }
    const code = num("code");
    if (code !== undefined) fault.code = code;
    if (typeof f.message === "string") fault.message = f.message;
    const delay = num("delayMs");
    if (delay !== undefined) fault.delayMs = Math.max(0, delay);
    const times = num("times");
    if (times !== undefined) fault.times = Math.max(0, Math.floor(times));
    if (f.dropMidway === true) fault.dropMidway = true;
    return fault;
  });
}

export interface StandIn {
  server: Server;
  url: string;
  port: number;
  state(): State;
  close(): Promise<void>;
}

export interface StandInOptions {
  port?: number;
  host?: string;
}

export async function startStandIn(options: StandInOptions = {}): Promise<StandIn> {
  const host = options.host ?? "127.0.0.1";
  let state = createSeedState();
  let faults: Fault[] = [];
  let log: LogEntry[] = [];
  // Set once the server listens: goes down for a while and comes back on the same port with the
  // same data, as a restarted service with its own storage would.
  let restart: (downMs: number) => void = () => undefined;

  const router = new Router();
  registerAuth(router);
  registerSpaces(router);
  registerCatalogue(router);
  registerLibrary(router);
  registerUser(router);
  registerSubscription(router);
  registerMisc(router);
  registerMedia(router);

  function takeFault(method: string, rawPath: string): Fault | undefined {
    const index = faults.findIndex((f) => (!f.method || f.method === method) && f.path === rawPath);
    if (index < 0) return undefined;
    const fault = faults[index]!;
    if (fault.times !== undefined) {
      fault.times -= 1;
      if (fault.times <= 0) faults.splice(index, 1);
    }
    return fault;
  }

  /** The payment configuration with the given fields replaced; unknown or ill-typed fields are refused. */
  function paymentSettingsFrom(current: PaymentSettings, json: unknown): PaymentSettings {
    if (!json || typeof json !== "object" || Array.isArray(json)) throw new ApiError(400, "payment-config takes an object");
    const next = { ...current };
    for (const [key, value] of Object.entries(json as Record<string, unknown>)) {
      if ((key === "mockEnabled" || key === "devConfirmEnabled") && typeof value === "boolean") next[key] = value;
      else if (key === "defaultPayMethod" && typeof value === "string") next.defaultPayMethod = value;
      else if (key === "availablePayMethods" && Array.isArray(value) && value.every((v) => typeof v === "string"))
        next.availablePayMethods = [...value];
      else if (key === "orderLifetimeMs" && typeof value === "number" && Number.isFinite(value)) next.orderLifetimeMs = value;
      else throw new ApiError(400, `payment-config: bad field ${key}`);
    }
    return next;
  }

  async function control(req: IncomingMessage, res: ServerResponse, rawPath: string, body: RequestBody): Promise<void> {
    const method = req.method ?? "GET";
    if (rawPath === "/__stand-in/reset" && method === "POST") {
      state = createSeedState();
      faults = [];
      log = [];
      sendJson(res, 200, envelope(200, "ok", null));
    } else if (rawPath === "/__stand-in/faults" && method === "POST") {
      const added = validFaults(body.json);
      faults.push(...added);
      sendJson(res, 200, envelope(200, "ok", faults));
    } else if (rawPath === "/__stand-in/faults" && method === "GET") {
      sendJson(res, 200, envelope(200, "ok", faults));
    } else if (rawPath === "/__stand-in/faults" && method === "DELETE") {
      faults = [];
      sendJson(res, 200, envelope(200, "ok", []));
    } else if (rawPath === "/__stand-in/restart" && method === "POST") {
      const downMs = Number((body.json as { downMs?: unknown } | undefined)?.downMs ?? 1000);
      if (!Number.isFinite(downMs) || downMs < 0 || downMs > 60_000) throw new ApiError(400, "downMs must be 0-60000");
      res.setHeader("Connection", "close");
      sendJson(res, 200, envelope(200, "ok", { downMs }));
      res.on("finish", () => restart(downMs));
    } else if (rawPath === "/__stand-in/payment-config" && method === "POST") {
      state.payment = paymentSettingsFrom(state.payment, body.json);
      sendJson(res, 200, envelope(200, "ok", state.payment));
    } else if (rawPath === "/__stand-in/log" && method === "GET") {
      sendJson(res, 200, envelope(200, "ok", log));
    } else if (rawPath === "/__stand-in/log" && method === "DELETE") {
      log = [];
      sendJson(res, 200, envelope(200, "ok", []));
    } else {
      throw new ApiError(404, `no control endpoint ${method} ${rawPath}`);
    }
  }

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    applyCors(req, res);
    const method = (req.method ?? "GET").toUpperCase();
    const rawUrl = req.url ?? "/";
    const q = rawUrl.indexOf("?");
    const rawPath = q >= 0 ? rawUrl.slice(0, q) : rawUrl;
    const query = new URLSearchParams(q >= 0 ? rawUrl.slice(q + 1) : "");
    const startedAt = Date.now();

    if (method === "OPTIONS") {
      const requested = req.headers["access-control-request-headers"];
      res.setHeader("Access-Control-Allow-Methods", ALLOWED_METHODS);
      res.setHeader("Access-Control-Allow-Headers", requested ? String(requested) : "Authorization, Content-Type");
      res.setHeader("Access-Control-Max-Age", "600");
      if (req.headers["access-control-request-private-network"]) res.setHeader("Access-Control-Allow-Private-Network", "true");
      res.statusCode = 204;
      res.end();
      req.resume();
      return;
    }

    let body: RequestBody;
    try {
      body = await readBody(req);
    } catch (error) {
      const e = error instanceof ApiError ? error : new ApiError(400, "无法读取请求内容");
      res.setHeader("Connection", "close");
      sendJson(res, e.status, envelope(e.code, e.message, null));
      return;
    }

    if (rawPath.startsWith("/__stand-in/")) {
      await control(req, res, rawPath, body);
      return;
    }

    const entry: LogEntry = { method, path: rawPath, query: queryRecord(query), headers: headerRecord(req), startedAt, endedAt: 0 };
    res.once("finish", () => {
      entry.endedAt = Date.now();
      entry.status = res.statusCode;
    });
    if (body.parts) entry.parts = body.parts;
    else if (body.json !== undefined) entry.body = body.json;
    else if (body.text !== undefined) entry.body = body.text;
    log.push(entry);

    const fault = takeFault(method, rawPath);
    if (fault?.delayMs) await new Promise((r) => setTimeout(r, fault.delayMs));
    if (fault && (fault.status !== undefined || fault.code !== undefined)) {
      const status = fault.status ?? 200;
      const code = fault.code ?? status;
      sendJson(res, status, envelope(code, fault.message ?? (code === 200 ? "ok" : "模拟故障"), null));
      return;
    }

    const found = router.match(method === "HEAD" ? "GET" : method, rawPath);
    if (found === undefined) throw new ApiError(404, `接口不存在：${rawPath}`);
    if (found === "method") throw new ApiError(405, `不支持的请求方法：${method}`);
    const ctx: Ctx = { req, res, method, rawPath, query, params: found.params, body, state };
    const result = await found.handler(ctx);
    if (fault?.dropMidway) {
      if (result instanceof RawBody) sendHalfAndDrop(res, 200, result.media.contentType, Buffer.from(result.media.bytes));
      else
        sendHalfAndDrop(res, 200, "application/json; charset=utf-8", Buffer.from(JSON.stringify(envelope(200, "success", result)), "utf8"));
      return;
    }
    if (result instanceof RawBody) sendRaw(req, res, result);
    else sendJson(res, 200, envelope(200, "success", result));
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (error instanceof ApiError) {
        sendJson(res, error.status, envelope(error.code, error.message, null));
      } else {
        sendJson(res, 500, envelope(500, "服务器内部错误", null));
        console.error(error);
      }
    });
  });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 18080, host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const port = (server.address() as AddressInfo).port;
  const url = `http://${host}:${port}`;
  setPublicBase(url);
  restart = (downMs) => {
    server.close(() => {
      setTimeout(() => server.listen(port, host), downMs);
    });
    server.closeAllConnections();
  };
  return {
    server,
    url,
    port,
    state: () => state,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
