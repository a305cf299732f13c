// Forms of the song dialogs, what each sends and the texts they show.
import type { Playlist, ReportReason, ReportTargetType, Song, SongUpdateFields } from "../../api";
import { BROWSER_AUDIO_ACCEPT } from "../../shared/localFile";

export const REPORT_REASONS: ReadonlyArray<{ value: ReportReason; label: string; description: string }> = [
  { value: "COPYRIGHT", label: "侵权/版权问题", description: "疑似未经授权上传、传播或使用音乐内容。" },
  { value: "ILLEGAL", label: "违法违规内容", description: "涉及违法、恶意、低俗或其他不适宜内容。" },
  { value: "SPAM", label: "垃圾信息", description: "标题、封面、简介等存在明显垃圾信息或误导。" },
  { value: "OTHER", label: "其他问题", description: "无法归类的问题，可以在说明里补充。" },
];

export const REPORT_DESCRIPTION_LIMIT = 1000;

export const AUDIO_ACCEPT = `audio/*,${BROWSER_AUDIO_ACCEPT}`;
export const LYRIC_ACCEPT = ".lrc,.txt,.krc,text/plain";

const idText = (value: unknown): string => (value === undefined || value === null || value === "" || value === 0 ? "" : String(value));

/** Rename sends the new name with the song's own values, ids as decimal texts. */
export function renameBody(song: Song, name: string): SongUpdateFields {
  return {
    title: name,
    singerId: idText(song.singerId) || undefined,
    albumId: idText(song.albumId) || undefined,
    genre: song.genre,
    language: song.language,
  };
}

/** The rename button works only for a trimmed name that is not empty and differs from the title. */
export function canRename(song: Song | null, name: string): boolean {
  const trimmed = name.trim();
  return song !== null && trimmed !== "" && trimmed !== (song.title ?? "");
}

export interface SongEditForm {
  id?: number;
  title: string;
  singerId: string;
  albumId: string;
  genre: string;
  language: string;
}

export function songEditFormOf(song: Song): SongEditForm {
  return {
    id: song.id,
    title: song.title ?? "",
    singerId: idText(song.singerId),
    albumId: idText(song.albumId),
    genre: song.genre ?? "",
    language: song.language ?? "",
  };
}

const trimmedOrAbsent = (value: string): string | undefined => {
  const t = value.trim();
  return t === "" ? undefined : t;
};

export function songEditBody(form: SongEditForm): { ok: true; value: SongUpdateFields } | { ok: false; failure: string } {
  const title = form.title.trim();
  if (!title) return { ok: false, failure: "请填写歌曲名称" };
  return {
    ok: true,
    value: {
      title,
      singerId: trimmedOrAbsent(form.singerId),
      albumId: trimmedOrAbsent(form.albumId),
      genre: trimmedOrAbsent(form.genre),
      language: trimmedOrAbsent(form.language),
    },
  };
}

/** A select shows "保持不变" for an id that is not among its choices; the id itself stays. */
export function shownChoice(value: string, choices: ReadonlyArray<{ value: string }>): string {
  return choices.some((c) => c.value === value) ? value : "";
}

export function fileReplaceFailure(reason: string): string {
  return `歌曲资料已保存，但文件替换失败：${reason}`;
}

export type DeleteType = "song" | "singer" | "album";

export function deleteTexts(type: DeleteType, name: string) {
  switch (type) {
    case "song":
      return { heading: "删除歌曲", explanation: `确定删除歌曲「${name}」吗？删除后会从当前空间移除。`, notice: "歌曲已删除" };
    case "singer":
      return {
        heading: "删除歌手",
        explanation: `确定删除歌手「${name}」吗？将同时删除该歌手下的所有专辑、歌曲和相关文件，此操作不可恢复。`,
        notice: "歌手已删除",
      };
    case "album":
      return {
        heading: "删除专辑",
        explanation: `确定删除专辑「${name}」吗？将同时删除该专辑下的所有歌曲和相关文件，此操作不可恢复。`,
        notice: "专辑已删除",
      };
  }
}

export const REPORT_TYPE_LABELS: Record<string, string> = { SONG: "歌曲", SINGER: "歌手", ALBUM: "专辑" };

export interface ReportTarget {
  type: ReportTargetType;
  id: number;
  name: string;
}

/** The validation text, or null when the report may be sent. */
export function reportFailure(reason: ReportReason, description: string): string | null {
  return reason === "OTHER" && description.trim() === "" ? "选择“其他问题”时，请补充说明。" : null;
}

/** "加入歌单" opens only for a song whose id is a number. */
export function canAddToPlaylist(song: Song): boolean {
  return typeof song.id === "number" && Number.isFinite(song.id);
}

/** The first offered playlist is chosen beforehand; none when there is none. */
export function firstPlaylistChoice(playlists: readonly Playlist[]): string {
  return playlists.length > 0 ? String(playlists[0]!.id) : "";
}

/**
 * The dialog's choice: what the user picked, and until then the first offered playlist, also
 * when the list arrives after the dialog opened.
 */
export function playlistChoice(picked: string | null, playlists: readonly Playlist[]): string {
  return picked ?? firstPlaylistChoice(playlists);
}

/** The chosen playlist's id, or null when nothing usable is chosen. */
export function chosenPlaylistId(choice: string): number | null {
  const id = Number(choice);
  return choice.trim() !== "" && Number.isFinite(id) && id !== 0 ? id : null;
}
