// The real client with local music and downloads: a folder chosen in the (scripted) folder dialog
// is scanned and its songs play from the shell's file addresses; a cloud song is saved into the
// download folder under its cleaned, unique name with its lyric, and plays again from disk with the
// service refusing every stream.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startClient, tempDir } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, click, forgetSignIn, clickButton, settlesTo, startStandIn, typeInto, until, waitFor } from "./support.mjs";

const NIGHT_SHIP_ID = 503; // seeded "夜航船", an mp3 with an ID3v2 tag
const RENAMED = "夜航船/Night:Ship";

let standIn = null;
let standInUrl = "";
let streamBytes = null;

async function service(method, route, token, body) {
  const response = await fetch(`${standInUrl}${route}`, {
    method,
    headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(body ? { "Content-Type": "application/json" } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  return response;
}

before(async () => {
  standIn = await startStandIn();
  standInUrl = standIn.url;
  const login = await (await service("POST", "/api/auth/login", "", { phone: PHONE, password: PASSWORD, captchaCode: "", loginType: "password" })).json();
  const token = login.data.accessToken;
  streamBytes = Buffer.from(await (await service("GET", `/api/songs/${NIGHT_SHIP_ID}/stream`, token)).arrayBuffer());
  const detail = (await (await service("GET", `/api/songs/${NIGHT_SHIP_ID}`, token)).json()).data;
  const renamed = await service("PUT", `/api/songs/${NIGHT_SHIP_ID}`, token, {
    title: RENAMED,
    singerId: detail.singerId,
    albumId: detail.albumId,
    genre: detail.genre,
    language: detail.language,
  });
  assert.equal(renamed.status, 200, "the stand-in renames the song");
});

after(async () => {
  standIn?.stop();
  await cleanupTempSettled();
});

/** Double-clicks the row holding `text`, once the page shows it. */
function doubleClickRow(client, rowCss, text) {
  return waitFor(
    client,
    `async (css, text) => {
      const row = [...document.querySelectorAll(css)].find((r) => r.textContent.includes(text));
      if (!row) return false;
      row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
      return true;
    }`,
    `a row with ${text}`,
    15000,
    rowCss,
    text,
  );
}

const audioState = `async () => {
  const audio = document.querySelector(".player-bar audio");
  return audio ? { src: audio.getAttribute("src"), time: audio.currentTime, paused: audio.paused, error: audio.error && audio.error.code } : null;
}`;

/** The stand-in's mp3 with its tag replaced by one holding a title, lyrics and a small PNG cover. */
function taggedMp3(bytes, title = "夜航船") {
  const syncSafe = (n) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
  const oldSize = bytes.subarray(0, 3).toString("latin1") === "ID3" ? 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]) : 0;
  const frame = (id, body) => Buffer.concat([Buffer.from(id, "latin1"), Buffer.from([0, 0, body.length >> 8, body.length & 0xff, 0, 0]), body]);
  const png = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360f8cfc0f01f0005000201a5f6a8e20000000049454e44ae426082", "hex");
  const frames = Buffer.concat([
    frame("TIT2", Buffer.concat([Buffer.from([3]), Buffer.from(title, "utf8")])),
    frame("USLT", Buffer.concat([Buffer.from([3]), Buffer.from("chi", "latin1"), Buffer.from([0]), Buffer.from("[00:00.50]夜色里的航船", "utf8")])),
    frame("APIC", Buffer.concat([Buffer.from([0]), Buffer.from("image/png", "latin1"), Buffer.from([0, 3, 0]), png])),
  ]);
  return Buffer.concat([Buffer.from("ID3", "latin1"), Buffer.from([3, 0, 0, ...syncSafe(frames.length)]), frames, bytes.subarray(oldSize)]);
}

function musicFolder() {
  const dir = tempDir("orvale-music-");
  const album = path.join(dir, "Lin Qiao", "Tide Songs");
  const other = path.join(dir, "Various");
  for (const d of [album, other]) mkdirSync(d, { recursive: true });
  copyFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"), path.join(album, "harbour.flac"));
  writeFileSync(path.join(other, "night.mp3"), taggedMp3(streamBytes));
  // A lyric file in GBK without a byte-order mark: "[00:00.50]你好".
  writeFileSync(path.join(other, "night.lrc"), Buffer.concat([Buffer.from("[00:00.50]"), Buffer.from([0xc4, 0xe3, 0xba, 0xc3])]));
  return dir;
}

test("a folder chosen in the dialog is scanned, plays from the shell's addresses and comes back after a restart", async () => {
  const music = musicFolder();
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [music] }]));
  const dataHome = tempDir("orvale-local-home-");
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
  try {
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "local-downloads"); }`, standInUrl);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await clickButton(client, "选择目录");
    const rows = await waitFor(
      client,
      `async () => { const rows = [...document.querySelectorAll(".local-row:not(.table-head)")]; return rows.length === 2 ? rows.map((r) => r.textContent) : null; }`,
      "two scanned songs",
    );
    assert.ok(rows.some((text) => text.includes("Harbour Lights") && text.includes("Lin Qiao")), `FLAC tags read: ${rows}`);
    assert.ok(rows.some((text) => text.includes("夜航船")), `ID3 tags read: ${rows}`);
    const success = await client.run(`async () => document.querySelector(".success-panel")?.textContent`);
    assert.equal(success, "已扫描 2 首本地歌曲。");

    // The duration probe reads the shell's addresses too (the FLAC; the stand-in's silent mp3
    // frames report no length before they are played).
    await waitFor(
      client,
      `async () => [...document.querySelectorAll(".local-row:not(.table-head)")].some((r) => r.textContent.includes("Harbour Lights") && r.textContent.includes("00:08"))`,
      "probed durations",
      30000,
    ).catch(async (error) => {
      const rows = await client.run(`async () => [...document.querySelectorAll(".local-row")].map((r) => r.textContent).join(" / ") + " | " + document.querySelector(".local-summary")?.textContent`);
      throw new Error(`${error.message}: ${rows}`);
    });
    const stored = JSON.parse(await client.run(`async () => localStorage.getItem("music.localMusic")`));
    assert.equal(stored.currentDirectory, music);
    const night = stored.songs.find((s) => s.localPath.endsWith("night.mp3"));
    assert.ok(night && !("lyricText" in night), "lyric texts stay out of storage");

    await doubleClickRow(client, ".local-row:not(.table-head)", "Harbour Lights");
    const flacPath = path.join(music, "Lin Qiao", "Tide Songs", "harbour.flac");
    const expectedSrc = await client.run(`async (p) => window.__ORVALE_SHELL__.convertFileSrc(p)`, flacPath);
    const playing = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the local song to play");
    assert.equal(playing.src, expectedSrc);

    await doubleClickRow(client, ".local-row:not(.table-head)", "夜航船");
    await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.src.includes("night.mp3") && s.time > 0.3; }`, "the mp3 to play");

    // The embedded cover shows.
    await waitFor(client, `async () => Boolean(document.querySelector(".local-row img[src^='blob:']"))`, "the embedded cover");

    // A rescan walks the same folder again and replaces the list.
    copyFileSync(path.join(music, "Lin Qiao", "Tide Songs", "harbour.flac"), path.join(music, "Various", "Lin Qiao - Second Harbour.flac"));
    await clickButton(client, "重新扫描");
    await waitFor(client, `async () => document.querySelectorAll(".local-row:not(.table-head)").length === 3`, "three songs after the rescan");
    assert.equal(await client.run(`async () => document.querySelector(".success-panel")?.textContent`), "重新扫描完成，共 3 首本地歌曲。");

    // A file written again with other tags is read again by the next rescan; the songs of the
    // files left alone keep what they had, their probed durations too.
    writeFileSync(path.join(music, "Various", "night.mp3"), taggedMp3(streamBytes, "夜航船（新版）"));
    await clickButton(client, "重新扫描");
    await waitFor(
      client,
      `async () => [...document.querySelectorAll(".local-row:not(.table-head)")].some((r) => r.textContent.includes("夜航船（新版）"))`,
      "the rewritten file's new title",
    );
    const harbour = await client.run(
      `async (p) => [...document.querySelectorAll(".local-row:not(.table-head)")].filter((r) => r.title.startsWith(p + "\\n")).map((r) => r.textContent)`,
      flacPath,
    );
    assert.ok(harbour.length === 1 && harbour[0].includes("00:08"), `the unchanged FLAC keeps its duration: ${harbour}`);
  } finally {
    await client.close();
  }

  // After a restart the list comes back from storage and the cover from the tag cache, without a scan.
  const again = await startClient({ dataHome });
  try {
    await waitFor(again, `async () => document.querySelectorAll(".local-row:not(.table-head)").length === 3`, "the stored list after the restart");
    await waitFor(again, `async () => Boolean(document.querySelector(".local-row img[src^='blob:']"))`, "the cover restored from the tag cache");
  } finally {
    await again.close();
  }
});

