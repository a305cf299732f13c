/// <reference types="node" />
// Test fixtures of the tag reader and its cache: ID3 tags built byte by byte, real files in a fresh
// folder read through a stand-in for the shell's file read, the cache's database as it is on disk,
// and cover addresses counted as they are made and revoked.
import { readFileSync, writeFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, vi } from "vitest";
import { clearLocalMetadata, getCachedLocalMetadata } from "./metadataCache";
import { METADATA_DB_NAME } from "./metadataDatabase";
import { createTagState, type TagState } from "./tagState";
import type { LocalFileRef, LocalMetadataRecord } from "./types";

export const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
export const syncSafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];
export const frame = (id: string, body: number[]) => [...utf8(id), 0, 0, (body.length >> 8) & 0xff, body.length & 0xff, 0, 0, ...body];
export function id3(frames: number[][]): Uint8Array {
  const body = frames.flat();
  return new Uint8Array([...utf8("ID3"), 3, 0, 0, ...syncSafe(body.length), ...body]);
}
export const title = (t: string) => frame("TIT2", [3, ...utf8(t)]);
export const genre = (t: string) => frame("TCON", [3, ...utf8(t)]);
export const apic = (bytes: number[]) => frame("APIC", [0, ...utf8("image/png"), 0, 3, 0, ...bytes]);

export let dir: string;
export let reads: Array<{ path: string; maxBytes: number }>;
export let created: string[];
export let revoked: string[];
/** The tag state of the page life a test runs in. */
export let tagState: TagState;

/** The shell's file read, answered from real files on disk. */
export function installShell() {
  reads = [];
  window.__ORVALE_SHELL__ = {
    label: "main",
    convertFileSrc: (p: string) => `file://${p}`,
    invoke: async (command: string, args?: Record<string, unknown>) => {
      if (command !== "read_local_file_head_bytes") throw `Command ${command} not found`;
      const { path, maxBytes } = args as { path: string; maxBytes: number };
      reads.push({ path, maxBytes });
      try {
        const bytes = readFileSync(path);
        return { fileName: path.split("/").pop(), bytes: new Uint8Array(bytes.subarray(0, maxBytes)) };
      } catch {
        throw "文件不存在，请重新选择";
      }
    },
  };
}

export function writeSong(name: string, bytes: Uint8Array): LocalFileRef {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return { path, fileName: name, fileSize: bytes.length, modifiedAt: 1_700_000_000_000, fileFormat: name.split(".").pop() };
}

export function deleteDatabase(): Promise<void> {
  return new Promise((resolve) => {
    const request = indexedDB.deleteDatabase(METADATA_DB_NAME);
    request.onsuccess = request.onerror = request.onblocked = () => resolve();
  });
}

export async function allRecords(): Promise<LocalMetadataRecord[]> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(METADATA_DB_NAME, 1);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("metadata")) {
        db.close();
        resolve([]);
        return;
      }
      const request = db.transaction("metadata").objectStore("metadata").getAll();
      request.onsuccess = () => {
        db.close();
        resolve(request.result as LocalMetadataRecord[]);
      };
      request.onerror = () => reject(request.error);
    };
    open.onerror = () => reject(open.error);
  });
}

export async function seed(records: LocalMetadataRecord[]): Promise<void> {
  await getCachedLocalMetadata(createTagState(), { path: "/none", fileName: "none.mp3" }); // creates the store
  await new Promise<void>((resolve, reject) => {
    const open = indexedDB.open(METADATA_DB_NAME, 1);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("metadata", "readwrite");
      for (const r of records) tx.objectStore("metadata").put(r);
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
}

/** Before each test: a fresh folder and shell, a fresh tag state, an empty database, no cover addresses. */
export function setUpTagFiles(): void {
  beforeEach(async () => {
    dir = mkdtempSync(join(tmpdir(), "orvale-tags-"));
    installShell();
    tagState = createTagState();
    await clearLocalMetadata(tagState).catch(() => undefined);
    await deleteDatabase();
    created = [];
    revoked = [];
    let n = 0;
    URL.createObjectURL = vi.fn(() => {
      const url = `blob:test/${++n}`;
      created.push(url);
      return url;
    });
    URL.revokeObjectURL = vi.fn((url: string) => {
      revoked.push(url);
    });
  });

  afterEach(() => {
    delete window.__ORVALE_SHELL__;
  });
}
