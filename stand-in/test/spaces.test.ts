import { after, before, beforeEach, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";
import { GIB, SECOND_ACCOUNT, VERIFICATION_CODE } from "../src/seed.ts";

let c: Client;
let demo: string; // demonstration account, space 1 (OWNER)
let second: string; // second account, space 2 (OWNER)
before(async () => {
  c = await startClient();
});
beforeEach(async () => {
  await c.reset();
  demo = (await c.login()).accessToken;
  second = (await c.login(SECOND_ACCOUNT.phone, SECOND_ACCOUNT.password)).accessToken;
});
after(() => c.close());

async function switchTo(token: string, spaceId: number): Promise<string> {
  const reply = await c.api("POST", `/api/spaces/${spaceId}/switch`, { token, json: {} });
  assert.equal(reply.status, 200, reply.body.message);
  return reply.body.data.accessToken;
}

async function registerThird(): Promise<string> {
  return registerThirdWith("13955556666");
}

async function registerThirdWith(phone: string): Promise<string> {
  await c.api("POST", "/api/auth/captcha/send", { json: { account: phone, scene: "register" } });
  const reply = await c.api("POST", "/api/auth/register", {
    json: { phone, password: "third-pass", confirmPassword: "third-pass", captchaCode: VERIFICATION_CODE },
  });
  return reply.body.data.accessToken;
}

describe("spaces and tokens", () => {
  test("lists every reachable space with role, default flag and quota", async () => {
    const reply = await c.api("GET", "/api/spaces", { token: demo });
    const byId = new Map(reply.body.data.map((s: any) => [s.spaceId, s]));
    assert.deepEqual([...byId.keys()].sort(), [1, 2, 3]);
    const own: any = byId.get(1);
    assert.equal(own.role, "OWNER");
    assert.equal(own.isDefault, 1);
    assert.equal(own.storageLimit, 2 * GIB);
    assert.ok(own.storageUsed > 0);
    assert.equal(typeof own.storageUsedFormatted, "string");
    assert.equal(own.songCount, 6);
    assert.equal((byId.get(2) as any).role, "VIEWER");
    assert.equal((byId.get(3) as any).role, "EDITOR");
    assert.equal((byId.get(2) as any).isDefault, 0);
  });

  test("each switch gives a distinct token bound to its space", async () => {
    const t2 = await switchTo(demo, 2);
    const t3 = await switchTo(demo, 3);
    const t1 = await switchTo(demo, 1);
    assert.equal(new Set([demo, t1, t2, t3]).size, 4);
    const titles = async (t: string) => (await c.api("GET", "/api/songs", { token: t })).body.data.list.map((s: any) => s.title).sort();
    assert.deepEqual(await titles(t2), ["远方的歌", "雨夜"]);
    assert.deepEqual(await titles(t3), ["Demo Take"]);
    assert.deepEqual(await titles(t1), await titles(demo));
    // The older token keeps working in its own space.
    assert.equal((await c.api("GET", "/api/space", { token: t2 })).body.data.spaceId, 2);
  });

  test("the switch reply names the space and the role", async () => {
    const reply = await c.api("POST", "/api/spaces/2/switch", { token: demo, json: {} });
    assert.deepEqual(
      { ...reply.body.data, accessToken: undefined },
      { accessToken: undefined, spaceId: 2, spaceName: "乐队共享空间", role: "VIEWER" },
    );
  });

  test("switching into a space the user does not belong to is refused", async () => {
    const third = await registerThird();
    const reply = await c.api("POST", "/api/spaces/1/switch", { token: third, json: {} });
    assert.equal(reply.status, 403);
    assert.equal(reply.body.message, "无权访问该空间");
  });

  test("a token of a space the user lost gets 403 on space resources only", async () => {
    const t3 = await switchTo(demo, 3);
    assert.equal((await c.api("DELETE", "/api/spaces/3/members/1", { token: second })).status, 200);
    for (const path of ["/api/songs", "/api/singers", "/api/favorites", "/api/stats", "/api/space", "/api/songs/509/stream"]) {
      const reply = await c.api("GET", path, { token: t3 });
      assert.equal(reply.status, 403, path);
      assert.equal(reply.body.message, "无权访问该空间", path);
    }
    const spaces = await c.api("GET", "/api/spaces", { token: t3 });
    assert.equal(spaces.status, 200);
    assert.ok(!spaces.body.data.some((s: any) => s.spaceId === 3));
    assert.equal((await c.api("GET", "/api/user/me", { token: t3 })).status, 200);
    const back = await switchTo(t3, 1);
    assert.equal((await c.api("GET", "/api/songs", { token: back })).status, 200);
  });

  test("default space: set, shown and used by the next sign-in", async () => {
    const reply = await c.api("PUT", "/api/spaces/3/default", { token: demo, json: {} });
    assert.equal(reply.body.data.spaceId, 3);
    assert.equal(reply.body.data.isDefault, 1);
    const again = await c.login();
    assert.equal(again.spaceId, 3);
    assert.equal(again.role, "EDITOR");
  });
});

describe("role rules", () => {
  test("a viewer may browse, favourite and keep playlists but not edit", async () => {
    const viewer = await switchTo(demo, 2);
    const edits: [string, string, unknown?][] = [
      ["POST", "/api/singers", { name: "新歌手" }],
      ["PUT", "/api/singers/201", { name: "改名" }],
      ["DELETE", "/api/singers/201"],
      ["POST", "/api/albums", { title: "X", singerId: 201 }],
      ["PUT", "/api/songs/507", { title: "改名" }],
      ["DELETE", "/api/songs/507"],
      ["DELETE", "/api/albums/251"],
    ];
    for (const [method, path, json] of edits) {
      const reply = await c.api(method, path, { token: viewer, json });
      assert.equal(reply.status, 403, `${method} ${path}`);
      assert.equal(reply.body.message, "当前空间角色没有编辑权限");
    }
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(100)]), "a.mp3");
    form.append("title", "a");
    form.append("singerId", "201");
    assert.equal((await c.api("POST", "/api/songs/upload", { token: viewer, form })).status, 403);

    assert.equal((await c.api("GET", "/api/songs/507", { token: viewer })).status, 200);
    assert.equal((await c.api("POST", "/api/favorites/507", { token: viewer, json: {} })).status, 200);
    assert.equal((await c.api("GET", "/api/favorites/507/status", { token: viewer })).body.data.favorited, true);
    assert.equal((await c.api("POST", "/api/playlists", { token: viewer, json: { name: "我的" } })).status, 200);
  });

  test("owner-only actions refuse an editor with the owner text", async () => {
    const editor = await switchTo(demo, 3);
    const actions: [string, string, unknown?][] = [
      ["PUT", "/api/spaces/3", { name: "新名字" }],
      ["PUT", "/api/spaces/3/quota", { storageLimit: GIB }],
      ["GET", "/api/spaces/3/invitations"],
      ["POST", "/api/spaces/3/invitations", { role: "VIEWER", maxUses: 1, expireHours: 168 }],
      ["DELETE", "/api/spaces/3/members/2"],
      ["PUT", "/api/spaces/3/members/2/role", { role: "VIEWER" }],
      ["PUT", "/api/spaces/3/members/1/owner", {}],
    ];
    for (const [method, path, json] of actions) {
      const reply = await c.api(method, path, { token: editor, json });
      assert.equal(reply.status, 403, `${method} ${path}`);
      assert.match(reply.body.message, /^只有空间所有者可以/);
    }
    // Editing the catalogue is fine for an editor.
    assert.equal((await c.api("POST", "/api/singers", { token: editor, json: { name: "编辑者新增" } })).status, 200);
  });

  test("role change and ownership transfer", async () => {
    assert.equal((await c.api("PUT", "/api/spaces/1/members/2/role", { token: demo, json: { role: "VIEWER" } })).status, 200);
    const members = (await c.api("GET", "/api/spaces/1/members", { token: demo })).body.data;
    assert.equal(members.find((m: any) => m.userId === 2).role, "VIEWER");
    assert.equal((await c.api("PUT", "/api/spaces/1/members/2/role", { token: demo, json: { role: "OWNER" } })).status, 400);
    assert.equal((await c.api("PUT", "/api/spaces/1/members/2/owner", { token: demo, json: {} })).status, 200);
    const spaces = (await c.api("GET", "/api/spaces", { token: demo })).body.data;
    assert.equal(spaces.find((s: any) => s.spaceId === 1).role, "EDITOR");
    // The former owner may now leave.
    assert.equal((await c.api("DELETE", "/api/spaces/1/members/me", { token: demo })).status, 200);
  });

  test("the owner cannot leave; a member can", async () => {
    const refused = await c.api("DELETE", "/api/spaces/1/members/me", { token: demo });
    assert.equal(refused.status, 400);
    assert.equal((await c.api("DELETE", "/api/spaces/2/members/me", { token: demo })).status, 200);
    const spaces = (await c.api("GET", "/api/spaces", { token: demo })).body.data;
    assert.deepEqual(spaces.map((s: any) => s.spaceId).sort(), [1, 3]);
  });
});

