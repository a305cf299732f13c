// Request context, reply helpers, body reading and a small path router.
import type { IncomingMessage, ServerResponse } from "node:http";
import { createHash } from "node:crypto";
import Busboy from "busboy";
import type { MediaBody, State } from "./state.ts";

/** A failure the service reports: HTTP status, envelope code and its message. */
export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly code: number = status,
  ) {
    super(message);
  }
}

export interface FilePart {
  name: string;
  fileName: string;
  contentType: string;
  bytes: Buffer;
}

export type LoggedPart =
  { name: string; value: string } | { name: string; fileName: string; contentType: string; size: number; sha256: string };

export interface RequestBody {
  /** Parsed JSON body, or undefined when there is none. */
  json: unknown;
  /** Raw text of a body that is neither JSON nor multipart. */
  text: string | undefined;
  /** Multipart parts in the order they arrived. */
  parts: LoggedPart[] | undefined;
  fields: Map<string, string>;
  files: Map<string, FilePart>;
}

export interface Ctx {
  req: IncomingMessage;
  res: ServerResponse;
  method: string;
  /** The path as sent, without the query. */
  rawPath: string;
  query: URLSearchParams;
  params: Record<string, string>;
  body: RequestBody;
  state: State;
}

/** A reply that is sent as a plain body instead of the JSON envelope. */
export class RawBody {
  constructor(
    readonly media: MediaBody,
    readonly options: { ranges?: boolean; attachment?: boolean } = {},
  ) {}
}

export type Handler = (ctx: Ctx) => unknown | Promise<unknown>;

interface Route {
  method: string;
  segments: string[];
  handler: Handler;
}

export class Router {
  private routes: Route[] = [];

  add(method: string, pattern: string, handler: Handler): void {
    this.routes.push({ method, segments: pattern.split("/").filter(Boolean), handler });
  }

  get(p: string, h: Handler) {
    this.add("GET", p, h);
  }
  post(p: string, h: Handler) {
    this.add("POST", p, h);
  }
  put(p: string, h: Handler) {
    this.add("PUT", p, h);
  }
  delete(p: string, h: Handler) {
    this.add("DELETE", p, h);
  }

