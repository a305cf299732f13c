import { after, before, beforeEach, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";

let c: Client;
let token: string;
before(async () => {
  c = await startClient();
});
beforeEach(async () => {
  await c.reset();
  token = (await c.login()).accessToken;
});
after(() => c.close());

const faults = (list: unknown) => c.api("POST", "/__stand-in/faults", { json: list });

describe("faults", () => {
  test("a fault with times hits exactly that many requests", async () => {
    assert.equal((await faults([{ method: "GET", path: "/api/songs", status: 500, message: "服务暂时不可用", times: 2 }])).status, 200);
    for (let i = 0; i < 2; i++) {
      const reply = await c.api("GET", "/api/songs?pageNum=1", { token });
      assert.equal(reply.status, 500);
      assert.deepEqual(reply.body, { code: 500, message: "服务暂时不可用", data: null });
    }
    assert.equal((await c.api("GET", "/api/songs", { token })).status, 200);
    assert.deepEqual((await c.api("GET", "/__stand-in/faults")).body.data, []);
  });

  test("without times a fault stays", async () => {
    await faults([{ path: "/api/stats", status: 503 }]);
    for (let i = 0; i < 3; i++) assert.equal((await c.api("GET", "/api/stats", { token })).status, 503);
  });

  const matching: { name: string; fault: Record<string, unknown>; method: string; path: string; hit: boolean }[] = [
    { name: "other method", fault: { method: "POST", path: "/api/songs", status: 500 }, method: "GET", path: "/api/songs", hit: false },
    {
      name: "method in lower case",
      fault: { method: "get", path: "/api/songs", status: 500 },
      method: "GET",
      path: "/api/songs",
      hit: true,
    },
    {
      name: "any method when absent",
      fault: { path: "/api/favorites/502", status: 500 },
      method: "POST",
      path: "/api/favorites/502",
      hit: true,
    },
    { name: "query ignored", fault: { path: "/api/songs", status: 500 }, method: "GET", path: "/api/songs?keyword=x", hit: true },
    { name: "path must match exactly", fault: { path: "/api/songs", status: 500 }, method: "GET", path: "/api/songs/501", hit: false },
    { name: "trailing slash is another path", fault: { path: "/api/songs/", status: 500 }, method: "GET", path: "/api/songs", hit: false },
  ];
  for (const m of matching) {
    test(`matching: ${m.name}`, async () => {
      await faults([m.fault]);
      const reply = await c.api(m.method, m.path, { token, json: m.method === "POST" ? {} : undefined });
      assert.equal(reply.status === 500, m.hit);
    });
  }

  test("an envelope code without a status answers HTTP 200 with that code", async () => {
    await faults([{ path: "/api/spaces/1/members", code: 403, message: "只有空间所有者可以查看成员", times: 1 }]);
    const reply = await c.api("GET", "/api/spaces/1/members", { token });
    assert.equal(reply.status, 200);
    assert.deepEqual(reply.body, { code: 403, message: "只有空间所有者可以查看成员", data: null });
  });

  test("a fault can hit a file body", async () => {
    await faults([{ path: "/api/songs/501/stream", status: 403, message: "无权访问该空间", times: 1 }]);
    assert.equal((await c.request("GET", "/api/songs/501/stream", { token })).status, 403);
    assert.equal((await c.request("GET", "/api/songs/501/stream", { token })).status, 200);
  });

  test("a delay alone slows the request and then serves it", async () => {
    await faults([{ path: "/api/health", delayMs: 150, times: 1 }]);
    const started = Date.now();
    const reply = await c.api("GET", "/api/health");
    assert.ok(Date.now() - started >= 140);
    assert.equal(reply.body.code, 200);
  });

  test("a dropped reply sends half of its body and then cuts the connection", async () => {
    const whole = Buffer.from(await (await c.request("GET", "/api/songs/501/stream", { token })).arrayBuffer());
    await faults([{ path: "/api/songs/501/stream", dropMidway: true, times: 1 }]);
    const reply = await c.request("GET", "/api/songs/501/stream", { token });
    assert.equal(reply.status, 200);
    assert.equal(reply.headers.get("content-length"), String(whole.length));
    await assert.rejects(reply.arrayBuffer());
    assert.equal((await c.request("GET", "/api/songs/501/stream", { token })).status, 200);
  });

  test("a restart refuses connections for a while, then serves the same data and sessions", async () => {
    assert.equal((await c.api("POST", "/__stand-in/restart", { json: { downMs: 400 } })).status, 200);
    await new Promise((r) => setTimeout(r, 100));
    await assert.rejects(fetch(`${c.url}/api/health`));
    let up = false;
    for (let i = 0; i < 50 && !up; i++) {
      await new Promise((r) => setTimeout(r, 100));
      up = await fetch(`${c.url}/api/health`).then(
        (r) => r.ok,
        () => false,
      );
    }
    assert.ok(up, "the stand-in is back");
    assert.equal((await c.api("GET", "/api/songs", { token })).status, 200, "the token from before the restart still works");
  });

  test("the first matching fault wins and both are kept in order", async () => {
    await faults([
      { path: "/api/space", status: 500, times: 1 },
      { path: "/api/space", status: 502, times: 1 },
    ]);
    assert.equal((await c.api("GET", "/api/space", { token })).status, 500);
    assert.equal((await c.api("GET", "/api/space", { token })).status, 502);
    assert.equal((await c.api("GET", "/api/space", { token })).status, 200);
  });

  const invalid: { name: string; body: unknown }[] = [
    { name: "not a list", body: "boom" },
    { name: "no path", body: [{ status: 500 }] },
    { name: "relative path", body: [{ path: "api/songs", status: 500 }] },
    { name: "status out of range", body: [{ path: "/api/songs", status: 99 }] },
    { name: "times as text", body: [{ path: "/api/songs", status: 500, times: "twice" }] },
  ];
  for (const i of invalid) {
    test(`refused fault list: ${i.name}`, async () => {
      assert.equal((await faults(i.body)).status, 400);
      assert.deepEqual((await c.api("GET", "/__stand-in/faults")).body.data, []);
    });
  }
});

describe("log", () => {
  test("records method, raw path, query, headers and JSON body in order", async () => {
    await c.api("POST", "/__stand-in/reset");
    const auth = await c.login();
    await c.api("GET", "/api/songs?pageNum=1&keyword=%E5%A4%9C&genre=ROCK", { token: auth.accessToken });
    await c.api("GET", "/api/subscription/orders/A%2FB", { token: auth.accessToken });
    const log = (await c.api("GET", "/__stand-in/log")).body.data;
    assert.deepEqual(
      log.map((e: any) => `${e.method} ${e.path}`),
      ["POST /api/auth/login", "GET /api/songs", "GET /api/subscription/orders/A%2FB"],
    );
    assert.deepEqual(log[0].body, { phone: "13800138000", password: "orvale-demo-1", loginType: "password" });
    assert.deepEqual(log[1].query, { pageNum: "1", keyword: "夜", genre: "ROCK" });
    assert.equal(log[1].headers.authorization, `Bearer ${auth.accessToken}`);
    assert.equal(log[1].body, undefined);
  });

  test("control requests and preflights are not logged", async () => {
    await c.api("POST", "/__stand-in/reset");
    await fetch(`${c.url}/api/songs`, {
      method: "OPTIONS",
      headers: { Origin: "orvale://localhost", "Access-Control-Request-Method": "GET" },
    });
    await c.api("GET", "/__stand-in/faults");
    assert.deepEqual((await c.api("GET", "/__stand-in/log")).body.data, []);
  });
});

describe("reset", () => {
  test("brings back the seed and drops faults, log and tokens", async () => {
    await c.api("DELETE", "/api/songs/501", { token });
    await c.api("PUT", "/api/spaces/1", { token, json: { name: "改名" } });
    await faults([{ path: "/api/health", status: 500 }]);
    assert.equal((await c.api("POST", "/__stand-in/reset")).status, 200);
    assert.equal((await c.api("GET", "/api/health")).status, 200);
    assert.deepEqual(
      (await c.api("GET", "/__stand-in/log")).body.data.map((e: any) => e.path),
      ["/api/health"],
    );
    assert.equal((await c.api("GET", "/api/songs", { token })).status, 401);
    const fresh = (await c.login()).accessToken;
    assert.equal((await c.api("GET", "/api/songs", { token: fresh })).body.data.total, 6);
    assert.equal((await c.api("GET", "/api/space", { token: fresh })).body.data.name, "我的音乐空间");
  });

  test("the seeded audio is the same after a reset", async () => {
    const before = Buffer.from(await (await c.request("GET", "/api/songs/502/stream", { token })).arrayBuffer());
    await c.reset();
    const fresh = (await c.login()).accessToken;
    const after = Buffer.from(await (await c.request("GET", "/api/songs/502/stream", { token: fresh })).arrayBuffer());
    assert.ok(before.equals(after));
  });

  test("an unknown control path is a 404", async () => {
    assert.equal((await c.api("POST", "/__stand-in/explode")).status, 404);
  });
});
