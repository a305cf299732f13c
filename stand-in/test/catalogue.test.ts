import { after, before, beforeEach, describe, test } from "node:test";
import assert from "./assert.ts";
import { startClient, type Client } from "./helpers.ts";
import { connect } from "node:net";
import { createHash } from "node:crypto";
import { GIB } from "../src/seed.ts";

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

const songs = (query: string) => c.api("GET", `/api/songs${query}`, { token });

describe("paging", () => {
  const cases: { query: string; length: number; pageNum: number; pageSize: number }[] = [
    { query: "", length: 6, pageNum: 1, pageSize: 20 },
    { query: "?pageNum=1&pageSize=4", length: 4, pageNum: 1, pageSize: 4 },
    { query: "?pageNum=2&pageSize=4", length: 2, pageNum: 2, pageSize: 4 },
    { query: "?pageNum=3&pageSize=4", length: 0, pageNum: 3, pageSize: 4 },
    { query: "?pageNum=0&pageSize=-1", length: 6, pageNum: 1, pageSize: 20 },
    { query: "?pageNum=x&pageSize=1.5", length: 6, pageNum: 1, pageSize: 20 },
  ];
  for (const cse of cases) {
    test(`songs ${cse.query || "(defaults)"}`, async () => {
      const reply = await songs(cse.query);
      assert.equal(reply.status, 200);
      assert.equal(reply.body.data.list.length, cse.length);
      assert.equal(reply.body.data.total, 6);
      assert.equal(reply.body.data.pageNum, cse.pageNum);
      assert.equal(reply.body.data.pageSize, cse.pageSize);
    });
  }

  test("pages do not overlap and cover every song", async () => {
    const seen: number[] = [];
    for (let p = 1; p <= 3; p++) seen.push(...(await songs(`?pageNum=${p}&pageSize=2`)).body.data.list.map((s: any) => s.id));
    assert.equal(new Set(seen).size, 6);
  });

  test("favourites come as a page; singers, albums and playlists as arrays", async () => {
    const fav = await c.api("GET", "/api/favorites?pageNum=1&pageSize=1", { token });
    assert.equal(fav.body.data.list.length, 1);
    assert.equal(fav.body.data.total, 2);
    for (const path of ["/api/singers", "/api/albums", "/api/playlists"]) {
      assert.ok(Array.isArray((await c.api("GET", path, { token })).body.data), path);
    }
    assert.equal((await c.api("GET", "/api/singers?pageNum=1&pageSize=2", { token })).body.data.length, 2);
  });
});

