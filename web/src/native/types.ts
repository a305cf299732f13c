// Records the native host sends back to the page. Byte arrays may arrive as a
// plain number array (JSON road) or as a Uint8Array (binary road); both index alike.

export type ByteArray = number[] | Uint8Array;

export interface LocalAudioEntry {
  path: string;
  fileName: string;
  fileSize: number;
  /** Milliseconds since 1970; 0 when the time could not be read. */
  modifiedAt: number;
  /** Extension as on disk, "" when the file has none. */
  fileFormat: string;
  lyricPath: string | null;
  lyricBytes: ByteArray | null;
  title: string | null;
  singer: string | null;
  album: string | null;
}

export interface AudioDirectoryScan {
  directory: string;
  entries: LocalAudioEntry[];
}

export interface LocalFileBytes {
  fileName: string;
  bytes: ByteArray;
}

export interface ImportArtist {
  name: string;
  alias: string;
  language: string;
  genre: string;
  region: string;
  avatarPath: string | null;
  intro: string;
}

export interface ImportAlbum {
  title: string;
  singer: string;
  publishYear: number | null;
  company: string;
  genre: string;
  language: string;
  coverPath: string | null;
  description: string;
}

export interface ImportWorkspaceScan {
  directory: string;
  initialized: boolean;
  hasExcel: boolean;
  hasReadme: boolean;
  missingDirs: string[];
  audioCount: number;
  lyricCount: number;
  artistImageCount: number;
  albumImageCount: number;
  otherImageCount: number;
  totalFiles: number;
  totalBytes: number;
  templateSongCount: number;
  templateErrors: string[];
  artists: ImportArtist[];
  albums: ImportAlbum[];
  entries: LocalAudioEntry[];
}

/** Argument and reply types of every program command, keyed by its name. */
export interface NativeCommands {
  ping: { args: Record<string, never>; reply: unknown };
  quit_app: { args: Record<string, never>; reply: null };
  select_audio_files: { args: Record<string, never>; reply: unknown };
  select_audio_entries: { args: Record<string, never>; reply: LocalAudioEntry[] };
  select_audio_directory_entries: { args: Record<string, never>; reply: AudioDirectoryScan | null };
  scan_audio_directory: { args: { directory: string }; reply: AudioDirectoryScan };
  select_lyric_file: { args: Record<string, never>; reply: string | null };
  select_directory: { args: Record<string, never>; reply: string | null };
  select_import_workspace: { args: Record<string, never>; reply: string | null };
  initialize_import_workspace: { args: { directory: string }; reply: ImportWorkspaceScan };
  scan_import_workspace: { args: { directory: string }; reply: ImportWorkspaceScan };
  open_path: { args: { path: string }; reply: null };
  open_parent_directory: { args: { path: string }; reply: null };
  read_local_file_bytes: { args: { path: string }; reply: LocalFileBytes };
  read_local_file_head_bytes: { args: { path: string; maxBytes: number }; reply: LocalFileBytes };
  save_downloaded_file: { args: { fileName: string; bytes: ByteArray }; reply: string | null };
  cache_playing_audio: { args: { fileName: string; bytes: ByteArray }; reply: string };
  save_downloaded_file_to_directory: {
    args: { directory: string; fileName: string; bytes: ByteArray };
    reply: string;
  };
  store_secret: { args: { key: string; value: string }; reply: null };
  read_secret: { args: { key: string }; reply: string | null };
  delete_secret: { args: { key: string }; reply: null };
}

export type NativeCommandName = keyof NativeCommands;
