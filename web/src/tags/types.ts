export type { LocalFileRef } from "../shared/localFile";

export interface EmbeddedArtwork {
  /** Held as a typed array: a cover of several MiB as a number[] would cost tens of bytes per byte. */
  bytes: Uint8Array;
  mimeType: string;
  fileName: string;
}

export interface EmbeddedTags {
  title?: string;
  singer?: string;
  album?: string;
  genre?: string;
  lyrics?: string;
  artwork?: EmbeddedArtwork;
  /** Seconds, from the audio stream's own header; absent when the head does not tell. */
  duration?: number;
}

export interface LocalMetadataRecord {
  key: string;
  path: string;
  fileSize: number;
  modifiedAt: number;
  fileFormat: string;
  title?: string;
  singer?: string;
  album?: string;
  genre?: string;
  lyrics?: string;
  artwork?: EmbeddedArtwork;
  duration?: number;
  updatedAt: number;
}

export interface LocalMetadata {
  title?: string;
  singer?: string;
  album?: string;
  genre?: string;
  lyrics?: string;
  coverUrl?: string;
  duration?: number;
}

export interface LocalMetadataStats {
  count: number;
  artworkBytes: number;
  lyricBytes: number;
  totalBytes: number;
}