describe("filters and records", () => {
  const cases: { query: string; titles: string[] }[] = [
    { query: "?keyword=灯火", titles: ["港口灯火"] },
    { query: "?keyword=echo", titles: ["City Lights", "Slow River"] },
    { query: "?keyword=夜航", titles: ["北方的风", "夜航船"] },
    { query: "?singerId=101", titles: ["晨光", "港口灯火"] },
    { query: "?albumId=152", titles: ["北方的风", "夜航船"] },
    { query: "?genre=ROCK", titles: ["北方的风", "夜航船"] },
    { query: "?language=ENGLISH&genre=FOLK", titles: ["Slow River"] },
    { query: "?initial=C", titles: ["City Lights", "晨光"] },
    { query: "?initial=%23", titles: [] },
    { query: "?keyword=&genre=", titles: ["City Lights", "Slow River", "北方的风", "夜航船", "晨光", "港口灯火"] },
  ];
  for (const cse of cases) {
    test(`songs ${cse.query}`, async () => {
      const reply = await songs(cse.query);
      assert.deepEqual(reply.body.data.list.map((s: any) => s.title).sort(), [...cse.titles].sort());
      assert.equal(reply.body.data.total, cse.titles.length);
    });
  }

  test("a song record carries the fields the pages read", async () => {
    const song = (await c.api("GET", "/api/songs/503", { token })).body.data;
    assert.deepEqual(
      {
        title: song.title,
        singerId: song.singerId,
        singerName: song.singerName,
        albumId: song.albumId,
        albumTitle: song.albumTitle,
        albumName: song.albumName,
        fileFormat: song.fileFormat,
        duration: song.duration,
      },
      {
        title: "夜航船",
        singerId: 102,
        singerName: "海岸线乐队",
        albumId: 152,
        albumTitle: "夜航",
        albumName: "夜航",
        fileFormat: "mp3",
        duration: 12,
      },
    );
    assert.ok(song.coverUrl);
    const picture = await fetch(song.fullCoverUrl);
    assert.equal(picture.status, 200);
    assert.equal(picture.headers.get("content-type"), "image/png");
    const noAlbum = (await c.api("GET", "/api/songs/506", { token })).body.data;
    assert.equal(noAlbum.albumId, 0);
    assert.equal(noAlbum.fullCoverUrl, "");
  });

  test("a plain picture address needs its signature", async () => {
    const song = (await c.api("GET", "/api/songs/501", { token })).body.data;
    const forged = song.fullCoverUrl.replace(/sig=.*/, "sig=AAAA");
    assert.equal((await fetch(forged)).status, 403);
    assert.equal((await fetch(song.fullCoverUrl.replace("/songs/501", "/songs/507"))).status, 403);
  });

  test("records of another space are not found", async () => {
    for (const path of ["/api/songs/507", "/api/songs/507/stream", "/api/singers/201", "/api/albums/251", "/api/albums/251/cover"]) {
      assert.equal((await c.api("GET", path, { token })).status, 404, path);
    }
  });

  test("enumerations", async () => {
    for (const path of ["/api/enums/genres", "/api/enums/languages"]) {
      const list = (await c.api("GET", path, { token })).body.data;
      assert.ok(list.length > 0);
      for (const o of list) assert.deepEqual(Object.keys(o), ["value", "label"]);
    }
  });
});

describe("files", () => {
  const formats: { id: number; type: string; magic: string }[] = [
    { id: 501, type: "audio/flac", magic: "fLaC" },
    { id: 502, type: "audio/wav", magic: "RIFF" },
    { id: 503, type: "audio/mpeg", magic: "ID3" },
  ];
  for (const f of formats) {
    test(`song ${f.id} streams as ${f.type}`, async () => {
      const res = await c.request("GET", `/api/songs/${f.id}/stream`, { token });
      assert.equal(res.status, 200);
      assert.equal(res.headers.get("content-type"), f.type);
      const bytes = Buffer.from(await res.arrayBuffer());
      assert.equal(bytes.subarray(0, f.magic.length).toString("latin1"), f.magic);
      assert.equal(Number(res.headers.get("content-length")), bytes.length);
    });
  }

  const ranges: { range: string; status: number; start?: number; length?: number }[] = [
    { range: "bytes=0-99", status: 206, start: 0, length: 100 },
    { range: "bytes=100-", status: 206, start: 100 },
    { range: "bytes=-10", status: 206, length: 10 },
    { range: "bytes=0-999999999", status: 206, start: 0 },
    { range: "bytes=999999999-", status: 416 },
    { range: "bytes=50-10", status: 416 },
  ];
  for (const r of ranges) {
    test(`audio range ${r.range}`, async () => {
      const whole = Buffer.from(await (await c.request("GET", "/api/songs/501/stream", { token })).arrayBuffer());
      const res = await c.request("GET", "/api/songs/501/stream", { token, headers: { Range: r.range } });
      assert.equal(res.status, r.status);
      const part = Buffer.from(await res.arrayBuffer());
      if (r.status === 416) {
        assert.equal(res.headers.get("content-range"), `bytes */${whole.length}`);
        return;
      }
      const start = r.start ?? whole.length - (r.length ?? 0);
      const length = r.length ?? whole.length - start;
      assert.equal(part.length, length);
      assert.ok(part.equals(whole.subarray(start, start + length)));
      assert.equal(res.headers.get("content-range"), `bytes ${start}-${start + length - 1}/${whole.length}`);
    });
  }

  test("lyrics come as plain UTF-8 text; a song without lyrics gives 404", async () => {
    const res = await c.request("GET", "/api/songs/502/lyric", { token });
    assert.equal(res.headers.get("content-type"), "text/plain; charset=utf-8");
    assert.match(await res.text(), /\[00:00\.50\]晨光洒在窗台/);
    assert.equal((await c.request("GET", "/api/songs/506/lyric", { token })).status, 404);
  });

  test("every authorised picture path answers with a picture", async () => {
    for (const path of ["/api/songs/501/cover", "/api/albums/151/cover", "/api/singers/101/avatar/image"]) {
      const res = await c.request("GET", path, { token });
      assert.equal(res.status, 200, path);
      assert.equal(res.headers.get("content-type"), "image/png");
    }
    assert.equal((await c.request("GET", "/api/singers/103/avatar/image", { token })).status, 404);
  });
});

