// Test fixtures of the upload rules: a small catalogue with a second singer of the same name and an
// album title two singers share, and a queue entry with whatever fields a case sets.
import type { Album, Singer, Song } from "../api/records";
import type { UploadQueueItem } from "./uploadEntryRules";
import type { UploadCatalogue } from "./uploadMatchRules";

export const singers: Singer[] = [
  { id: 1, name: "Lin" },
  { id: 2, name: "Band X" },
  { id: 3, name: "lin" },
];
export const albums: Album[] = [
  { id: 11, title: "First Light", singerId: 2 },
  { id: 12, title: "First Light", singerId: 1 },
];
export const songs: Song[] = [
  { id: 501, title: "River", singerName: "Lin", albumTitle: "First Light" },
  { id: 502, title: "River", singerName: "Lin", albumTitle: "", albumName: "Other" },
  { id: 503, title: "Sea", singerName: "Band X" },
];
export const catalogue: UploadCatalogue = { singers, albums, songs };

export function item(overrides: Partial<UploadQueueItem> = {}): UploadQueueItem {
  return {
    id: overrides.filePath ? `${overrides.filePath}-1-0` : "a.mp3-1-0",
    filePath: "a.mp3",
    fileName: "a.mp3",
    fileSize: 10,
    modifiedAt: 0,
    fileFormat: "mp3",
    title: "Song",
    singer: "Lin",
    album: "",
    lyricPath: "",
    source: "songs",
    status: "ready",
    action: "create",
    actionReason: "",
    allowDuplicate: false,
    ...overrides,
  };
}
