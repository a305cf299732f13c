// The peer implementations the benchmarks compare with: the straightforward forms,
// one regular expression per step, written without regard to speed.

export interface PeerLine {
  time: number;
  text: string;
}

export function peerParseLrc(text: string): PeerLine[] {
  const timed: PeerLine[] = [];
  const untimed: PeerLine[] = [];
  text.split(/\r?\n/).forEach((line, index) => {
    const stamps = line.match(/\[\d{1,2}:\d{2}(?:[.:]\d{1,3})?\]/g) ?? [];
    const content = line.replace(/\[[^\]]+\]/g, "").trim();
    if (!content) return;
    if (stamps.length === 0) untimed.push({ time: index, text: content });
    for (const stamp of stamps) {
      const parts = /\[(\d{1,2}):(\d{2})(?:[.:](\d{1,3}))?\]/.exec(stamp)!;
      const millis = Number(((parts[3] ?? "0") + "000").slice(0, 3));
      timed.push({ time: Number(parts[1]) * 60 + Number(parts[2]) + millis / 1000, text: content });
    }
  });
  return timed.length ? timed.sort((a, b) => a.time - b.time) : untimed;
}

type Song = Record<string, unknown>;

function peerStrip(song: Song): Song {
  // Filter through a JSON round trip and a pattern over the keys.
  const copy = JSON.parse(JSON.stringify(song)) as Song;
  for (const key of Object.keys(copy)) {
    if (/^(browserObjectUrl|lyricText)$/.test(key)) delete copy[key];
    else if (/^(coverUrl|fullCoverUrl)$/.test(key) && /^blob:/.test(String(copy[key]))) delete copy[key];
  }
  return copy;
}

export function peerBuildSnapshot(state: {
  currentSong: Song | null;
  queue: Song[];
  currentIndex: number;
  currentTime: number;
  duration: number;
}) {
  if (!state.currentSong || state.queue.length === 0) return null;
  const nearEnd = state.duration > 10 && state.duration - state.currentTime <= 10;
  return {
    currentSong: peerStrip(state.currentSong),
    queue: state.queue.map(peerStrip),
    currentIndex: state.currentIndex,
    currentTime: nearEnd ? 0 : Math.max(0, state.currentTime),
    duration: state.duration,
    spaceId: 0,
    savedAt: Date.now(),
  };
}

// The upload queue's matching written as a nested loop: every entry scans the songs, singers and
// albums of the catalogue with the same comparisons.
interface PeerCatalogue {
  singers: { id: number; name: string }[];
  albums: { id: number; title: string; singerId?: number }[];
  songs: { id: number; title: string; singerName?: string; albumTitle?: string; albumName?: string }[];
}

const same = (a: string | undefined, b: string | undefined) => (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

export function peerMatchAll(entries: { path: string }[], catalogue: PeerCatalogue): string[] {
  return entries.map((entry) => {
    const stem = entry.path.split("/").pop()!.replace(/\.[^.]*$/, "");
    const [singer = "", album = "", title = ""] = stem.split(/\s*-\s*/);
    if (!title.trim() || !singer.trim()) return "conflict";
    for (const song of catalogue.songs) {
      if (same(song.title, title) && same(song.singerName, singer) && (!album || same(song.albumTitle || song.albumName, album))) return "skip";
    }
    const found = catalogue.singers.find((s) => same(s.name, singer));
    if (!found) return "create";
    if (!album) return "reuse";
    return catalogue.albums.some((a) => same(a.title, album) && a.singerId === found.id) ? "reuse" : "create";
  });
}
