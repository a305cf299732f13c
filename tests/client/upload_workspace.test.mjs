// The real client with an import workspace: a folder chosen in the (scripted) dialog is set up on
// disk, a song file and a filled song template put into it are scanned, the panel sums it up, the
// entry joins the upload queue with the template's data, and the upload reaches the stand-in with
// the file's bytes unchanged.
import { test, before, after } from "node:test";
import assert from "./assert.mjs";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { startClient, tempDir } from "./harness.mjs";
import { PASSWORD, PHONE, cleanupTempSettled, click, clickButton, forgetSignIn, startStandIn, typeInto, waitFor } from "./support.mjs";

let standIn = null;

before(async () => {
  standIn = await startStandIn();
});

after(async () => {
  standIn?.stop();
  await cleanupTempSettled();
});

/** A mono 16-bit WAV of a few hundred KiB whose samples are not all alike. */
function wavFile(seconds = 3, rate = 44100) {
  const samples = seconds * rate;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) data.writeInt16LE(Math.round(Math.sin((i * 2 * Math.PI * 440) / rate) * 12000 + ((i * 7919) % 97)), i * 2);
  const head = Buffer.alloc(44);
  head.write("RIFF", 0, "latin1");
  head.writeUInt32LE(36 + data.length, 4);
  head.write("WAVEfmt ", 8, "latin1");
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write("data", 36, "latin1");
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

const text = (client, css) => client.run(`async (css) => document.querySelector(css)?.textContent ?? ""`, css);

test("a workspace chosen in the dialog is set up, scanned into the queue and uploaded with its bytes intact", async () => {
  // An empty folder, as a user makes one in the dialog.
  const workspace = path.join(tempDir("orvale-workspace-"), "资料包");
  mkdirSync(workspace);
  const script = path.join(tempDir("orvale-dialogs-"), "dialogs.json");
  writeFileSync(script, JSON.stringify([{ paths: [workspace] }]));
  const client = await startClient({ env: { ORVALE_DIALOG_SCRIPT: script } });
  try {
    await forgetSignIn(client);
    await client.run(`async (url) => { localStorage.setItem("music.baseUrl", url); localStorage.setItem("music.currentPage", "upload"); }`, standIn.url);
    await client.gotoApp();
    await waitFor(client, `async () => Boolean(document.querySelector(".login-page input[type=tel]"))`, "the login form");
    await typeInto(client, ".login-page input[type=tel]", PHONE);
    await typeInto(client, ".login-page input[type=password]", PASSWORD);
    await click(client, ".login-page button[type=submit]");
    await waitFor(client, `async () => Boolean(document.querySelector(".upload-page .upload-hero"))`, "the upload page");

    await clickButton(client, "更多");
    await clickButton(client, "资料包导入");
    await clickButton(client, "选择资料包文件夹");
    await waitFor(client, `async () => document.querySelector(".success-panel")?.textContent === "已选择文件夹，可以初始化或补齐资料包结构。"`, "the chosen folder");
    await clickButton(client, "初始化/补齐结构");
    await waitFor(
      client,
      `async () => document.querySelector(".success-panel")?.textContent === "资料包结构已初始化或补齐，不会覆盖已存在的 Excel 和文件。"`,
      "the set-up workspace",
    );
    for (const name of ["artists", "albums", "songs", "lyrics"]) assert.ok(statSync(path.join(workspace, name)).isDirectory(), `${name} folder`);
    for (const name of ["音乐资料-歌手.csv", "音乐资料-专辑.csv", "音乐资料-歌曲.csv", "README.txt"]) assert.ok(existsSync(path.join(workspace, name)), name);
    assert.match(await text(client, ".import-workspace-summary"), /已初始化/);
    const summary = () =>
      client.run(
        `async () => Object.fromEntries([...document.querySelectorAll(".import-workspace-figure")].map((f) => [f.querySelector("span").textContent, f.querySelector("strong").textContent]))`,
      );
    const before = await summary();

    // A song and its template row, as a user fills them in.
    const audio = wavFile();
    writeFileSync(path.join(workspace, "songs", "track01.wav"), audio);
    writeFileSync(path.join(workspace, "lyrics", "track01.lrc"), "[00:00.50]雾里的信\n");
    const songTemplate = path.join(workspace, "音乐资料-歌曲.csv");
    writeFileSync(songTemplate, readFileSync(songTemplate, "utf8") + "雾中邮差,闻溪舟,潮汐信,1,songs/track01.wav,lyrics/track01.lrc,,\r\n");
    const singerTemplate = path.join(workspace, "音乐资料-歌手.csv");
    writeFileSync(singerTemplate, readFileSync(singerTemplate, "utf8") + "闻溪舟,,,,,,写歌也唱歌的人\r\n");

    await clickButton(client, "扫描资料包");
    await waitFor(client, `async () => document.querySelector(".success-panel")?.textContent === "资料包扫描完成，已加入 1 个音频到整理队列。"`, "the scanned workspace");
    const figures = await summary();
    assert.equal(figures["音频"], "1");
    assert.equal(Number(figures["歌词"]), Number(before["歌词"]) + 1);
    assert.equal(figures["模板歌曲"], "1");
    assert.equal(figures["歌手资料"], "1");
    const entry = await client.run(`async () => {
      const row = document.querySelector(".upload-row-block");
      const value = (label) => row.querySelector('input[aria-label="' + label + '"]').value;
      return { title: value("歌曲名"), singer: value("歌手"), album: value("专辑"), lyric: row.querySelector(".upload-lyric-cell span").textContent };
    }`);
    assert.deepEqual(entry, { title: "雾中邮差", singer: "闻溪舟", album: "潮汐信", lyric: "track01.lrc" });

    await clickButton(client, "上传入库");
    await waitFor(client, `async () => document.querySelector(".success-panel")?.textContent === "正式上传完成：成功 1 首，失败 0 首。"`, "the finished upload", 30000);

    const log = (await (await fetch(`${standIn.url}/__stand-in/log`)).json()).data;
    const upload = log.find((e) => e.method === "POST" && e.path === "/api/songs/upload");
    const file = upload.parts.find((p) => p.name === "file");
    assert.equal(file.fileName, "track01.wav");
    assert.equal(file.size, audio.length);
    assert.equal(file.sha256, createHash("sha256").update(audio).digest("hex"));
    const lyric = upload.parts.find((p) => p.name === "lyricFile");
    assert.equal(lyric.fileName, "track01.lrc");
    const fields = Object.fromEntries(upload.parts.filter((p) => "value" in p).map((p) => [p.name, p.value]));
    assert.equal(fields.title, "雾中邮差");
    assert.match(fields.singerId, /^\d+$/);
    assert.match(fields.albumId, /^\d+$/);
    // The singer was created with the workspace's data.
    const created = log.find((e) => e.method === "POST" && e.path === "/api/singers");
    assert.deepEqual(created.body, { name: "闻溪舟", intro: "写歌也唱歌的人" });
  } finally {
    await client.close();
  }
});
