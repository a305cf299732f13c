// Test helpers: a scripted stand-in for the remote service at the fetch edge.
import { vi } from "vitest";

export interface SentRequest {
  url: URL;
  method: string;
  headers: Headers;
  body: BodyInit | null | undefined;
}

export interface ScriptedReply {
  status?: number;
  statusText?: string;
  body?: string | Blob;
  headers?: Record<string, string>;
}

export function envelope(data: unknown, code = 200, message = "ok"): ScriptedReply {
  return { body: JSON.stringify({ code, message, data }) };
}

/** Replaces fetch; each call takes the next reply (the last one repeats). */
export function scriptFetch(...replies: Array<ScriptedReply | ((request: SentRequest) => ScriptedReply)>) {
  const sent: SentRequest[] = [];
  const fetchStub = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const request: SentRequest = {
      url: new URL(String(input)),
      method: init.method ?? "GET",
      headers: new Headers(init.headers),
      body: init.body,
    };
    sent.push(request);
    const scripted = replies[Math.min(sent.length - 1, replies.length - 1)] ?? envelope(null);
    const reply = typeof scripted === "function" ? scripted(request) : scripted;
    const status = reply.status ?? 200;
    const bodyless = status === 204 || status === 205 || status === 304;
    return new Response(bodyless ? null : (reply.body ?? ""), {
      status,
      statusText: reply.statusText ?? "",
      headers: reply.headers,
    });
  });
  vi.stubGlobal("fetch", fetchStub);
  return { sent, fetchStub, last: () => sent[sent.length - 1] };
}

/** Collects the page events the service client raises. */
export function recordEvents(names: string[]) {
  const seen: Array<{ name: string; detail: unknown }> = [];
  const listeners = names.map((name) => {
    const listener = (event: Event) => seen.push({ name, detail: (event as CustomEvent).detail });
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  });
  return { seen, stop: () => listeners.forEach((stop) => stop()) };
}
