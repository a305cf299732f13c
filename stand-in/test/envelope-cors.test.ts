import { after, before, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";

let c: Client;
let token: string;
before(async () => {
  c = await startClient();
  token = (await c.login()).accessToken;
});
after(() => c.close());

describe("reply envelope", () => {
  test("success carries code 200, a message and data", async () => {
    const reply = await c.api("GET", "/api/health");
    assert.equal(reply.status, 200);
    assert.match(reply.headers.get("content-type") ?? "", /^application\/json/);
    assert.deepEqual(Object.keys(reply.body), ["code", "message", "data"]);
    assert.equal(reply.body.code, 200);
  });

  const failures: { name: string; method: string; path: string; json?: unknown; raw?: string; auth?: boolean; status: number }[] = [
    { name: "unknown resource", method: "GET", path: "/api/nothing-here", auth: true, status: 404 },
    { name: "known path, wrong method", method: "PATCH", path: "/api/songs", auth: true, status: 405 },
    { name: "no token", method: "GET", path: "/api/songs", status: 401 },
    { name: "body that is not JSON", method: "POST", path: "/api/playlists", raw: "{name:", auth: true, status: 400 },
    { name: "JSON array where an object is expected", method: "POST", path: "/api/playlists", json: [1], auth: true, status: 400 },
    { name: "missing record", method: "GET", path: "/api/songs/99999", auth: true, status: 404 },
    { name: "non-numeric id", method: "GET", path: "/api/songs/abc", auth: true, status: 400 },
  ];
  for (const f of failures) {
    test(`failure: ${f.name} gives HTTP ${f.status} with the same envelope code`, async () => {
      const headers: Record<string, string> = f.raw ? { "Content-Type": "application/json" } : {};
      const res = await fetch(c.url + f.path, {
        method: f.method,
        headers: {
          ...headers,
          ...(f.auth ? { Authorization: `Bearer ${token}` } : {}),
          ...(f.json ? { "Content-Type": "application/json" } : {}),
        },
        body: f.raw ?? (f.json ? JSON.stringify(f.json) : undefined),
      });
      assert.equal(res.status, f.status);
      const body = await res.json();
      assert.equal(body.code, f.status);
      assert.equal(typeof body.message, "string");
      assert.ok(body.message.length > 0);
      assert.equal(body.data, null);
    });
  }
});

describe("CORS", () => {
  const origins = ["orvale://localhost", "http://127.0.0.1:5173"];

  for (const origin of origins) {
    test(`preflight from ${origin} allows the methods and the headers asked for`, async () => {
      const res = await fetch(`${c.url}/api/songs/501`, {
        method: "OPTIONS",
        headers: {
          Origin: origin,
          "Access-Control-Request-Method": "DELETE",
          "Access-Control-Request-Headers": "authorization,content-type",
        },
      });
      assert.equal(res.status, 204);
      assert.equal(res.headers.get("access-control-allow-origin"), origin);
      const methods = res.headers.get("access-control-allow-methods") ?? "";
      for (const m of ["GET", "POST", "PUT", "DELETE"]) assert.ok(methods.includes(m), `${m} in ${methods}`);
      assert.match(res.headers.get("access-control-allow-headers") ?? "", /authorization/i);
      assert.match(res.headers.get("access-control-allow-headers") ?? "", /content-type/i);
    });
  }

  test("preflight without requested headers still allows Authorization and Content-Type", async () => {
    const res = await fetch(`${c.url}/api/songs`, {
      method: "OPTIONS",
      headers: { Origin: origins[0]!, "Access-Control-Request-Method": "POST" },
    });
    assert.match(res.headers.get("access-control-allow-headers") ?? "", /Authorization/);
    assert.match(res.headers.get("access-control-allow-headers") ?? "", /Content-Type/);
  });

  const replies: { name: string; path: string; auth: boolean; status: number }[] = [
    { name: "a JSON success", path: "/api/spaces", auth: true, status: 200 },
    { name: "a 401", path: "/api/songs", auth: false, status: 401 },
    { name: "a 404", path: "/api/nothing", auth: true, status: 404 },
    { name: "an audio body", path: "/api/songs/501/stream", auth: true, status: 200 },
    { name: "a lyric body", path: "/api/songs/501/lyric", auth: true, status: 200 },
    { name: "a picture body", path: "/api/albums/151/cover", auth: true, status: 200 },
    { name: "a refused picture", path: "/api/albums/151/cover", auth: false, status: 401 },
  ];
  for (const r of replies) {
    test(`${r.name} carries the origin and the exposed headers`, async () => {
      const res = await fetch(c.url + r.path, {
        headers: { Origin: "orvale://localhost", ...(r.auth ? { Authorization: `Bearer ${token}` } : {}) },
      });
      await res.arrayBuffer();
      assert.equal(res.status, r.status);
      assert.equal(res.headers.get("access-control-allow-origin"), "orvale://localhost");
      const exposed = res.headers.get("access-control-expose-headers") ?? "";
      for (const h of ["Content-Disposition", "Content-Length", "Content-Range"]) assert.ok(exposed.includes(h), `${h} exposed`);
    });
  }

  test("a faulted reply carries CORS too", async () => {
    await c.api("POST", "/__stand-in/faults", { json: [{ path: "/api/spaces", status: 503, times: 1 }] });
    const res = await fetch(`${c.url}/api/spaces`, { headers: { Origin: "orvale://localhost", Authorization: `Bearer ${token}` } });
    assert.equal(res.status, 503);
    assert.equal(res.headers.get("access-control-allow-origin"), "orvale://localhost");
  });
});