test("a long list is stored when the client quits in the task that showed it", async () => {
  // Enough files that the list is written after it is painted, not with the change.
  const music = tempDir("orvale-many-");
  const count = 240;
  const flac = readFileSync(path.resolve("stand-in/fixtures/harbour-lights.flac"));
  for (let i = 0; i < count; i++) writeFileSync(path.join(music, `song-${String(i).padStart(3, "0")}.flac`), flac);
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [music] }]));
  const dataHome = tempDir("orvale-local-home-");
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
  try {
    await forgetSignIn(client);
    await client.run(`async () => { localStorage.removeItem("music.localMusic"); localStorage.setItem("music.currentPage", "local-downloads"); }`);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    // The quit goes out from the change that shows the scan's message, before the page paints it.
    await client.run(`async (count) => {
      const observer = new MutationObserver(() => {
        if (document.querySelector(".success-panel")?.textContent !== "已扫描 " + count + " 首本地歌曲。") return;
        observer.disconnect();
        window.__ORVALE_SHELL__.invoke("quit_app", {}).catch(() => {});
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      return true;
    }`, count);
    await clickButton(client, "选择目录");
    assert.equal(await client.exitStatus(30000), 0);
  } finally {
    await client.close();
  }
  const again = await startClient({ dataHome });
  try {
    const stored = await again.run(`async () => JSON.parse(localStorage.getItem("music.localMusic") || "null")`);
    assert.equal(stored?.currentDirectory, music);
    assert.equal(stored?.songs?.length, count);
  } finally {
    await again.close();
  }
});

