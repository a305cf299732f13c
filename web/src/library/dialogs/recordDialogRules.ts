// Forms of the singer and album dialogs and what they send.
import type { Album, AlbumInput, Singer, SingerInput } from "../../api";

export interface SingerForm {
  id?: number;
  name: string;
  genre: string;
  language: string;
  intro: string;
}

export interface AlbumForm {
  id?: number;
  title: string;
  /** Decimal text; empty for none. */
  singerId: string;
  publishYear: string;
  company: string;
  genre: string;
  description: string;
}

export const EMPTY_SINGER_FORM: SingerForm = { name: "", genre: "", language: "", intro: "" };
export const EMPTY_ALBUM_FORM: AlbumForm = { title: "", singerId: "", publishYear: "", company: "", genre: "", description: "" };

const text = (value: unknown): string => (value === undefined || value === null ? "" : String(value));

export function singerFormOf(singer: Singer): SingerForm {
  return { id: singer.id, name: text(singer.name), genre: text(singer.genre), language: text(singer.language), intro: text(singer.intro) };
}

export function albumFormOf(album: Album): AlbumForm {
  return {
    id: album.id,
    title: text(album.title),
    singerId: album.singerId ? String(album.singerId) : "",
    publishYear: text(album.publishYear),
    company: text(album.company),
    genre: text(album.genre),
    description: text(album.description),
  };
}

const trimmedOrAbsent = (value: string): string | undefined => {
  const t = value.trim();
  return t === "" ? undefined : t;
};

export type Checked<T> = { ok: true; value: T } | { ok: false; failure: string };

export function singerInputOf(form: SingerForm): Checked<SingerInput> {
  const name = form.name.trim();
  if (!name) return { ok: false, failure: "请填写歌手名称" };
  return {
    ok: true,
    value: { name, genre: trimmedOrAbsent(form.genre), language: trimmedOrAbsent(form.language), intro: trimmedOrAbsent(form.intro) },
  };
}

/**
 * The year as a number, absent when empty. Blanks around it are ignored; a text that is no
 * number, or one too large to be finite ("Infinity", "1e400"), is refused.
 */
export function parsePublishYear(value: string): Checked<number | undefined> {
  const t = value.trim();
  if (t === "") return { ok: true, value: undefined };
  const year = Number(t);
  if (!Number.isFinite(year)) return { ok: false, failure: "发行年份需要填写数字" };
  return { ok: true, value: year };
}

export function albumInputOf(form: AlbumForm): Checked<AlbumInput> {
  const title = form.title.trim();
  if (!title) return { ok: false, failure: "请填写专辑名称" };
  const year = parsePublishYear(form.publishYear);
  if (!year.ok) return year;
  const singer = form.singerId.trim() === "" ? undefined : Number(form.singerId);
  return {
    ok: true,
    value: {
      title,
      singerId: singer !== undefined && Number.isFinite(singer) ? singer : undefined,
      publishYear: year.value,
      company: trimmedOrAbsent(form.company),
      genre: trimmedOrAbsent(form.genre),
      description: trimmedOrAbsent(form.description),
    },
  };
}

export function singerPictureFailure(reason: string): string {
  return `歌手已创建，但头像上传失败：${reason}。请直接再次保存重试头像。`;
}

export function albumCoverFailure(reason: string): string {
  return `专辑已创建，但封面上传失败：${reason}。可以直接再次保存重试。`;
}

/** The avatar file input takes pictures only. */
export function isPictureFile(file: { type: string }): boolean {
  return file.type.startsWith("image/");
}

export function singerDialogTexts(form: SingerForm, busy: boolean) {
  const editing = form.id !== undefined;
  return {
    heading: editing ? "编辑歌手" : "新建歌手",
    submit: busy ? "保存中..." : editing ? "保存歌手" : "创建歌手",
  };
}

export function albumDialogTexts(form: AlbumForm, busy: boolean, coverName: string | null) {
  const editing = form.id !== undefined;
  return {
    heading: editing ? "编辑专辑" : "新建专辑",
    submit: busy ? "保存中..." : editing ? "保存专辑" : "创建专辑",
    coverHint: coverName ? `已选择：${coverName}` : editing ? "不选择则保留当前封面" : "不选择时使用默认专辑封面",
  };
}
