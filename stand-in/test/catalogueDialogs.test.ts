// What the catalogue's dialogs and pages send, as the stand-in stores, answers and logs it.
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

const log = async () => (await c.api("GET", "/__stand-in/log")).body.data as any[];
const lastOf = async (method: string, path: string) => (await log()).filter((e) => e.method === method && e.path === path).pop();
// The leading bytes of a JPEG are enough for the stand-in's picture check.
const jpeg = () => new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70, 0, 1, 0xff, 0xd9])], { type: "image/jpeg" });

describe("song edits", () => {
  const genres: { name: string; genre: string; status: number; stored?: string }[] = [
    { name: "a value", genre: "ROCK", status: 200, stored: "ROCK" },
    { name: "a label typed by hand", genre: "摇滚", status: 200, stored: "ROCK" },
    { name: "an unknown text", genre: "蓝调", status: 400 },
  ];
  for (const g of genres) {
    test(`song genre as ${g.name}`, async () => {
      const reply = await c.api("PUT", "/api/songs/502", { token, json: { title: "晨光", genre: g.genre } });
      assert.equal(reply.status, g.status);
      const song = (await c.api("GET", "/api/songs/502", { token })).body.data;
      assert.equal(song.genre, g.stored ?? "POP");
    });
  }

  test("a lyric file alone replaces the lyric and keeps the audio; the log has that part only", async () => {
    const before = (await (await c.request("GET", "/api/songs/502/stream", { token })).arrayBuffer()).byteLength;
    const form = new FormData();
    form.append("lyricFile", new Blob(["[00:00.50]新的第一行\n"], { type: "text/plain" }), "晨光.lrc");
    assert.equal((await c.api("POST", "/api/songs/502/files", { token, form })).status, 200);
    assert.equal(await (await c.request("GET", "/api/songs/502/lyric", { token })).text(), "[00:00.50]新的第一行\n");
    assert.equal((await (await c.request("GET", "/api/songs/502/stream", { token })).arrayBuffer()).byteLength, before);
    const entry = await lastOf("POST", "/api/songs/502/files");
    assert.deepEqual(
      entry.parts.map((p: any) => [p.name, p.fileName]),
      [["lyricFile", "晨光.lrc"]],
    );
  });

  test("a report is stored with its reason and description", async () => {
    const body = { targetType: "SONG", targetId: 501, targetName: "港口灯火", reason: "OTHER", description: "重复上传" };
    assert.equal((await c.api("POST", "/api/reports", { token, json: body })).status, 200);
    assert.deepEqual((await lastOf("POST", "/api/reports")).body, body);
    const stored = c.standIn.state().reports.at(-1)!;
    assert.deepEqual([stored.targetType, stored.targetId, stored.reason, stored.description], ["SONG", 501, "OTHER", "重复上传"]);
    assert.equal((await c.api("POST", "/api/reports", { token, json: { ...body, reason: "NOPE" } })).status, 400);
  });
});

