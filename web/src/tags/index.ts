export type { EmbeddedArtwork, EmbeddedTags, LocalFileRef, LocalMetadata, LocalMetadataRecord, LocalMetadataStats } from "./types";
export { readId3v2Tags } from "./id3v2";
export { readFlacTags } from "./flac";
export { normalizeLyricText } from "./text";
export { readEmbeddedTags, TAG_HEAD_BYTES } from "./readEmbeddedTags";
export { buildLocalMetadataKey } from "../shared/localFile";
export {
  resolveLocalMetadata,
  resolveLocalMetadataMany,
  resolveLocalTags,
  getCachedLocalMetadata,
  clearLocalMetadata,
} from "./metadataCache";
export { purgeLocalMetadata, localMetadataStats } from "./metadataDatabase";
export { createTagState, type TagState } from "./tagState";
export { TagStateProvider, useTagState } from "./tagContext";
export { lyricsToBytes, artworkToFile } from "./convert";
