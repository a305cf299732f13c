// Roles of the seeded accounts changed straight at the stand-in, as another member would from a
// window of their own.
import { SEEDED_PASSWORD, SEEDED_PHONE } from "../fixtures";

const SECOND_PHONE = "13800138001";
const SECOND_PASSWORD = "orvale-demo-2";

async function call(base: string, token: string, method: string, path: string, json?: unknown): Promise<unknown> {
  const reply = await fetch(base + path, {
    method,
    headers: { Authorization: `Bearer ${token}`, ...(json === undefined ? {} : { "Content-Type": "application/json" }) },
    body: json === undefined ? undefined : JSON.stringify(json),
  });
  const body = (await reply.json()) as { code: number; message: string; data: unknown };
  if (body.code !== 200) throw new Error(`${method} ${path}: ${body.message}`);
  return body.data;
}

async function tokenOf(base: string, phone: string, password: string): Promise<string> {
  const reply = await fetch(`${base}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ phone, password, loginType: "password" }),
  });
  return ((await reply.json()) as { data: { accessToken: string } }).data.accessToken;
}

/**
 * Makes the seeded account a viewer of its own space (space 1, the one that holds the songs): it
 * hands the space to the second account, which then makes it a viewer. The service's lists say
 * so from then on, as they would for a real viewer.
 */
export async function makeSeededAccountViewer(base: string): Promise<void> {
  const first = await tokenOf(base, SEEDED_PHONE, SEEDED_PASSWORD);
  const members = (await call(base, first, "GET", "/api/spaces/1/members")) as Array<{ userId: number; phone: string }>;
  const idOf = (phone: string) => members.find((member) => member.phone === phone)!.userId;
  await call(base, first, "PUT", `/api/spaces/1/members/${idOf(SECOND_PHONE)}/owner`, {});
  const second = await tokenOf(base, SECOND_PHONE, SECOND_PASSWORD);
  await call(base, second, "PUT", `/api/spaces/1/members/${idOf(SEEDED_PHONE)}/role`, { role: "VIEWER" });
}
