// Small record factories for player tests.
import type { PlayableSong } from "../../shared/songs";

export function cloudSong(id: number, fields: Partial<PlayableSong> = {}): PlayableSong {
  return { id, title: `歌曲${id}`, sourceType: "cloud", duration: 200, ...fields };
}

export function localSong(path: string, fields: Partial<PlayableSong> = {}): PlayableSong {
  return { id: path, localPath: path, title: path.split("/").pop(), sourceType: "local", duration: 180, ...fields };
}

export const titles = (songs: PlayableSong[]) => songs.map((song) => song.title);
