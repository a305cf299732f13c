import { invokeCommand, isDesktopShell, toUint8Array } from "../native";
import { audioDuration } from "./audioHeader";
import { readFlacTags } from "./flac";
import { readId3v2Tags } from "./id3v2";
import { FIRST_HEAD_READ_BYTES, readTagHead } from "./tagHead";
import { fileExtension, fileIdentityKey } from "../shared/localFile";
import { timeScanStep, timeScanWork } from "../shared/scanProfile";
import type { EmbeddedTags, LocalFileRef } from "./types";

/** How much of a file the tag reader looks at: tags and covers live at the head. */
export const TAG_HEAD_BYTES = 16 * 1024 * 1024;
const MEMORY_CACHE_LIMIT = 300;

/** The tags parsed in one page life, by the file's identity: the last few hundred files. */
export type ParsedTags = Map<string, EmbeddedTags>;

/** The format the reader goes by: `fileFormat`, else the file name's extension, lower-cased. */
export function tagFormatOf(file: LocalFileRef): string {
  const format = file.fileFormat ? file.fileFormat : fileExtension(file.fileName ?? "");
  return format.toLowerCase();
}

function memoryCacheKey(file: LocalFileRef): string | null {
  if (file.browserFile) return null;
  // Keyed by the format the reader goes by: a file given no format is known by its name's extension.
  return fileIdentityKey(file, tagFormatOf(file));
}

/** The bytes of a blob; falls back to a FileReader where `arrayBuffer` is missing. */
export function blobBytes(blob: Blob): Promise<Uint8Array> {
  if (typeof blob.arrayBuffer === "function") return blob.arrayBuffer().then((buffer) => new Uint8Array(buffer));
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

/**
 * The head of the file, only as far as its tags go (at most 16 MiB): a browser-chosen file is read
 * from its object (a whole multi-hundred-MiB file would be copied into memory for nothing);
 * otherwise the native host reads it.
 */
async function readHead(file: LocalFileRef, format: string): Promise<Uint8Array | null> {
  const browserFile = file.browserFile;
  if (browserFile) {
    return readTagHead(format, TAG_HEAD_BYTES, (maxBytes) => blobBytes(browserFile.slice(0, maxBytes)));
  }
  if (!isDesktopShell() || !file.path) return null;
  const bytes = await readTagHead(format, TAG_HEAD_BYTES, async (maxBytes) => {
    const reply = await timeScanStep(
      maxBytes > FIRST_HEAD_READ_BYTES ? "head read, the whole tag (bridge and native)" : "head read, the first bytes (bridge and native)",
      () => invokeCommand("read_local_file_head_bytes", { path: file.path, maxBytes }),
    );
    return reply?.bytes ? toUint8Array(reply.bytes) : null;
  });
  return bytes && bytes.length > 0 ? bytes : null;
}

/** Tags and duration of an mp3 (ID3v2) or FLAC file; nothing for other formats or when no bytes can be had. */
export async function readEmbeddedTags(tags: { readonly parsed: ParsedTags }, file: LocalFileRef): Promise<EmbeddedTags | undefined> {
  const memoryCache = tags.parsed;
  const format = tagFormatOf(file);
  if (format !== "mp3" && format !== "flac") return undefined;
  const key = memoryCacheKey(file);
  if (key !== null) {
    const cached = memoryCache.get(key);
    if (cached) return cached;
  }
  const bytes = await readHead(file, format);
  if (!bytes) return undefined;
  const name = file.fileName || file.path;
  const found = timeScanWork("tag parse", () => (format === "flac" ? readFlacTags(bytes, name) : readId3v2Tags(bytes, name)));
  // The head holds the stream's first header too: the duration comes with the tags, and no media
  // element has to be set up for it.
  const duration = audioDuration(format, bytes, file.fileSize);
  if (duration !== undefined && Number.isFinite(duration) && duration > 0) found.duration = duration;
  if (key !== null) {
    memoryCache.set(key, found);
    if (memoryCache.size > MEMORY_CACHE_LIMIT) {
      const oldest = memoryCache.keys().next().value;
      if (oldest !== undefined) memoryCache.delete(oldest);
    }
  }
  return found;
}