const clickTitle = (title) => `async () => {
  const button = document.querySelector('[title="${title}"]');
  if (!button) return false;
  button.click();
  return true;
}`;

/** A folder of mp3 files made by lame: one tagged with a cover, one untagged with a lyric file beside it. */
function encodedFolder() {
  const dir = tempDir("orvale-encoded-");
  const various = path.join(dir, "Various");
  mkdirSync(various, { recursive: true });
  const sources = tempDir("orvale-sources-");
  const wav = path.join(sources, "tone.wav");
  const cover = path.join(sources, "cover.png");
  const run = (command, args) => execFileSync(command, args, { stdio: ["ignore", "pipe", "pipe"] });
  run("sox", ["-n", "-r", "44100", "-c", "2", wav, "synth", "6.6", "sine", "330", "sine", "550", "gain", "-12"]);
  run("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1", cover]);
  const tagged = path.join(various, "晨曲.mp3");
  const untagged = path.join(various, "Lin Qiao - 晚风.mp3");
  run("lame", ["-S", "-V", "4", "--tt", "晨曲", "--ti", cover, "--add-id3v2", wav, tagged]);
  run("lame", ["-S", "-t", "-b", "96", wav, untagged]);
  writeFileSync(path.join(various, "Lin Qiao - 晚风.lrc"), "[00:00.20]晚风吹过旧城\n[00:03.00]第二行\n");
  const minutes = (file) => {
    const seconds = Math.floor(Number(run("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file]).toString()));
    return `${String(Math.floor(seconds / 60)).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;
  };
  return { dir, durations: { 晨曲: minutes(tagged), 晚风: minutes(untagged) } };
}

test("durations come with a scan's tags, and a lyric file and a trimmed record's cover come back after a restart", async () => {
  const music = encodedFolder();
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [music.dir] }]));
  const dataHome = tempDir("orvale-local-home-");
  const rowTexts = `async () => [...document.querySelectorAll(".local-row:not(.table-head)")].map((r) => r.textContent)`;
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script }, dataHome });
  try {
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "local-downloads"); }`, standInUrl);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await clickButton(client, "选择目录");
    const rows = await waitFor(client, `async () => { const rows = await (${rowTexts})(); return rows.length === 2 ? rows : null; }`, "two scanned songs");
    // The durations the headers give, as ffprobe gives them.
    for (const [title, duration] of Object.entries(music.durations)) {
      assert.ok(rows.some((text) => text.includes(title) && text.includes(duration)), `${title} ${duration}: ${rows}`);
    }
    await waitFor(client, `async () => Boolean(document.querySelector(".local-row img[src^='blob:']"))`, "the embedded cover");
    // The cache drops the record, as its trim does once 1,000 newer ones are written.
    const deleted = await client.run(`async () => new Promise((resolve, reject) => {
      const open = indexedDB.open("music-local-media-cache", 1);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction("metadata", "readwrite");
        const store = tx.objectStore("metadata");
        let count = 0;
        store.openCursor().onsuccess = (event) => {
          const cursor = event.target.result;
          if (!cursor) return;
          if (cursor.value.path.endsWith("晨曲.mp3")) { cursor.delete(); count += 1; }
          cursor.continue();
        };
        tx.oncomplete = () => { db.close(); resolve(count); };
      };
    })`);
    assert.equal(deleted, 1);
  } finally {
    await client.close();
  }

  const again = await startClient({ dataHome });
  try {
    const rows = await waitFor(again, `async () => { const rows = await (${rowTexts})(); return rows.length === 2 ? rows : null; }`, "the stored list after the restart");
    for (const [title, duration] of Object.entries(music.durations)) {
      assert.ok(rows.some((text) => text.includes(title) && text.includes(duration)), `${title} ${duration} after the restart: ${rows}`);
    }
    await waitFor(again, `async () => Boolean(document.querySelector(".local-row img[src^='blob:']"))`, "the cover read again from the file");
    await doubleClickRow(again, ".local-row:not(.table-head)", "晚风");
    await waitFor(again, `async () => { const s = await (${audioState})(); return s && s.src.includes("mp3") && s.time > 0.3; }`, "the untagged song to play");
    await waitFor(again, clickTitle("打开沉浸播放页"), "the cover button");
    const lines = await waitFor(again, `async () => { const t = document.querySelector(".immersive-lyrics-lines")?.textContent ?? ""; return t.includes("晚风吹过旧城") ? t : null; }`, "the lyric file's lines").catch(async (error) => {
      throw new Error(`${error.message}: ${await again.run(`async () => document.querySelector(".immersive-lyrics-lines")?.textContent`)}`);
    });
    assert.ok(!lines.includes("暂无歌词"), lines);
  } finally {
    await again.close();
  }
});