describe("singers and albums", () => {
  test("a cropped avatar is stored as sent and served as a JPEG; the log names the part", async () => {
    const made = (await c.api("POST", "/api/singers", { token, json: { name: "新歌手" } })).body.data;
    const form = new FormData();
    form.append("file", jpeg(), "portrait-avatar.jpg");
    assert.equal((await c.api("POST", `/api/singers/${made.id}/avatar`, { token, form })).status, 200);
    const picture = await c.request("GET", `/api/singers/${made.id}/avatar/image`, { token });
    assert.equal(picture.headers.get("content-type"), "image/jpeg");
    const entry = await lastOf("POST", `/api/singers/${made.id}/avatar`);
    assert.deepEqual(
      entry.parts.map((p: any) => [p.name, p.fileName, p.contentType]),
      [["file", "portrait-avatar.jpg", "image/jpeg"]],
    );
    const listed = (await c.api("GET", "/api/singers?keyword=新歌手", { token })).body.data[0];
    assert.ok(listed.fullAvatarUrl && listed.avatarUrl);
  });

  test("an album may be created without a singer and takes uploads of any singer", async () => {
    const made = await c.api("POST", "/api/albums", { token, json: { title: "合辑", publishYear: 2024 } });
    assert.equal(made.status, 200);
    assert.deepEqual([made.body.data.singerId, made.body.data.singerName], [0, ""]);
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(32)]), "a.mp3");
    form.append("title", "合辑里的歌");
    form.append("singerId", "102");
    form.append("albumId", String(made.body.data.id));
    assert.equal((await c.api("POST", "/api/songs/upload", { token, form })).status, 200);
    // An update without singerId keeps the album's singer; a given one must exist.
    assert.equal((await c.api("PUT", "/api/albums/151", { token, json: { title: "潮汐之歌" } })).status, 200);
    assert.equal((await c.api("GET", "/api/albums/151", { token })).body.data.singerId, 101);
    assert.equal((await c.api("PUT", "/api/albums/151", { token, json: { title: "潮汐之歌", singerId: 201 } })).status, 404);
  });

  test("an album cover arrives as file then entityId, unchanged", async () => {
    const png = Buffer.from(await (await c.request("GET", "/api/albums/152/cover", { token })).arrayBuffer());
    const form = new FormData();
    form.append("file", new Blob([png], { type: "image/png" }), "cover.final.png");
    form.append("entityId", "151");
    assert.equal((await c.api("POST", "/api/albums/upload/cover", { token, form })).status, 200);
    const served = Buffer.from(await (await c.request("GET", "/api/albums/151/cover", { token })).arrayBuffer());
    assert.ok(served.equals(png));
    const entry = await lastOf("POST", "/api/albums/upload/cover");
    assert.deepEqual(
      entry.parts.map((p: any) => p.name),
      ["file", "entityId"],
    );
    assert.deepEqual(entry.parts[1], { name: "entityId", value: "151" });
  });

  const years: { name: string; year: unknown; status: number }[] = [
    { name: "a whole year", year: 2020, status: 200 },
    { name: "a year with a fraction", year: 2020.5, status: 400 },
    { name: "a text", year: "二零二零", status: 400 },
  ];
  for (const y of years) {
    test(`album year: ${y.name}`, async () => {
      assert.equal(
        (await c.api("POST", "/api/albums", { token, json: { title: "年份", singerId: 101, publishYear: y.year } })).status,
        y.status,
      );
    });
  }
});

describe("playlists and search", () => {
  test("a playlist order change is kept and shown in the detail", async () => {
    await c.api("PUT", "/api/playlists/701/songs/reorder", { token, json: { songIds: [505, 501, 502] } });
    const detail = (await c.api("GET", "/api/playlists/701", { token })).body.data;
    assert.deepEqual(
      detail.songs.map((s: any) => s.id),
      [505, 501, 502],
    );
    assert.deepEqual((await lastOf("PUT", "/api/playlists/701/songs/reorder")).body, { songIds: [505, 501, 502] });
  });

  test("a viewer keeps playlists and favourites but cannot edit the catalogue", async () => {
    const other = await c.api("POST", "/api/spaces/2/switch", { token, json: {} });
    const viewer = other.body.data.accessToken;
    assert.equal(other.body.data.role, "VIEWER");
    assert.equal((await c.api("POST", "/api/playlists", { token: viewer, json: { name: "只读也能建" } })).status, 200);
    assert.equal((await c.api("POST", "/api/favorites/507", { token: viewer, json: {} })).status, 200);
    assert.equal((await c.api("PUT", "/api/songs/507", { token: viewer, json: { title: "x" } })).status, 403);
  });

  test("a lyric search scripted as missing answers 404 while the global search still has lyric hits", async () => {
    await c.api("POST", "/__stand-in/faults", {
      json: [{ method: "GET", path: "/api/search/lyrics", status: 404, message: "接口不存在" }],
    });
    assert.equal((await c.api("GET", "/api/search/lyrics?keyword=灯火&top=100", { token })).status, 404);
    const global = (await c.api("GET", "/api/search?keyword=灯火&top=100", { token })).body.data;
    assert.deepEqual(
      global.lyricSongs.map((h: any) => h.songId),
      [501],
    );
  });
});