function songForm(
  fields: Record<string, string>,
  audio?: { bytes: Uint8Array<ArrayBuffer>; name: string },
  extra: (f: FormData) => void = () => {},
): FormData {
  const form = new FormData();
  if (audio) form.append("file", new Blob([audio.bytes], { type: "audio/mpeg" }), audio.name);
  extra(form);
  for (const [k, v] of Object.entries(fields)) form.append(k, v);
  return form;
}

describe("uploads", () => {
  test("a song upload is stored, listed and its parts recorded in the log", async () => {
    await c.api("DELETE", "/__stand-in/log");
    const audio = new Uint8Array(4096).fill(7);
    const form = songForm(
      { title: "新歌", singerId: "101", albumId: "151", genre: "POP", language: "MANDARIN", duration: "215" },
      { bytes: audio, name: "新歌.mp3" },
      (f) => {
        f.append("lyricFile", new Blob(["[00:01.00]第一句\n"]), "新歌.lrc");
      },
    );
    const reply = await c.api("POST", "/api/songs/upload", { token, form });
    assert.equal(reply.status, 200, reply.body.message);
    const id = reply.body.data.id;
    const stored = (await c.api("GET", `/api/songs/${id}`, { token })).body.data;
    assert.deepEqual([stored.title, stored.fileFormat, stored.duration, stored.albumTitle], ["新歌", "mp3", 215, "潮汐之歌"]);
    const back = Buffer.from(await (await c.request("GET", `/api/songs/${id}/stream`, { token })).arrayBuffer());
    assert.ok(back.equals(Buffer.from(audio)));
    assert.equal(await (await c.request("GET", `/api/songs/${id}/lyric`, { token })).text(), "[00:01.00]第一句\n");

    const log = (await c.api("GET", "/__stand-in/log")).body.data;
    const entry = log.find((e: any) => e.path === "/api/songs/upload");
    assert.deepEqual(
      entry.parts.map((p: any) => p.name),
      ["file", "lyricFile", "title", "singerId", "albumId", "genre", "language", "duration"],
    );
    const sha256 = createHash("sha256").update(audio).digest("hex");
    assert.deepEqual(entry.parts[0], { name: "file", fileName: "新歌.mp3", contentType: "audio/mpeg", size: 4096, sha256 });
    assert.equal(entry.parts[1].fileName, "新歌.lrc");
    assert.deepEqual(entry.parts[2], { name: "title", value: "新歌" });
    assert.match(entry.headers["content-type"], /^multipart\/form-data; boundary=/);
    assert.equal(entry.body, undefined);
  });

  const refused: { name: string; form: () => FormData; status: number }[] = [
    { name: "no audio file", form: () => songForm({ title: "x", singerId: "101" }), status: 400 },
    {
      name: "an empty audio file",
      form: () => songForm({ title: "x", singerId: "101" }, { bytes: new Uint8Array(0), name: "x.mp3" }),
      status: 400,
    },
    { name: "no singer", form: () => songForm({ title: "x" }, { bytes: new Uint8Array(10), name: "x.mp3" }), status: 400 },
    {
      name: "a singer of another space",
      form: () => songForm({ title: "x", singerId: "201" }, { bytes: new Uint8Array(10), name: "x.mp3" }),
      status: 404,
    },
    {
      name: "an album of another singer",
      form: () => songForm({ title: "x", singerId: "101", albumId: "152" }, { bytes: new Uint8Array(10), name: "x.mp3" }),
      status: 400,
    },
    {
      name: "a format that is not audio",
      form: () => songForm({ title: "x", singerId: "101" }, { bytes: new Uint8Array(10), name: "x.exe" }),
      status: 400,
    },
    {
      name: "an unknown genre",
      form: () => songForm({ title: "x", singerId: "101", genre: "NOISE" }, { bytes: new Uint8Array(10), name: "x.mp3" }),
      status: 400,
    },
  ];
  for (const r of refused) {
    test(`upload refused: ${r.name}`, async () => {
      const before = (await songs("")).body.data.total;
      assert.equal((await c.api("POST", "/api/songs/upload", { token, form: r.form() })).status, r.status);
      assert.equal((await songs("")).body.data.total, before);
    });
  }

  test("an upload past the space limit gives 413 and stores nothing", async () => {
    const used = (await c.api("GET", "/api/spaces", { token })).body.data.find((s: any) => s.spaceId === 1).storageUsed;
    await c.api("PUT", "/api/spaces/1/quota", { token, json: { storageLimit: used + 100 } });
    const form = songForm({ title: "太大", singerId: "101" }, { bytes: new Uint8Array(101), name: "big.wav" });
    const reply = await c.api("POST", "/api/songs/upload", { token, form });
    assert.equal(reply.status, 413);
    assert.equal((await songs("")).body.data.total, 6);
    const fits = songForm({ title: "刚好", singerId: "101" }, { bytes: new Uint8Array(100), name: "fits.wav" });
    assert.equal((await c.api("POST", "/api/songs/upload", { token, form: fits })).status, 200);
    assert.equal((await c.api("GET", "/api/space", { token })).body.data.overQuota, false);
  });

  test("slowed uploads sent together show as overlapping spans in the log", async () => {
    await c.api("DELETE", "/__stand-in/log");
    await c.api("POST", "/__stand-in/faults", { json: [{ method: "POST", path: "/api/songs/upload", delayMs: 400, times: 3 }] });
    const send = (n: number) =>
      c.api("POST", "/api/songs/upload", {
        token,
        form: songForm({ title: `并行${n}`, singerId: "101" }, { bytes: new Uint8Array(64).fill(n), name: `p${n}.mp3` }),
      });
    const replies = await Promise.all([send(1), send(2), send(3)]);
    assert.deepEqual(
      replies.map((r) => r.status),
      [200, 200, 200],
    );
    // The fourth is not slowed: the fault was used up.
    assert.deepEqual((await c.api("GET", "/__stand-in/faults")).body.data, []);
    assert.equal((await send(4)).status, 200);
    const spans = (await c.api("GET", "/__stand-in/log")).body.data.filter((e: any) => e.path === "/api/songs/upload");
    assert.equal(spans.length, 4);
    for (const s of spans) assert.ok(s.endedAt >= s.startedAt && s.startedAt > 0);
    const [a, b, d, last] = spans;
    const overlap = (x: any, y: any) => x.startedAt < y.endedAt && y.startedAt < x.endedAt;
    assert.ok(overlap(a, b) && overlap(b, d) && overlap(a, d), "the three slowed uploads overlap");
    assert.ok(!overlap(last, a) && !overlap(last, b) && !overlap(last, d), "the fourth began after the three had ended");
  });

  test("a client that goes away mid-upload leaves nothing behind and the service answering", async () => {
    const { port } = c.standIn;
    await new Promise<void>((resolve, reject) => {
      const socket = connect(port, "127.0.0.1", () => {
        socket.write(
          "POST /api/songs/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            `Authorization: Bearer ${token}\r\n` +
            "Content-Type: multipart/form-data; boundary=XYZ\r\nContent-Length: 100000\r\n\r\n" +
            '--XYZ\r\nContent-Disposition: form-data; name="file"; filename="a.mp3"\r\n\r\npartial',
        );
        setTimeout(() => {
          socket.destroy();
          resolve();
        }, 100);
      });
      socket.on("error", reject);
    });
    assert.equal((await songs("")).body.data.total, 6);
    assert.equal((await c.api("GET", "/api/health")).status, 200);
  });

  test("precheck answers for size, format and role", async () => {
    const precheck = (json: unknown, t = token) => c.api("POST", "/api/upload/precheck", { token: t, json });
    const ok = await precheck({ fileName: "a.flac", fileSize: 1000, fileFormat: "flac", targetSpaceId: 1 });
    assert.equal(ok.body.data.allowed, true);
    assert.ok(ok.body.data.remainingFormatted);
    const big = await precheck({ fileName: "a.flac", fileSize: 200 * 1024 * 1024, fileFormat: "flac", targetSpaceId: 1 });
    assert.deepEqual([big.body.data.allowed, big.body.data.requiredPlanLevel], [false, "VIP"]);
    const full = await precheck({ fileName: "a.flac", fileSize: 3 * GIB, fileFormat: "flac", targetSpaceId: 1 });
    assert.equal(full.body.data.allowed, false);
    assert.equal((await precheck({ fileName: "a.flac", fileSize: 1, fileFormat: "flac", targetSpaceId: 2 })).status, 409);
    assert.equal((await precheck({ fileName: "a.flac", fileSize: -1, fileFormat: "flac", targetSpaceId: 1 })).status, 400);
  });

  const lyricText = "[00:01.00]你好，世界\n";
  const encodings: { name: string; bytes: Buffer }[] = [
    { name: "UTF-8", bytes: Buffer.from(lyricText, "utf8") },
    { name: "UTF-8 with a byte-order mark", bytes: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(lyricText, "utf8")]) },
    { name: "UTF-16 LE with a byte-order mark", bytes: Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(lyricText, "utf16le")]) },
    {
      name: "UTF-16 BE with a byte-order mark",
      bytes: Buffer.concat([Buffer.from([0xfe, 0xff]), Buffer.from(lyricText, "utf16le").swap16()]),
    },
    // "你好，世界" in GB18030.
    {
      name: "GB18030",
      bytes: Buffer.concat([
        Buffer.from("[00:01.00]", "ascii"),
        Buffer.from([0xc4, 0xe3, 0xba, 0xc3, 0xa3, 0xac, 0xca, 0xc0, 0xbd, 0xe7]),
        Buffer.from("\n", "ascii"),
      ]),
    },
  ];
  for (const e of encodings) {
    test(`a lyric file in ${e.name} is served as UTF-8 text`, async () => {
      const form = new FormData();
      form.append("lyricFile", new Blob([new Uint8Array(e.bytes)], { type: "text/plain" }), "l.lrc");
      assert.equal((await c.api("POST", "/api/songs/506/files", { token, form })).status, 200);
      assert.equal(await (await c.request("GET", "/api/songs/506/lyric", { token })).text(), lyricText);
    });
  }

  test("replacing the files of a song", async () => {
    const form = new FormData();
    form.append("audioFile", new Blob([new Uint8Array(64)]), "replaced.flac");
    assert.equal((await c.api("POST", "/api/songs/502/files", { token, form })).status, 200);
    const song = (await c.api("GET", "/api/songs/502", { token })).body.data;
    assert.equal(song.fileFormat, "flac");
    assert.equal((await (await c.request("GET", "/api/songs/502/stream", { token })).arrayBuffer()).byteLength, 64);
    // The lyric stayed.
    assert.equal((await c.request("GET", "/api/songs/502/lyric", { token })).status, 200);
    assert.equal((await c.api("POST", "/api/songs/502/files", { token, form: new FormData() })).status, 400);
  });
});

