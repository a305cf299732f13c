// Matching 2,000 picked files against a space of 5,000 songs, 100 singers and 100 albums: the
// queue's index maps against the plain nested loop over the catalogue for every entry.
// Run: cd web && npx vitest bench --run --config ../bench/web/vitest.config.mjs (not part of the tests)
import { bench, describe } from "vitest";
import type { Album, Singer, Song } from "../../web/src/api/records";
import { planUploadEntries, type UploadEntryInput } from "../../web/src/upload/uploadIntakeRules";
import type { UploadCatalogue } from "../../web/src/upload/uploadMatchRules";
import { peerMatchAll } from "./peers";

const singers: Singer[] = Array.from({ length: 100 }, (_, i) => ({ id: i + 1, name: `歌手${i + 1}` }));
const albums: Album[] = Array.from({ length: 100 }, (_, i) => ({ id: 1000 + i, title: `专辑${i + 1}`, singerId: (i % 100) + 1 }));
const songs: Song[] = Array.from({ length: 5000 }, (_, i) => ({
  id: 10_000 + i,
  title: `歌曲 ${i + 1}`,
  singerName: `歌手${(i % 100) + 1}`,
  albumTitle: `专辑${(i % 100) + 1}`,
}));

// A user's folder: a quarter already in the space, the rest new, some by unknown singers.
const entries: UploadEntryInput[] = Array.from({ length: 2000 }, (_, i) => {
  const n = i % 4 === 0 ? i + 1 : 6000 + i;
  const singer = i % 7 === 0 ? `新歌手${i}` : `歌手${(n - 1) % 100 + 1}`;
  return { path: `/home/u/Music/${singer}/专辑${(n - 1) % 100 + 1}/${singer} - 专辑${(n - 1) % 100 + 1} - 歌曲 ${n}.flac`, fileSize: 30_000_000, fileFormat: "flac" };
});

describe("matching 2,000 entries against 5,000 songs", () => {
  bench("queue: index maps", () => {
    // A fresh catalogue object each time, so the index is built inside the measure.
    const catalogue: UploadCatalogue = { singers: [...singers], albums: [...albums], songs: [...songs] };
    planUploadEntries([], entries, { source: "songs", mode: "filename", intent: null, catalogue, now: 1 });
  });
  bench("peer: nested loop over the catalogue per entry", () => {
    peerMatchAll(entries, { singers, albums, songs });
  });
});
