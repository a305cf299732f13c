// Bench page: runs in Chromium, driven by run.mjs. Peer: the "music-metadata" npm package.
import { parseBuffer } from "music-metadata";
import { createRoot } from "react-dom/client";
import { readFlacTags } from "../../web/src/tags/flac";
import { readId3v2Tags } from "../../web/src/tags/id3v2";
import { clearLocalMetadata } from "../../web/src/tags/metadataCache";
import { createPageState, PageStateProvider } from "../../web/src/layout/pageState";
import { entriesToLocalSongs, refreshLocalSongMetadata } from "../../web/src/local/localScan";
import { buildLocalSong, type LocalSong } from "../../web/src/local/localSong";
import { useLocalLibraryStore } from "../../web/src/local/localLibraryStore";
import { LocalDownloadsPage } from "../../web/src/local/LocalDownloadsPage";
import { stripRuntimeFields } from "../../web/src/shared/songs";
import type { LocalAudioEntry } from "../../web/src/native";
import { flacHead, mp3Head } from "./heads";

type Head = { name: string; bytes: Uint8Array; mp3: boolean };

function heads(count: number, coverBytes: number): Head[] {
  return Array.from({ length: count }, (_, i) =>
    i % 2 === 0
      ? { name: `/music/${i}.mp3`, bytes: mp3Head(i, coverBytes), mp3: true }
      : { name: `/music/${i}.flac`, bytes: flacHead(i, coverBytes), mp3: false },
  );
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timeIt(rounds: number, run: () => Promise<void> | void): Promise<number> {
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  return median(times);
}

async function peerTitle(head: Head): Promise<string | undefined> {
  const meta = await parseBuffer(head.bytes, { mimeType: head.mp3 ? "audio/mpeg" : "audio/flac", size: head.bytes.length }, { duration: false });
  return meta.common.title;
}

async function benchTags(count: number, coverBytes: number, rounds: number) {
  const list = heads(count, coverBytes);
  let ours = 0;
  let peer = 0;
  const oursMs = await timeIt(rounds, () => {
    ours = 0;
    for (const h of list) if ((h.mp3 ? readId3v2Tags(h.bytes, h.name) : readFlacTags(h.bytes, h.name)).title) ours++;
  });
  const peerMs = await timeIt(rounds, async () => {
    peer = 0;
    for (const h of list) if (await peerTitle(h)) peer++;
  });
  return { count, coverBytes, oursMs, peerMs, oursFound: ours, peerFound: peer };
}

function installShell(files: Map<string, Uint8Array>) {
  (window as unknown as { __ORVALE_SHELL__: unknown }).__ORVALE_SHELL__ = {
    label: "main",
    convertFileSrc: (p: string) => `file://${p}`,
    invoke: async (command: string, args: { path: string; maxBytes: number }) => {
      if (command !== "read_local_file_head_bytes") throw `Command ${command} not found`;
      const bytes = files.get(args.path);
      if (!bytes) throw "文件不存在，请重新选择";
      return { fileName: args.path, bytes };
    },
  };
}

async function benchLibrary(count: number, coverBytes: number) {
  const list = heads(count, coverBytes);
  const files = new Map(list.map((h) => [h.name, h.bytes]));
  installShell(files);
  const entries: LocalAudioEntry[] = list.map((h, i) => ({
    path: h.name,
    fileName: h.name.split("/").pop()!,
    fileSize: h.bytes.length,
    modifiedAt: 1_700_000_000_000 + i,
    fileFormat: h.mp3 ? "mp3" : "flac",
    lyricPath: null,
    lyricBytes: null,
    title: null,
    singer: null,
    album: null,
  }));
  const pageState = createPageState();
  const { tags, localScan: scan } = pageState;
  await clearLocalMetadata(tags).catch(() => undefined);

  let songs: LocalSong[] = [];
  const scanColdMs = await timeIt(1, async () => {
    songs = await entriesToLocalSongs(scan, entries);
  });
  tags.parsed.clear();
  const scanWarmMs = await timeIt(1, async () => {
    await entriesToLocalSongs(scan, entries);
  });
  const peerScanMs = await timeIt(1, async () => {
    await Promise.all(
      list.map(async (h, i) => {
        const meta = await parseBuffer(h.bytes, { mimeType: h.mp3 ? "audio/mpeg" : "audio/flac" }, { duration: false });
        const picture = meta.common.picture?.[0];
        const coverUrl = picture ? URL.createObjectURL(new Blob([picture.data as BlobPart], { type: picture.format })) : undefined;
        return buildLocalSong({
          fileName: entries[i].fileName,
          path: h.name,
          fileSize: h.bytes.length,
          fileFormat: entries[i].fileFormat,
          modifiedAt: entries[i].modifiedAt,
          metadata: { title: meta.common.title, singer: meta.common.artist, album: meta.common.album, coverUrl },
        });
      }),
    );
  });

  // After a reload: covers and lyric texts are gone from the stored list.
  const reloaded = songs.map((s) => ({ ...(JSON.parse(JSON.stringify(stripRuntimeFields(s))) as LocalSong), duration: 200 }));
  let refreshed: LocalSong[] = [];
  const refreshMs = await timeIt(1, async () => {
    refreshed = await refreshLocalSongMetadata(scan, reloaded);
  });
  const restored = refreshed.filter((s) => s.coverUrl && s.lyricText).length;

  // First render of the local page with the whole list.
  const withDurations = refreshed.map((s) => ({ ...s, duration: 200 }));
  useLocalLibraryStore.setState({ songs: withDurations, currentDirectory: "/music" });
  const host = document.getElementById("root")!;
  const root = createRoot(host);
  const rows = () => host.querySelectorAll(".local-row:not(.table-head)").length;
  const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  /**
   * The rows of the table that are in view, once they fill the first screen (the table's visible
   * box, or the window where the table runs past it), else nothing. The table puts on screen only
   * the rows in view, so the whole list is never in the document.
   */
  const firstScreen = (): number | null => {
    const body = host.querySelector<HTMLElement>(".local-table-body");
    if (!body) return null;
    const box = body.getBoundingClientRect();
    const bottom = Math.min(box.bottom, window.innerHeight);
    let inView = 0;
    let reached = box.top;
    for (const row of body.querySelectorAll<HTMLElement>(".local-row")) {
      const r = row.getBoundingClientRect();
      if (r.bottom > box.top && r.top < bottom) {
        inView++;
        reached = Math.max(reached, r.bottom);
      }
    }
    return inView > 0 && (reached >= bottom || inView === withDurations.length) ? inView : null;
  };
  // Time until the first screen of rows is there, and the longest single task meanwhile (what the
  // user feels as a frozen window).
  const longTasks: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push(entry.duration);
  });
  observer.observe({ entryTypes: ["longtask"] });
  let inView = 0;
  const renderMs = await timeIt(1, async () => {
    root.render(
      <PageStateProvider value={pageState}>
        <LocalDownloadsPage />
      </PageStateProvider>,
    );
    for (;;) {
      void host.offsetHeight;
      const shown = firstScreen();
      if (shown !== null) {
        inView = shown;
        break;
      }
      await frame();
    }
  });
  await frame();
  const renderLongestTaskMs = Math.max(0, ...longTasks);
  const renderLongTasks = longTasks.map((ms) => Math.round(ms));
  const rendered = rows();
  // A background pass that changes every song (covers come back after a reload).
  longTasks.length = 0;
  const changed = withDurations.map((s) => ({ ...s, title: `${s.title}*` }));
  const passRenderMs = await timeIt(1, async () => {
    useLocalLibraryStore.getState().setSongs(changed);
    while (!host.querySelector(".local-row:last-child strong")?.textContent?.endsWith("*")) await frame();
  });
  await frame();
  const passLongestTaskMs = Math.max(0, ...longTasks);
  observer.disconnect();
  root.unmount();

  // Peer render: the same rows built with the DOM directly.
  const peerRenderMs = await timeIt(1, () => {
    const table = document.createElement("div");
    for (const s of withDurations) {
      const row = document.createElement("div");
      row.className = "local-row";
      for (const text of [String(s.title), String(s.singerName), String(s.albumTitle), "03:20", "0.1 MB"]) {
        const cell = document.createElement("span");
        cell.textContent = text;
        row.appendChild(cell);
      }
      table.appendChild(row);
    }
    host.appendChild(table);
    void host.offsetHeight;
    table.remove();
  });

  return { count, scanColdMs, scanWarmMs, peerScanMs, refreshMs, restored, renderMs, rendered, inView, peerRenderMs, renderLongestTaskMs, renderLongTasks, passRenderMs, passLongestTaskMs };
}

(window as unknown as { __bench: unknown }).__bench = { benchTags, benchLibrary };
document.title = "ready";
