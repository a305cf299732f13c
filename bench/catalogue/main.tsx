// Bench page: runs in Chromium, driven by run.mjs.
// Peers: the same lists rendered by a plain React list; a plain canvas drawImage + toBlob crop.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { flushSync } from "react-dom";
import { SearchResultsPage } from "../../web/src/search/SearchResultsPage";
import { useSearchKeywordStore } from "../../web/src/shared/selection";
import { cropAvatarImage } from "../../web/src/library/dialogs/avatarCrop";
import { cropOutputSize, cropSourceRect, DEFAULT_CROP } from "../../web/src/library/dialogs/avatarCropRules";
import "../../web/src/styles/base.css";

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

// Users' catalogue: Chinese and English titles, a few hundred singers and albums.
const SURNAMES = ["林", "周", "陈", "王", "李", "张", "海岸线", "Echo", "Blue", "北岛"];
const WORDS = ["港口", "灯火", "晨光", "夜航", "北方的风", "City", "Lights", "River", "远方", "雨夜", "Morning", "Drive"];
function songs(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    id: 10_000 + i,
    title: `${WORDS[i % WORDS.length]}${WORDS[(i * 7) % WORDS.length]} ${i}`,
    singerId: 100 + (i % 300),
    singerName: `${SURNAMES[i % SURNAMES.length]}${i % 300}`,
    albumId: 500 + (i % 200),
    albumTitle: `专辑 ${WORDS[(i * 3) % WORDS.length]} ${i % 200}`,
    duration: 120 + (i % 240),
    coverUrl: "",
    fullCoverUrl: "",
  }));
}
function hits(count: number, keyword: string) {
  return Array.from({ length: count }, (_, i) => ({
    songId: 10_000 + i,
    title: `${WORDS[i % WORDS.length]} ${i}`,
    singerName: `${SURNAMES[i % SURNAMES.length]}${i % 300}`,
    lyricSnippet: `海风吹过<em>${keyword}</em>旧码头`,
    contexts: [
      { lineNumber: i % 30 + 1, text: `我在等一艘归来的船 ${i}`, matched: false },
      { lineNumber: i % 30 + 2, text: `港口的${keyword}亮起，${keyword}映在你眼中`, matched: true },
      { lineNumber: i % 30 + 3, text: "海风吹过旧码头", matched: false },
    ],
  }));
}

/** Replies of the service for the page's requests, each released when the bench says so. */
let pending: Array<() => void> = [];
function installService(replies: Record<string, unknown>) {
  window.fetch = (input: RequestInfo | URL) => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    const data = replies[url.pathname];
    // Pictures are not part of this measure: none is found.
    if (!(url.pathname in replies)) return Promise.resolve(new Response("", { status: 404 }));
    return new Promise((done) => {
      pending.push(() => done(new Response(JSON.stringify({ code: 200, message: "success", data }), { headers: { "Content-Type": "application/json" } })));
    });
  };
}

/**
 * The longest task that was still running at or after `from` (the moment the reply is released):
 * the page's or the peer's mount, the previous round's unmount and the bench's own data come
 * before it and are not counted.
 */
function watchLongTasks() {
  const entries: PerformanceEntry[] = [];
  const observer = new PerformanceObserver((list) => entries.push(...list.getEntries()));
  observer.observe({ type: "longtask" });
  return (from: number) => {
    entries.push(...observer.takeRecords());
    observer.disconnect();
    let longest = 0;
    for (const entry of entries) if (entry.startTime + entry.duration > from) longest = Math.max(longest, entry.duration);
    return longest;
  };
}

