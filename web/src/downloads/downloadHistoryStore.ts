import { create } from "zustand";
import { readJson } from "../native/storage";
import { writeJson } from "../shared/listStorage";

export const DOWNLOAD_HISTORY_KEY = "music.download.history";
const HISTORY_LIMIT = 200;

export interface DownloadRecord {
  id: string;
  songId: number;
  title: string;
  singerName?: string;
  albumTitle?: string;
  coverUrl?: string;
  fullCoverUrl?: string;
  lyricText?: string;
  fileName: string;
  filePath: string;
  fileSize: number;
  fileFormat?: string;
  downloadedAt: number;
}

/** What `downloadCloudSong` hands back: the record before the history gives it an id and a time. */
export type NewDownloadRecord = Omit<DownloadRecord, "id" | "downloadedAt">;

interface DownloadHistoryState {
  records: DownloadRecord[];
  saveFailure: string;
  addRecord(record: NewDownloadRecord): DownloadRecord;
  removeRecord(id: string): void;
  clearRecords(): void;
}

export function readDownloadHistory(): DownloadRecord[] {
  const stored = readJson(DOWNLOAD_HISTORY_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.filter((record) => record && typeof record === "object") as DownloadRecord[];
}

function persist(records: DownloadRecord[]): string {
  return writeJson(DOWNLOAD_HISTORY_KEY, records.slice(0, HISTORY_LIMIT));
}

export const useDownloadHistoryStore = create<DownloadHistoryState>((set, get) => ({
  records: readDownloadHistory(),
  saveFailure: "",
  addRecord(input) {
    const now = Date.now();
    const record: DownloadRecord = { ...input, id: `${input.filePath}-${now}`, downloadedAt: now };
    const records = [record, ...get().records.filter((r) => r.filePath !== input.filePath)].slice(0, HISTORY_LIMIT);
    set({ records, saveFailure: persist(records) });
    return record;
  },
  removeRecord(id) {
    const records = get().records.filter((r) => r.id !== id);
    set({ records, saveFailure: persist(records) });
  },
  clearRecords() {
    set({ records: [], saveFailure: persist([]) });
  },
}));