describe("catalogue edits", () => {
  test("song update takes ids as numbers or decimal texts and checks them", async () => {
    assert.equal(
      (await c.api("PUT", "/api/songs/502", { token, json: { title: "晨光（新）", singerId: "102", albumId: "152" } })).status,
      200,
    );
    const song = (await c.api("GET", "/api/songs/502", { token })).body.data;
    assert.deepEqual([song.title, song.singerName, song.albumTitle], ["晨光（新）", "海岸线乐队", "夜航"]);
    assert.equal((await c.api("PUT", "/api/songs/502", { token, json: { singerId: 201 } })).status, 404);
    assert.equal((await c.api("PUT", "/api/songs/502", { token, json: { title: "" } })).status, 400);
  });

  test("deleting a singer removes its albums, songs, favourites and playlist entries", async () => {
    assert.equal((await c.api("DELETE", "/api/singers/101", { token })).status, 200);
    assert.deepEqual((await songs("")).body.data.list.map((s: any) => s.id).sort(), [503, 504, 505, 506]);
    assert.equal((await c.api("GET", "/api/albums/151", { token })).status, 404);
    assert.deepEqual(
      (await c.api("GET", "/api/favorites", { token })).body.data.list.map((s: any) => s.id),
      [503],
    );
    assert.deepEqual(
      (await c.api("GET", "/api/playlists/701", { token })).body.data.songs.map((s: any) => s.id),
      [505],
    );
  });

  test("deleting an album removes its songs only", async () => {
    assert.equal((await c.api("DELETE", "/api/albums/152", { token })).status, 200);
    assert.equal((await songs("")).body.data.total, 4);
    assert.equal((await c.api("GET", "/api/singers/102", { token })).status, 200);
  });

  test("singer names are unique within a space", async () => {
    assert.equal((await c.api("POST", "/api/singers", { token, json: { name: "林乔" } })).status, 409);
    const made = await c.api("POST", "/api/singers", { token, json: { name: "新人", genre: "POP", intro: "你好" } });
    assert.equal(made.status, 200);
    assert.ok(made.body.data.id > 0);
  });

  test("album create and cover upload by entity id", async () => {
    const made = await c.api("POST", "/api/albums", { token, json: { title: "新专辑", singerId: 101, publishYear: 2025 } });
    assert.equal(made.status, 200);
    const png = await (await c.request("GET", "/api/albums/151/cover", { token })).arrayBuffer();
    const form = new FormData();
    form.append("file", new Blob([png], { type: "image/png" }), "c.png");
    form.append("entityId", String(made.body.data.id));
    assert.equal((await c.api("POST", "/api/albums/upload/cover", { token, form })).status, 200);
    assert.equal((await c.request("GET", `/api/albums/${made.body.data.id}/cover`, { token })).status, 200);
    assert.equal((await c.api("POST", "/api/albums", { token, json: { title: "x", singerId: 101, publishYear: "soon" } })).status, 400);
  });
});