function waitFor(check: () => boolean): Promise<number> {
  return new Promise((done) => {
    if (check()) return done(performance.now());
    const observer = new MutationObserver(() => {
      if (check()) {
        observer.disconnect();
        done(performance.now());
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
}

async function releaseReplies(): Promise<number> {
  while (pending.length === 0) await new Promise((r) => setTimeout(r, 5));
  const start = performance.now();
  for (const release of pending.splice(0)) release();
  return start;
}

let root: Root | null = null;
function unmount() {
  flushSync(() => root?.unmount());
  root = null;
  document.getElementById("root")!.innerHTML = "";
}

function mount(element: React.ReactNode) {
  root = createRoot(document.getElementById("root")!);
  root.render(element);
}

/**
 * The rows of a list are on screen: every row, or (a list that shows only the rows in view) rows
 * down to its scrolling box's bottom edge.
 */
function rowsShown(rowSelector: string, boxSelector: string, count: number): boolean {
  const rows = document.querySelectorAll(rowSelector);
  if (rows.length === count) return true;
  const box = document.querySelector(boxSelector);
  if (!box || rows.length === 0) return false;
  const bottom = Math.max(...Array.from(rows, (row) => row.getBoundingClientRect().bottom));
  return bottom >= box.getBoundingClientRect().bottom;
}

async function oursOnce(songCount: number, hitCount: number) {
  const keyword = "灯火";
  installService({ "/api/songs": { list: songs(songCount), total: songCount }, "/api/search/lyrics": hits(hitCount, keyword) });
  useSearchKeywordStore.getState().setKeyword(keyword);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  unmount();
  const stop = watchLongTasks();
  mount(
    <QueryClientProvider client={client}>
      <SearchResultsPage onPageChange={() => undefined} />
    </QueryClientProvider>,
  );
  const songsReply = await releaseReplies();
  const songsShown = await waitFor(() => rowsShown(".search-song-row.dblclick-play-row", ".catalogue-song-table-body", songCount));
  (document.querySelectorAll(".search-results-tabs button")[3] as HTMLButtonElement).click();
  const lyricsReply = await releaseReplies();
  const lyricsShown = await waitFor(() => rowsShown(".search-lyric-item", ".search-lyric-list", hitCount));
  await new Promise((r) => setTimeout(r, 100));
  return { songsMs: songsShown - songsReply, lyricsMs: lyricsShown - lyricsReply, longestTaskMs: stop(songsReply) };
}

type PeerSong = ReturnType<typeof songs>[number];
type PeerHit = ReturnType<typeof hits>[number];
let setPeer: (next: { songs?: PeerSong[]; hits?: PeerHit[] }) => void = () => undefined;
function PeerList() {
  const [state, set] = useState<{ songs?: PeerSong[]; hits?: PeerHit[] }>({});
  setPeer = set;
  return (
    <div>
      {state.songs?.map((s) => (
        <div key={s.id} className="peer-song">
          <span>{s.title}</span>
          <span>{s.singerName}</span>
          <span>{s.albumTitle}</span>
          <span>{s.duration}</span>
        </div>
      ))}
      {state.hits?.map((h) => (
        <div key={h.songId} className="peer-hit">
          <strong>{h.title}</strong>
          {h.contexts.map((line) => (
            <div key={line.lineNumber}>{line.text}</div>
          ))}
        </div>
      ))}
    </div>
  );
}

async function peerOnce(songCount: number, hitCount: number) {
  unmount();
  const stop = watchLongTasks();
  mount(<PeerList />);
  await new Promise((r) => setTimeout(r, 20));
  const songData = songs(songCount);
  const songsStart = performance.now();
  let start = songsStart;
  setPeer({ songs: songData });
  const songsShown = await waitFor(() => document.querySelectorAll(".peer-song").length === songCount);
  const songsMs = songsShown - start;
  const hitData = hits(hitCount, "灯火");
  start = performance.now();
  setPeer({ hits: hitData });
  const lyricsShown = await waitFor(() => document.querySelectorAll(".peer-hit").length === hitCount);
  await new Promise((r) => setTimeout(r, 100));
  return { songsMs, lyricsMs: lyricsShown - start, longestTaskMs: stop(songsStart) };
}

async function benchSearch(songCount: number, hitCount: number, rounds: number) {
  const ours: Awaited<ReturnType<typeof oursOnce>>[] = [];
  const peer: Awaited<ReturnType<typeof peerOnce>>[] = [];
  for (let r = 0; r < rounds; r++) {
    ours.push(await oursOnce(songCount, hitCount));
    peer.push(await peerOnce(songCount, hitCount));
  }
  const pick = (xs: { songsMs: number; lyricsMs: number; longestTaskMs: number }[]) => ({
    songsMs: median(xs.map((x) => x.songsMs)),
    lyricsMs: median(xs.map((x) => x.lyricsMs)),
    longestTaskMs: Math.max(...xs.map((x) => x.longestTaskMs)),
  });
  unmount();
  return { ours: pick(ours), peer: pick(peer) };
}

async function picture(width: number, height: number): Promise<string> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d")!;
  // A photograph-like picture: gradients and noise, so the encoder has real work.
  const gradient = context.createLinearGradient(0, 0, width, height);
  gradient.addColorStop(0, "#2a6f97");
  gradient.addColorStop(0.5, "#e9c46a");
  gradient.addColorStop(1, "#e76f51");
  context.fillStyle = gradient;
  context.fillRect(0, 0, width, height);
  for (let i = 0; i < 4000; i++) {
    context.fillStyle = `rgba(${(i * 37) % 255}, ${(i * 91) % 255}, ${(i * 53) % 255}, 0.35)`;
    context.beginPath();
    context.arc((i * 7919) % width, (i * 104729) % height, 6 + (i % 40), 0, Math.PI * 2);
    context.fill();
  }
  const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), "image/png"));
  return URL.createObjectURL(blob);
}

async function plainCrop(url: string): Promise<Blob> {
  const image = new Image();
  image.src = url;
  await image.decode();
  const source = cropSourceRect(image.naturalWidth, image.naturalHeight, DEFAULT_CROP);
  const size = cropOutputSize(source);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.getContext("2d")!.drawImage(image, source.sx, source.sy, source.sw, source.sh, 0, 0, size.width, size.height);
  return new Promise((done) => canvas.toBlob((b) => done(b!), "image/jpeg", 0.92));
}

async function benchCrop(rounds: number) {
  const url = await picture(4000, 3000);
  const oursTimes: number[] = [];
  const peerTimes: number[] = [];
  let size = 0;
  for (let r = 0; r < rounds; r++) {
    let start = performance.now();
    const file = await cropAvatarImage({ sourceUrl: url, fileName: "photo.png", ...DEFAULT_CROP });
    oursTimes.push(performance.now() - start);
    size = file.size;
    start = performance.now();
    await plainCrop(url);
    peerTimes.push(performance.now() - start);
  }
  return { oursMs: median(oursTimes), peerMs: median(peerTimes), bytes: size };
}

(window as unknown as { __bench: unknown }).__bench = { benchSearch, benchCrop };
document.title = "ready";
