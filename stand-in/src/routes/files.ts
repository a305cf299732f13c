// Checks of uploaded files shared by the resources.
import { ApiError, type Ctx, type FilePart } from "../http.ts";
import { pictureContentType } from "../media.ts";
import type { MediaBody } from "../state.ts";

export const MAX_PICTURE_BYTES = 10 * 1024 * 1024;

export function requireFile(ctx: Ctx, field: string, what: string): FilePart {
  const file = ctx.body.files.get(field);
  if (!file) throw new ApiError(400, `请选择${what}`);
  if (file.bytes.length === 0) throw new ApiError(400, `${what}为空`);
  return file;
}

/** A picture upload: PNG, JPEG, GIF or WebP by its leading bytes, at most 10 MB. */
export function pictureFrom(file: FilePart): MediaBody {
  const contentType = pictureContentType(file.bytes);
  if (contentType === "application/octet-stream") throw new ApiError(400, "请上传 PNG、JPG、GIF 或 WebP 图片");
  if (file.bytes.length > MAX_PICTURE_BYTES) throw new ApiError(413, "图片不能超过 10 MB");
  return { bytes: file.bytes, contentType, fileName: file.fileName || "picture" };
}

export function requirePicture(ctx: Ctx, field = "file"): MediaBody {
  return pictureFrom(requireFile(ctx, field, "图片"));
}

/** Final extension of a file name in lower case, the empty text when none. */
export function extensionOf(fileName: string): string {
  const base = fileName.split(/[\\/]/).pop() ?? "";
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(dot + 1).toLowerCase() : "";
}

/**
 * Lyric files arrive as their bytes were on disk: UTF-8 (with or without a byte-order
 * mark), UTF-16 with a byte-order mark, or GB18030 as older Chinese lyric files are.
 * They are kept as text and served as UTF-8. At most 2 MB.
 */
export function lyricFrom(file: FilePart): string {
  const bytes = file.bytes;
  if (bytes.length > 2 * 1024 * 1024) throw new ApiError(413, "歌词文件不能超过 2 MB");
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return new TextDecoder("utf-8").decode(bytes.subarray(3));
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes.subarray(2));
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("gb18030").decode(bytes);
  }
}