describe("favourites and playlists", () => {
  test("favourite, status and removal", async () => {
    assert.equal((await c.api("GET", "/api/favorites/502/status", { token })).body.data.favorited, false);
    await c.api("POST", "/api/favorites/502", { token, json: {} });
    await c.api("POST", "/api/favorites/502", { token, json: {} });
    const list = (await c.api("GET", "/api/favorites", { token })).body.data;
    assert.equal(list.total, 3);
    assert.equal(list.list[0].id, 502);
    await c.api("DELETE", "/api/favorites/502", { token });
    assert.equal((await c.api("GET", "/api/favorites/502/status", { token })).body.data.favorited, false);
    assert.equal((await c.api("POST", "/api/favorites/507", { token, json: {} })).status, 404);
  });

  test("playlist songs: add keeps order without duplicates, reorder needs the whole list", async () => {
    await c.api("POST", "/api/playlists/701/songs", { token, json: { songIds: [503, 502, 504] } });
    const ids = async () => (await c.api("GET", "/api/playlists/701", { token })).body.data.songs.map((s: any) => s.id);
    assert.deepEqual(await ids(), [502, 505, 501, 503, 504]);
    const partial = await c.api("PUT", "/api/playlists/701/songs/reorder", { token, json: { songIds: [501, 502] } });
    assert.equal(partial.status, 409);
    assert.deepEqual(await ids(), [502, 505, 501, 503, 504]);
    assert.equal(
      (await c.api("PUT", "/api/playlists/701/songs/reorder", { token, json: { songIds: [504, 503, 501, 505, 502] } })).status,
      200,
    );
    assert.deepEqual(await ids(), [504, 503, 501, 505, 502]);
    await c.api("DELETE", "/api/playlists/701/songs/501", { token });
    assert.deepEqual(await ids(), [504, 503, 505, 502]);
    assert.equal((await c.api("GET", "/api/playlists/701", { token })).body.data.songCount, 4);
  });

  test("playlist create, edit and cover", async () => {
    const made = await c.api("POST", "/api/playlists", { token, json: { name: "夜晚", description: "睡前" } });
    const id = made.body.data.id;
    assert.equal((await c.api("PUT", `/api/playlists/${id}`, { token, json: { name: "深夜" } })).status, 200);
    assert.equal((await c.api("PUT", `/api/playlists/${id}`, { token, json: { name: "" } })).status, 400);
    const png = await (await c.request("GET", "/api/albums/151/cover", { token })).arrayBuffer();
    const form = new FormData();
    form.append("file", new Blob([png], { type: "image/png" }), "p.png");
    assert.equal((await c.api("POST", `/api/playlists/${id}/cover`, { token, form })).status, 200);
    const detail = (await c.api("GET", `/api/playlists/${id}`, { token })).body.data;
    assert.deepEqual([detail.name, detail.description, detail.songCount, detail.songs], ["深夜", "睡前", 0, []]);
    assert.equal((await fetch(detail.fullCoverUrl)).headers.get("content-type"), "image/png");
    assert.equal((await c.api("DELETE", `/api/playlists/${id}`, { token })).status, 200);
    assert.equal((await c.api("GET", `/api/playlists/${id}`, { token })).status, 404);
  });

  test("playlists belong to their owner", async () => {
    const other = (await c.login("13800138001", "orvale-demo-2")).accessToken;
    assert.equal((await c.api("GET", "/api/playlists/701", { token: other })).status, 404);
    assert.equal((await c.api("DELETE", "/api/playlists/701", { token: other })).status, 404);
  });
});

