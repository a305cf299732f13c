// Starts a stand-in on a free loopback port and talks to it over real HTTP.
import { startStandIn, type StandIn } from "../src/server.ts";
import { SEED_ACCOUNT } from "../src/seed.ts";

export interface Reply<T = unknown> {
  status: number;
  headers: Headers;
  body: { code: number; message: string; data: T };
}

export interface Client {
  standIn: StandIn;
  url: string;
  request(
    method: string,
    path: string,
    init?: { token?: string; json?: unknown; form?: FormData; headers?: Record<string, string> },
  ): Promise<Response>;
  api<T = any>(
    method: string,
    path: string,
    init?: { token?: string; json?: unknown; form?: FormData; headers?: Record<string, string> },
  ): Promise<Reply<T>>;
  login(
    phone?: string,
    password?: string,
  ): Promise<{ accessToken: string; refreshToken: string; spaceId: number; userId: number; role: string; expiresIn: number }>;
  reset(): Promise<void>;
  close(): Promise<void>;
}

export async function startClient(): Promise<Client> {
  const standIn = await startStandIn({ port: 0 });
  const url = standIn.url;
  const request: Client["request"] = (method, path, init = {}) => {
    const headers: Record<string, string> = { ...(init.headers ?? {}) };
    if (init.token) headers.Authorization = `Bearer ${init.token}`;
    let body: string | FormData | undefined;
    if (init.form) body = init.form;
    else if (init.json !== undefined) {
      body = JSON.stringify(init.json);
      headers["Content-Type"] ??= "application/json; charset=utf-8";
    }
    return fetch(url + path, { method, headers, body });
  };
  const api: Client["api"] = async (method, path, init) => {
    const res = await request(method, path, init);
    const text = await res.text();
    return { status: res.status, headers: res.headers, body: text ? JSON.parse(text) : undefined };
  };
  const login: Client["login"] = async (phone = SEED_ACCOUNT.phone, password = SEED_ACCOUNT.password) => {
    const reply = await api("POST", "/api/auth/login", { json: { phone, password, loginType: "password" } });
    if (reply.body.code !== 200) throw new Error(`login failed: ${reply.body.message}`);
    return reply.body.data;
  };
  return {
    standIn,
    url,
    request,
    api,
    login,
    reset: async () => {
      await request("POST", "/__stand-in/reset");
    },
    close: () => standIn.close(),
  };
}
