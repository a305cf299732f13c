// The playing song's cache on the real client: the page hands over a song's bytes, plays the file
// by its file address, and the folders of ended runs and of this run go at start and at the end.
import { after, describe, test } from "node:test";
import assert from "./assert.mjs";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { cleanupTemp, startClient, tempDir } from "./harness.mjs";

// The id of a process that has ended (and been reaped).
function endedPid() {
  const child = spawnSync("sh", ["-c", "echo $$"], { encoding: "utf8" });
  return Number(child.stdout.trim());
}

describe("the playing song's cache file", () => {
  after(cleanupTemp);

  test("is written from the page's bytes, plays from its file address and goes with the run", async () => {
    const home = tempDir("orvale-home-");
    const playing = path.join(home, "cache", "orvale", "playing");
    const ended = String(endedPid());
    const running = String(process.pid);
    for (const pid of [ended, running]) {
      mkdirSync(path.join(playing, pid), { recursive: true });
      writeFileSync(path.join(playing, pid, "1-old.mp3"), "old");
    }
    const wav = path.join(tempDir("orvale-files-"), "tone.wav");
    execFileSync("sox", ["-n", "-r", "8000", "-c", "1", wav, "synth", "1", "sine", "440"]);
    const tone = [...readFileSync(wav)];

    const client = await startClient({ dataHome: home });
    try {
      // The start has removed the ended run's folder before the window opened.
      assert.equal(existsSync(path.join(playing, ended)), false);
      assert.equal(readFileSync(path.join(playing, running, "1-old.mp3"), "utf8"), "old");

      const cache = (fileName, bytes) =>
        client.run(
          async (name, content) => {
            try {
              return { ok: true, value: await window.__ORVALE_SHELL__.invoke("cache_playing_audio", { fileName: name, bytes: new Uint8Array(content) }) };
            } catch (error) {
              return { ok: false, error };
            }
          },
          fileName,
          bytes,
        );
      const first = await cache("示例 歌曲.wav", tone);
      assert.equal(first.ok, true, JSON.stringify(first));
      const own = path.dirname(first.value);
      assert.equal(path.dirname(own), playing);
      assert.match(path.basename(own), /^[1-9][0-9]*$/);
      assert.equal(path.basename(first.value), "1-_____.wav");
      assert.deepEqual([...readFileSync(first.value)], tone);

      const played = await client.run(async (file) => {
        const audio = new Audio(window.__ORVALE_SHELL__.convertFileSrc(file));
        const metadata = new Promise((resolve, reject) => {
          audio.addEventListener("loadedmetadata", resolve, { once: true });
          audio.addEventListener("error", () => reject(new Error(`media error ${audio.error?.code}`)), { once: true });
        });
        audio.load();
        await metadata;
        const duration = audio.duration;
        audio.removeAttribute("src");
        audio.load();
        return duration;
      }, first.value);
      assert.ok(Math.abs(played - 1) < 0.1, `duration ${played}`);

      const second = await cache("next.wav", [1, 2, 3]);
      assert.equal(second.ok, true, JSON.stringify(second));
      assert.equal(second.value, path.join(own, "2-next.wav"));
      assert.deepEqual(readdirSync(own), ["2-next.wav"]);

      await client
        .driver("POST", "/execute/sync", { script: "window.__ORVALE_SHELL__.invoke('quit_app', {}).catch(() => {}); return null;", args: [] })
        .catch(() => null);
      assert.equal(await client.exitStatus(), 0);
      assert.equal(existsSync(own), false);
      assert.equal(readFileSync(path.join(playing, running, "1-old.mp3"), "utf8"), "old");
    } finally {
      await client.close();
    }
  });
});