describe("search", () => {
  test("global search spans songs, singers, albums, playlists and lyrics", async () => {
    const result = (await c.api("GET", "/api/search?keyword=夜&top=5", { token })).body.data;
    assert.ok(result.songs.some((s: any) => s.title === "夜航船"));
    assert.ok(result.albums.some((a: any) => a.title === "夜航"));
    assert.ok(Array.isArray(result.singers) && Array.isArray(result.playlists));
    assert.ok(result.lyricSongs.length > 0);
  });

  test("lyric search marks the match and gives numbered context lines", async () => {
    const hits = (await c.api("GET", "/api/search/lyrics?keyword=灯火&top=30", { token })).body.data;
    assert.equal(hits.length, 1);
    assert.equal(hits[0].songId, 501);
    assert.equal(hits[0].lyricSnippet, "港口的<em>灯火</em>亮起");
    assert.deepEqual(
      hits[0].contexts.map((l: any) => [l.lineNumber, l.matched]),
      [
        [1, true],
        [2, false],
      ],
    );
    assert.equal((await c.api("GET", "/api/search/lyrics?keyword=", { token })).status, 400);
  });

  test("the lyric reindex counts the songs", async () => {
    const result = (await c.api("POST", "/api/search/lyrics/reindex?limit=200", { token, json: {} })).body.data;
    assert.deepEqual(result, { scanned: 6, updated: 5, failed: 0 });
  });
});