test("a cloud song plays, is saved into the download folder under a clean unique name and plays offline", async () => {
  const downloads = path.join(tempDir("orvale-downloads-"), "not yet there");
  const openerLog = path.join(tempDir("orvale-opener-"), "opened.txt");
  const home = tempDir("orvale-home-");
  const client = await startClient({ env: { ORVALE_OPENER_LOG: openerLog }, dataHome: home });
  try {
    await forgetSignIn(client);
    await client.run(
      `async (url, dir) => {
        localStorage.setItem("music.baseUrl", url);
        localStorage.setItem("music.currentPage", "library");
        localStorage.setItem("music.settings.downloadDir", dir);
      }`,
      standInUrl,
      downloads,
    );
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async () => [...document.querySelectorAll(".cloud-song-row")].some((r) => r.textContent.includes("Night:Ship"))`, "the library");

    const pressDownload = () =>
      client.run(`async () => {
        const row = [...document.querySelectorAll(".cloud-song-row")].find((r) => r.textContent.includes("Night:Ship"));
        row.querySelector('[title="下载"]').click();
        return true;
      }`);
    const history = async (n) => {
      try {
        return await waitFor(client, `async (n) => { const h = JSON.parse(localStorage.getItem("music.download.history") || "[]"); return h.length === n ? h : null; }`, `${n} download records`, 20000, n);
      } catch (error) {
        const shown = await client.run(`async () => [...document.querySelectorAll(".error-panel, .library-toast")].map((e) => e.textContent).join(" | ")`);
        throw new Error(`${error.message}; the page shows: ${shown}`);
      }
    };

    // A cloud song plays from its audio fetched with the token, which the shell keeps in a file of
    // its cache for as long as the song is current: the file holds exactly the fetched bytes.
    await doubleClickRow(client, ".cloud-song-row", "Night:Ship");
    const cloud = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the cloud song to play");
    assert.match(cloud.src, /^file:\/\//);
    const playingFile = fileURLToPath(cloud.src);
    const playingFolder = path.join(home, "cache", "orvale", "playing");
    assert.ok(playingFile.startsWith(playingFolder + path.sep), `${playingFile} lies in ${playingFolder}`);
    assert.match(path.basename(playingFile), new RegExp(`^\\d+-${NIGHT_SHIP_ID}\\.mp3$`));
    assert.deepEqual(readFileSync(playingFile), streamBytes);
    assert.deepEqual(readdirSync(path.dirname(playingFile)), [path.basename(playingFile)]);
    // The immersive view's spectrum hears it, as it hears a local file.
    const pressTitle = (title) => `async () => { const b = document.querySelector('[title="${title}"]'); if (!b) return false; b.click(); return true; }`;
    await waitFor(client, pressTitle("打开沉浸播放页"), "the cover button");
    await waitFor(client, pressTitle("视觉效果"), "the effect button");
    await clickButton(client, "频谱图");
    await waitFor(client, `async () => Number(document.querySelector("canvas.spectrum-visual")?.dataset.peak ?? 0) > 0`, "non-zero analyser bins of the cloud song");
    await client.run(`async () => document.querySelector('[title="收起沉浸页"]').click()`);
    await click(client, '.player-bar [title="播放/暂停"]');

    await pressDownload();
    let records = await history(1);
    const first = records[0];
    assert.equal(first.fileName, "夜航船_Night_Ship.mp3");
    assert.equal(first.filePath, path.join(downloads, "夜航船_Night_Ship.mp3"));
    assert.equal(first.songId, NIGHT_SHIP_ID);
    assert.match(first.lyricText, /夜色里的航船/);
    assert.deepEqual(readFileSync(first.filePath), streamBytes);
    const toast = await waitFor(client, `async () => document.querySelector(".library-toast")?.textContent`, "the notice");
    assert.match(toast, /已保存「夜航船\/Night:Ship」到本地/);

    await pressDownload();
    records = await history(2);
    assert.equal(records[0].filePath, path.join(downloads, "夜航船_Night_Ship (1).mp3"));
    assert.ok(existsSync(records[0].filePath));

    // From here on the service refuses every stream: playing must come from the file.
    await fetch(`${standInUrl}/__stand-in/faults`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify([{ method: "GET", path: `/api/songs/${NIGHT_SHIP_ID}/stream`, status: 500, times: 1000 }]),
    });
    const count = (log) => (Array.isArray(log) ? log : log.data ?? log.entries ?? []).filter((e) => e.path.endsWith("/stream")).length;
    const streams = async () => count(await (await fetch(`${standInUrl}/__stand-in/log`)).json());

    // The reload restores the song the player stored; a cloud one asks for its stream (refused
    // now) once the sign-in is back, exactly once. Counted from when that request is in.
    const restoresCloudSong = await client.run(`async () => {
      const stored = JSON.parse(localStorage.getItem("music.player.snapshot") || "null");
      const song = stored && (stored.queue?.[stored.currentIndex] ?? stored.currentSong);
      return Boolean(song && song.sourceType === "cloud" && typeof song.id === "number");
    }`);
    const atReload = await streams();
    await client.run(`async () => { localStorage.setItem("music.currentPage", "local-downloads"); }`);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".local-downloads-page"))`, "the local page");
    await clickButton(client, "下载音乐");
    await waitFor(client, `async () => document.querySelectorAll(".download-row:not(.table-head)").length === 2`, "two download rows");
    const before = await settlesTo(streams, atReload + (restoresCloudSong ? 1 : 0), "the restored song's stream requests", 20000);
    await doubleClickRow(client, ".download-row:not(.table-head)", "(1).mp3");
    const playing = await waitFor(client, `async () => { const s = await (${audioState})(); return s && s.time > 0.3 ? s : null; }`, "the download to play");
    const expectedSrc = await client.run(`async (p) => window.__ORVALE_SHELL__.convertFileSrc(p)`, records[0].filePath);
    assert.equal(playing.src, expectedSrc);
    const after = await streams();
    assert.equal(after, before, "no stream was fetched for the offline play");

    // "打开所在目录" opens the download folder through the opener.
    await client.run(`async () => { document.querySelector('.download-row:not(.table-head) [title="打开所在目录"]').click(); return true; }`);
    // The log may exist a moment before its line is written.
    const opened = await until(() => (existsSync(openerLog) ? readFileSync(openerLog, "utf8").trim() : ""), "the opener log", 10000);
    assert.equal(opened.split("\n").pop(), downloads);
  } finally {
    await client.close();
  }
});
