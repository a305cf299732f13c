import { normalizeLyricText } from "./text";
import type { EmbeddedArtwork } from "./types";

/** Embedded lyrics as lyric-file bytes (UTF-8), nothing when the text is empty after normalising. */
export function lyricsToBytes(text?: string | null): number[] | undefined {
  const normalized = normalizeLyricText(text);
  if (!normalized) return undefined;
  return Array.from(new TextEncoder().encode(normalized));
}

/** An embedded picture as a file object for uploading, nothing when it has no bytes. */
export function artworkToFile(artwork?: EmbeddedArtwork | null): File | undefined {
  if (!artwork || !artwork.bytes || artwork.bytes.length === 0) return undefined;
  const bytes = artwork.bytes instanceof Uint8Array ? artwork.bytes : Uint8Array.from(artwork.bytes as ArrayLike<number>);
  return new File([bytes as BlobPart], artwork.fileName || "cover.jpg", { type: artwork.mimeType || "image/jpeg" });
}