describe("invitations", () => {
  test("a code joins once with its role and is then used up", async () => {
    const created = await c.api("POST", "/api/spaces/1/invitations", {
      token: demo,
      json: { role: "EDITOR", maxUses: 1, expireHours: 168 },
    });
    assert.equal(created.status, 200);
    const { code, invitationId, status, usedCount, maxUses, expiresAt } = created.body.data;
    assert.ok(code && invitationId);
    assert.deepEqual({ status, usedCount, maxUses }, { status: "ACTIVE", usedCount: 0, maxUses: 1 });
    assert.match(expiresAt, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/);
    assert.ok(Math.abs(Date.parse(expiresAt) - (Date.now() + 168 * 3_600_000)) < 60_000, `a week from now, not ${expiresAt}`);

    const third = await registerThird();
    const joined = await c.api("POST", "/api/spaces/invitations/accept", { token: third, json: { code } });
    assert.equal(joined.status, 200);
    assert.deepEqual([joined.body.data.spaceId, joined.body.data.name, joined.body.data.role], [1, "我的音乐空间", "EDITOR"]);
    const list = (await c.api("GET", "/api/spaces/1/invitations", { token: demo })).body.data;
    assert.equal(list.find((i: any) => i.invitationId === invitationId).status, "USED");
    const members = (await c.api("GET", "/api/spaces/1/members", { token: demo })).body.data;
    assert.equal(members.find((m: any) => m.phone === "13955556666")?.role, "EDITOR");
    const log = (await c.api("GET", "/api/spaces/1/activities?limit=1", { token: demo })).body.data;
    assert.deepEqual([log[0].title, log[0].targetType], ["加入了空间", "MEMBER"]);
    const fourth = await registerThirdWith("13977778888");
    assert.equal((await c.api("POST", "/api/spaces/invitations/accept", { token: fourth, json: { code } })).status, 404);
  });

  test("a member following a code again is taken to the space, keeps the role and leaves the code unused", async () => {
    const created = await c.api("POST", "/api/spaces/1/invitations", {
      token: demo,
      json: { role: "VIEWER", maxUses: 1, expireHours: 168 },
    });
    const reply = await c.api("POST", "/api/spaces/invitations/accept", { token: second, json: { code: created.body.data.code } });
    assert.equal(reply.status, 200);
    assert.deepEqual([reply.body.data.spaceId, reply.body.data.role], [1, "EDITOR"]);
    const list = (await c.api("GET", "/api/spaces/1/invitations", { token: demo })).body.data;
    assert.deepEqual([list[0].status, list[0].usedCount], ["ACTIVE", 0]);
    const members = (await c.api("GET", "/api/spaces/1/members", { token: demo })).body.data;
    assert.equal(members.filter((m: any) => m.userId === 2).length, 1);
  });

  test("codes match without blanks and hyphens, in any letter case", async () => {
    const third = await registerThird();
    // The seeded code is written with hyphens; people type it any way.
    const reply = await c.api("POST", "/api/spaces/invitations/accept", { token: third, json: { code: " orvale join-1 " } });
    assert.equal(reply.status, 200, reply.body.message);
    assert.deepEqual([reply.body.data.spaceId, reply.body.data.role], [1, "VIEWER"]);
  });

  test("a used, cancelled or expired code is refused with its own text", async () => {
    const make = async () =>
      (await c.api("POST", "/api/spaces/1/invitations", { token: demo, json: { role: "VIEWER", maxUses: 1, expireHours: 168 } })).body.data;
    const used = await make();
    await c.api("POST", "/api/spaces/invitations/accept", { token: await registerThird(), json: { code: used.code } });
    const cancelled = await make();
    await c.api("DELETE", `/api/spaces/1/invitations/${cancelled.invitationId}`, { token: demo });
    const expired = await make();
    c.standIn.state().invitations.find((i) => i.id === expired.invitationId)!.expiresAt = "2020-01-01 00:00:00";
    const late = await registerThirdWith("13966667777");
    const cases: [string, string][] = [
      [used.code, "邀请码已被使用"],
      [cancelled.code, "邀请码已被撤销"],
      [expired.code, "邀请码已过期"],
    ];
    for (const [code, message] of cases) {
      const reply = await c.api("POST", "/api/spaces/invitations/accept", { token: late, json: { code } });
      assert.deepEqual([reply.status, reply.body.message], [404, message], code);
    }
    const list = (await c.api("GET", "/api/spaces/1/invitations", { token: demo })).body.data;
    assert.equal(list.find((i: any) => i.invitationId === expired.invitationId).status, "EXPIRED");
  });

  test("a cancelled or unknown code does not join", async () => {
    const created = await c.api("POST", "/api/spaces/1/invitations", {
      token: demo,
      json: { role: "VIEWER", maxUses: 1, expireHours: 168 },
    });
    const { code, invitationId } = created.body.data;
    assert.equal((await c.api("DELETE", `/api/spaces/1/invitations/${invitationId}`, { token: demo })).status, 200);
    const third = await registerThird();
    for (const attempt of [code, "NO-SUCH-CODE", ""]) {
      const reply = await c.api("POST", "/api/spaces/invitations/accept", { token: third, json: { code: attempt } });
      assert.ok(reply.status === 404 || reply.status === 400, `${attempt}: ${reply.status}`);
    }
  });

  test("invitation roles are limited to EDITOR and VIEWER", async () => {
    const reply = await c.api("POST", "/api/spaces/1/invitations", { token: demo, json: { role: "OWNER", maxUses: 1, expireHours: 168 } });
    assert.equal(reply.status, 400);
  });
});

