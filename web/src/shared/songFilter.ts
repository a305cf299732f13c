// The in-page filter of a loaded song list (detail pages, playlists): never sent to the service.
import type { Song } from "../api/records";

/** The filter text trimmed and in lower case; empty means no filter. */
export function filterTerm(text: string): string {
  return (text ?? "").trim().toLowerCase();
}

/** Songs whose title, singer, album title or album name contains the text, ignoring case, in list order. */
export function filterSongs<T extends Pick<Song, "title" | "singerName" | "albumTitle" | "albumName">>(
  songs: readonly T[],
  text: string,
): T[] {
  const term = filterTerm(text);
  if (!term) return [...songs];
  return songs.filter((song) =>
    [song.title, song.singerName, song.albumTitle, song.albumName].some(
      (value) => typeof value === "string" && value.toLowerCase().includes(term),
    ),
  );
}