  /**
   * Finds the route for a raw path. Segments are decoded one by one, so an encoded "/"
   * inside an order number stays inside its segment. Literal segments win over
   * parameters, so "/api/spaces/invitations/accept" is not read as a space id.
   */
  match(method: string, rawPath: string): { handler: Handler; params: Record<string, string> } | "method" | undefined {
    let segments: string[];
    try {
      segments = rawPath
        .split("/")
        .filter(Boolean)
        .map((s) => decodeURIComponent(s));
    } catch {
      return undefined;
    }
    let best: { route: Route; params: Record<string, string>; literals: number } | undefined;
    let pathMatched = false;
    for (const route of this.routes) {
      if (route.segments.length !== segments.length) continue;
      const params: Record<string, string> = {};
      let literals = 0;
      let ok = true;
      for (let i = 0; i < segments.length; i++) {
        const pattern = route.segments[i]!;
        if (pattern.startsWith(":")) params[pattern.slice(1)] = segments[i]!;
        else if (pattern === segments[i]) literals++;
        else {
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      pathMatched = true;
      if (route.method !== method) continue;
      if (!best || literals > best.literals) best = { route, params, literals };
    }
    if (best) return { handler: best.route.handler, params: best.params };
    return pathMatched ? "method" : undefined;
  }
}

export const MAX_BODY_BYTES = 512 * 1024 * 1024;

function readWhole(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new ApiError(413, "上传内容过大"));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

function readMultipart(req: IncomingMessage, body: RequestBody): Promise<void> {
  return new Promise((resolve, reject) => {
    let parser: Busboy.Busboy;
    try {
      parser = Busboy({ headers: req.headers, limits: { fileSize: MAX_BODY_BYTES }, defParamCharset: "utf8" });
    } catch {
      reject(new ApiError(400, "无法解析上传内容"));
      return;
    }
    const parts: LoggedPart[] = [];
    body.parts = parts;
    parser.on("field", (name, value) => {
      parts.push({ name, value });
      body.fields.set(name, value);
    });
    parser.on("file", (name, stream, info) => {
      const chunks: Buffer[] = [];
      const fileName = info.filename ?? "";
      // Logged in arrival order; the size is known once the part has ended.
      const logged = { name, fileName, contentType: info.mimeType, size: 0, sha256: "" };
      parts.push(logged);
      // The digest lets a test prove that a file's bytes arrived unchanged without fetching them.
      const digest = createHash("sha256");
      stream.on("data", (chunk: Buffer) => {
        chunks.push(chunk);
        digest.update(chunk);
      });
      stream.on("limit", () => reject(new ApiError(413, "上传内容过大")));
      stream.on("end", () => {
        const bytes = Buffer.concat(chunks);
        logged.size = bytes.length;
        logged.sha256 = digest.digest("hex");
        body.files.set(name, { name, fileName, contentType: info.mimeType, bytes });
      });
    });
    parser.on("error", () => reject(new ApiError(400, "无法解析上传内容")));
    parser.on("close", () => resolve());
    // A client that goes away mid-upload must not leave the request pending.
    req.on("aborted", () => reject(new ApiError(400, "上传已中断")));
    req.on("error", () => reject(new ApiError(400, "上传已中断")));
    req.pipe(parser);
  });
}

export async function readBody(req: IncomingMessage): Promise<RequestBody> {
  const body: RequestBody = { json: undefined, text: undefined, parts: undefined, fields: new Map(), files: new Map() };
  if (req.method === "GET" || req.method === "HEAD" || req.method === "OPTIONS") {
    req.resume();
    return body;
  }
  const type = String(req.headers["content-type"] ?? "").toLowerCase();
  if (type.startsWith("multipart/form-data")) {
    await readMultipart(req, body);
    return body;
  }
  const raw = await readWhole(req);
  if (raw.length === 0) return body;
  const text = raw.toString("utf8");
  try {
    body.json = JSON.parse(text);
  } catch {
    body.text = text;
  }
  return body;
}

/** Reads the JSON body as an object; a body of another kind is refused. */
export function jsonObject(ctx: Ctx): Record<string, unknown> {
  const json = ctx.body.json;
  if (json === undefined && ctx.body.text === undefined) return {};
  if (json === null || typeof json !== "object" || Array.isArray(json)) throw new ApiError(400, "请求体必须是 JSON 对象");
  return json as Record<string, unknown>;
}

export function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : typeof value === "number" ? String(value) : "";
}

/** A whole number from a JSON value or a decimal text; undefined when absent or unreadable. */
export function wholeNumber(value: unknown): number | undefined {
  if (typeof value === "number" && Number.isSafeInteger(value)) return value;
  if (typeof value === "string" && /^\s*-?\d+\s*$/.test(value)) {
    const n = Number(value);
    return Number.isSafeInteger(n) ? n : undefined;
  }
  return undefined;
}

export function idParam(ctx: Ctx, name: string): number {
  const raw = ctx.params[name] ?? "";
  if (!/^\d+$/.test(raw)) throw new ApiError(400, `参数 ${name} 无效`);
  const n = Number(raw);
  if (!Number.isSafeInteger(n)) throw new ApiError(400, `参数 ${name} 无效`);
  return n;
}

/** Page parameters: pageNum from 1, pageSize from 1 to 5000 (the upload page checks against 5000 songs at once). */
export function paging(ctx: Ctx, defaultSize: number): { pageNum: number; pageSize: number } {
  const num = wholeNumber(ctx.query.get("pageNum") ?? undefined);
  const size = wholeNumber(ctx.query.get("pageSize") ?? undefined);
  return {
    pageNum: num !== undefined && num >= 1 ? num : 1,
    pageSize: size !== undefined && size >= 1 ? Math.min(size, 5000) : defaultSize,
  };
}

export function page<T>(items: T[], pageNum: number, pageSize: number): { list: T[]; total: number; pageNum: number; pageSize: number } {
  const start = (pageNum - 1) * pageSize;
  return { list: items.slice(start, start + pageSize), total: items.length, pageNum, pageSize };
}

/** Upper bound for `limit`/`top` query values. */
export function limitParam(ctx: Ctx, name: string, fallback: number, max = 500): number {
  const n = wholeNumber(ctx.query.get(name) ?? undefined);
  if (n === undefined || n < 1) return fallback;
  return Math.min(n, max);
}