describe("capacity and quota", () => {
  // FREE plan: 5 GiB over at most two owned spaces; space 1 takes 2 GiB.
  const creates: { name: string; limit: unknown; status: number }[] = [
    { name: "more than the plan has left and space 1 holds empty", limit: 5 * GIB, status: 400 },
    { name: "zero bytes", limit: 0, status: 400 },
    { name: "a fraction", limit: 1.5, status: 400 },
    { name: "a text", limit: "lots", status: 400 },
    { name: "exactly what is left", limit: 3 * GIB, status: 200 },
  ];
  for (const cse of creates) {
    test(`create a space with ${cse.name}`, async () => {
      const reply = await c.api("POST", "/api/spaces", { token: demo, json: { name: "新空间", storageLimit: cse.limit } });
      assert.equal(reply.status, cse.status, reply.body.message);
      if (cse.status === 200) {
        assert.equal(reply.body.data.role, "OWNER");
        assert.equal(reply.body.data.storageLimit, cse.limit);
      }
    });
  }

  test("a new space takes limit that holds no data from the owned spaces", async () => {
    const before = (await c.api("GET", "/api/spaces", { token: demo })).body.data.find((s: any) => s.spaceId === 1);
    // 3 GiB are unallocated; the last GiB comes out of space 1, which holds far less than its 2 GiB.
    const created = await c.api("POST", "/api/spaces", { token: demo, json: { name: "借来的容量", storageLimit: 4 * GIB } });
    assert.equal(created.status, 200, created.body.message);
    const after = (await c.api("GET", "/api/spaces", { token: demo })).body.data;
    const one = after.find((s: any) => s.spaceId === 1);
    assert.equal(one.storageLimit, before.storageLimit - GIB);
    assert.ok(one.storageLimit >= one.storageUsed);
    const owned = after.filter((s: any) => s.role === "OWNER").reduce((sum: number, s: any) => sum + s.storageLimit, 0);
    assert.equal(owned, 5 * GIB);
    const log = (await c.api("GET", "/api/spaces/1/activities?limit=1", { token: demo })).body.data;
    assert.equal(log[0].title, "调整了空间容量");
  });

  test("the most a new space may take is the unallocated storage plus every byte of empty limit", async () => {
    const used = (await c.api("GET", "/api/spaces", { token: demo })).body.data.find((s: any) => s.spaceId === 1).storageUsed;
    const most = 5 * GIB - used;
    assert.equal((await c.api("POST", "/api/spaces", { token: demo, json: { name: "太大", storageLimit: most + 1 } })).status, 400);
    const taken = await c.api("POST", "/api/spaces", { token: demo, json: { name: "刚好", storageLimit: most } });
    assert.equal(taken.status, 200, taken.body.message);
    const one = (await c.api("GET", "/api/spaces", { token: demo })).body.data.find((s: any) => s.spaceId === 1);
    assert.equal(one.storageLimit, used);
  });

  test("an empty space keeps one byte when its limit is moved to a new space", async () => {
    const first = await c.api("POST", "/api/spaces", { token: second, json: { name: "空的", storageLimit: GIB } });
    assert.equal(first.status, 200, first.body.message);
    const plan = 50 * GIB;
    const others = (await c.api("GET", "/api/spaces", { token: second })).body.data.filter((s: any) => s.role === "OWNER");
    const slack = others.reduce((sum: number, s: any) => sum + s.storageLimit - Math.max(s.storageUsed, 1), 0);
    const allocated = others.reduce((sum: number, s: any) => sum + s.storageLimit, 0);
    const most = plan - allocated + slack;
    assert.equal((await c.api("POST", "/api/spaces", { token: second, json: { name: "全部", storageLimit: most } })).status, 200);
    const empty = (await c.api("GET", "/api/spaces", { token: second })).body.data.find((s: any) => s.spaceId === first.body.data.spaceId);
    assert.equal(empty.storageLimit, 1);
  });

  test("a third owned space exceeds the plan", async () => {
    assert.equal((await c.api("POST", "/api/spaces", { token: demo, json: { name: "A", storageLimit: GIB } })).status, 200);
    assert.equal((await c.api("POST", "/api/spaces", { token: demo, json: { name: "B", storageLimit: GIB } })).status, 461);
  });

  test("names: empty and over-long names are refused", async () => {
    for (const name of ["", "   ", "x".repeat(51)]) {
      assert.equal((await c.api("POST", "/api/spaces", { token: demo, json: { name, storageLimit: GIB } })).status, 400);
    }
  });

  test("resizing below the used storage is refused; within the plan it is taken", async () => {
    assert.equal((await c.api("PUT", "/api/spaces/1/quota", { token: demo, json: { storageLimit: 1024 } })).status, 400);
    assert.equal((await c.api("PUT", "/api/spaces/1/quota", { token: demo, json: { storageLimit: 6 * GIB } })).status, 400);
    assert.equal((await c.api("PUT", "/api/spaces/1/quota", { token: demo, json: { storageLimit: 5 * GIB } })).status, 200);
    assert.equal((await c.api("GET", "/api/space", { token: demo })).body.data.storageLimitFormatted, "5 GB");
  });

  test("rename and cover by the owner", async () => {
    const renamed = await c.api("PUT", "/api/spaces/1", { token: demo, json: { name: "  改过的名字 " } });
    assert.equal(renamed.body.data.name, "改过的名字");
    const png = await c.request("GET", "/api/albums/151/cover", { token: demo });
    const form = new FormData();
    form.append("file", new Blob([await png.arrayBuffer()], { type: "image/png" }), "cover.png");
    assert.equal((await c.api("POST", "/api/spaces/1/cover", { token: demo, form })).status, 200);
    const key = (await c.api("GET", "/api/spaces", { token: demo })).body.data.find((s: any) => s.spaceId === 1).coverUrl;
    assert.ok(key);
    const cover = await c.request("GET", `/api/spaces/1/cover?key=${encodeURIComponent(key)}`, { token: demo });
    assert.equal(cover.status, 200);
    assert.equal(cover.headers.get("content-type"), "image/png");
    const notPicture = new FormData();
    notPicture.append("file", new Blob(["plain text"]), "cover.png");
    assert.equal((await c.api("POST", "/api/spaces/1/cover", { token: demo, form: notPicture })).status, 400);
  });
});

describe("activity", () => {
  test("changes are logged newest first and filtered by type and date", async () => {
    await c.api("POST", "/api/singers", { token: demo, json: { name: "动态歌手" } });
    const all = (await c.api("GET", "/api/spaces/1/activities?limit=3", { token: demo })).body.data;
    assert.equal(all.length, 3);
    assert.equal(all[0].title, "新建了歌手");
    assert.equal(all[0].nickname, "演示用户");
    const singers = (await c.api("GET", "/api/spaces/1/activities?limit=50&type=SINGER", { token: demo })).body.data;
    assert.ok(singers.length >= 2 && singers.every((a: any) => a.targetType === "SINGER"));
    const seeded = (await c.api("GET", "/api/spaces/1/activities?limit=50&startDate=2026-11-01&endDate=2026-11-01", { token: demo })).body
      .data;
    assert.ok(seeded.length > 0 && seeded.every((a: any) => a.createTime.startsWith("2026-11-01")));
    assert.equal((await c.api("GET", "/api/spaces/1/activities?startDate=yesterday", { token: demo })).status, 400);
  });
});
