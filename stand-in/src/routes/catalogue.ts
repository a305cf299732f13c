// The space's catalogue: songs, singers, albums, their files, enumerations and uploads.
import { ApiError, RawBody, idParam, jsonObject, page, paging, wholeNumber, type Ctx, type Router } from "../http.ts";
import { audioContentType } from "../media.ts";
import { requireEditor, requireSpace, type SpaceCaller } from "../session.ts";
import type { Album, MediaBody, Singer, Song, State } from "../state.ts";
import { activePlanOf, dateTime, nextId, storageUsed } from "../state.ts";
import { albumView, formatBytes, singerView, songView } from "../views.ts";
import { GENRES, LANGUAGES } from "../seed.ts";
import { recordActivity } from "./activity.ts";
import { extensionOf, lyricFrom, pictureFrom, requireFile, requirePicture } from "./files.ts";

export const AUDIO_FORMATS = ["mp3", "flac", "wav", "ogg", "m4a", "aac"];
/** Largest single audio file of the free plan; bigger files need VIP. */
export const FREE_FILE_LIMIT = 100 * 1024 * 1024;

// Initial letters of the first characters of the seeded Chinese names.
const PINYIN_INITIALS: Record<string, string> = {
  港: "G",
  晨: "C",
  夜: "Y",
  北: "B",
  远: "Y",
  雨: "Y",
  林: "L",
  海: "H",
  周: "Z",
  潮: "C",
};

/** "A" to "Z" by the first character, "#" for anything else. */
export function initialOf(value: string): string {
  const first = [...value.trim()][0] ?? "";
  if (/^[a-z]$/i.test(first)) return first.toUpperCase();
  return PINYIN_INITIALS[first] ?? "#";
}

function matchesKeyword(keyword: string, ...values: (string | undefined)[]): boolean {
  if (!keyword) return true;
  const k = keyword.toLowerCase();
  return values.some((v) => v !== undefined && v.toLowerCase().includes(k));
}

function newestFirst<T extends { createTime: string; id: number }>(a: T, b: T): number {
  if (a.createTime !== b.createTime) return a.createTime < b.createTime ? 1 : -1;
  return b.id - a.id;
}

function queryId(ctx: Ctx, name: string): number | undefined {
  const raw = ctx.query.get(name);
  if (raw === null || raw === "") return undefined;
  const n = wholeNumber(raw);
  if (n === undefined) throw new ApiError(400, `参数 ${name} 无效`);
  return n;
}

export function filteredSongs(ctx: Ctx, spaceId: number): Song[] {
  const state = ctx.state;
  const keyword = (ctx.query.get("keyword") ?? "").trim();
  const genre = ctx.query.get("genre") ?? "";
  const language = ctx.query.get("language") ?? "";
  const initial = (ctx.query.get("initial") ?? "").toUpperCase();
  const singerId = queryId(ctx, "singerId");
  const albumId = queryId(ctx, "albumId");
  return state.songs
    .filter((s) => s.spaceId === spaceId)
    .filter((s) => !genre || s.genre === genre)
    .filter((s) => !language || s.language === language)
    .filter((s) => !initial || initialOf(s.title) === initial)
    .filter((s) => singerId === undefined || s.singerId === singerId)
    .filter((s) => albumId === undefined || s.albumId === albumId)
    .filter((s) => {
      const singer = state.singers.find((x) => x.id === s.singerId);
      const album = state.albums.find((x) => x.id === s.albumId);
      return matchesKeyword(keyword, s.title, singer?.name, album?.title);
    })
    .sort(newestFirst);
}

function songIn(state: State, spaceId: number, id: number): Song {
  const song = state.songs.find((s) => s.id === id && s.spaceId === spaceId);
  if (!song) throw new ApiError(404, "歌曲不存在");
  return song;
}

function singerIn(state: State, spaceId: number, id: number): Singer {
  const singer = state.singers.find((s) => s.id === id && s.spaceId === spaceId);
  if (!singer) throw new ApiError(404, "歌手不存在");
  return singer;
}

function albumIn(state: State, spaceId: number, id: number): Album {
  const album = state.albums.find((a) => a.id === id && a.spaceId === spaceId);
  if (!album) throw new ApiError(404, "专辑不存在");
  return album;
}

function optionalText(value: unknown, max: number, what: string): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new ApiError(400, `${what}必须是文本`);
  const t = value.trim();
  if ([...t].length > max) throw new ApiError(400, `${what}不能超过 ${max} 个字符`);
  return t;
}

function requiredText(value: unknown, max: number, what: string): string {
  const t = optionalText(value, max, what);
  if (!t) throw new ApiError(400, `请输入${what}`);
  return t;
}

/** An enumeration's value, given as the value itself or as its label (typed by hand). */
function enumValue(value: unknown, options: { value: string; label: string }[], what: string): string | undefined {
  const t = optionalText(value, 40, what);
  if (t === undefined || t === "") return t;
  const option = options.find((o) => o.value === t) ?? options.find((o) => o.label === t);
  if (!option) throw new ApiError(400, `${what}无效：${t}`);
  return option.value;
}

/** Uploads that would push the space past its limit fail with 413. */
export function checkQuota(state: State, caller: SpaceCaller, addedBytes: number): void {
  const used = storageUsed(state, caller.space.id);
  if (used + addedBytes > caller.space.storageLimit) {
    throw new ApiError(413, `当前空间容量不足：已用 ${formatBytes(used)}，上限 ${formatBytes(caller.space.storageLimit)}`);
  }
}

function audioFrom(state: State, caller: SpaceCaller, fileName: string, bytes: Buffer): { media: MediaBody; format: string } {
  const format = extensionOf(fileName);
  if (!AUDIO_FORMATS.includes(format)) throw new ApiError(400, `不支持的音频格式：${format || "无扩展名"}`);
  if (bytes.length > FREE_FILE_LIMIT && activePlanOf(state, caller.user.id).level === "FREE") {
    throw new ApiError(461, "免费版单个文件不能超过 100 MB，升级 VIP 可上传更大的文件");
  }
  return { media: { bytes, contentType: audioContentType(format), fileName }, format };
}

/** Removes a song and every reference to it. */
function dropSong(state: State, song: Song): void {
  state.songs = state.songs.filter((s) => s !== song);
  state.favorites = state.favorites.filter((f) => f.songId !== song.id);
  for (const playlist of state.playlists) playlist.songIds = playlist.songIds.filter((id) => id !== song.id);
}

function listOptions(ctx: Ctx) {
  return {
    keyword: (ctx.query.get("keyword") ?? "").trim(),
    genre: ctx.query.get("genre") ?? "",
    language: ctx.query.get("language") ?? "",
    initial: (ctx.query.get("initial") ?? "").toUpperCase(),
  };
}

export function registerCatalogue(router: Router): void {
  router.get("/api/enums/genres", () => GENRES);
  router.get("/api/enums/languages", () => LANGUAGES);

  // Songs.
  router.get("/api/songs", (ctx) => {
    const caller = requireSpace(ctx);
    const { pageNum, pageSize } = paging(ctx, 20);
    const songs = filteredSongs(ctx, caller.space.id);
    const result = page(songs, pageNum, pageSize);
    return { ...result, list: result.list.map((s) => songView(ctx.state, s)) };
  });

  router.get("/api/songs/:id", (ctx) => {
    const caller = requireSpace(ctx);
    return songView(ctx.state, songIn(ctx.state, caller.space.id, idParam(ctx, "id")));
  });

  router.put("/api/songs/:id", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const song = songIn(state, caller.space.id, idParam(ctx, "id"));
    const body = jsonObject(ctx);
    const title = body.title === undefined ? undefined : requiredText(body.title, 100, "歌曲名称");
    let singerId: number | undefined;
    if (body.singerId !== undefined && body.singerId !== null) {
      singerId = wholeNumber(body.singerId);
      if (singerId === undefined) throw new ApiError(400, "歌手无效");
      singerIn(state, caller.space.id, singerId);
    }
    let albumId: number | undefined;
    if (body.albumId !== undefined && body.albumId !== null && body.albumId !== "") {
      albumId = wholeNumber(body.albumId);
      if (albumId === undefined) throw new ApiError(400, "专辑无效");
      if (albumId !== 0) albumIn(state, caller.space.id, albumId);
    } else if (body.albumId === null) {
      albumId = 0;
    }
    const genre = enumValue(body.genre, GENRES, "流派");
    const language = enumValue(body.language, LANGUAGES, "语言");
    if (title !== undefined) song.title = title;
    if (singerId !== undefined) song.singerId = singerId;
    if (albumId !== undefined) song.albumId = albumId;
    if (genre !== undefined) song.genre = genre;
    if (language !== undefined) song.language = language;
    recordActivity(state, caller.space.id, caller.user.id, "编辑了歌曲", song.title, "SONG", song.id);
    return songView(state, song);
  });

  router.post("/api/songs/:id/files", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const song = songIn(state, caller.space.id, idParam(ctx, "id"));
    const audioFile = ctx.body.files.get("audioFile");
    const lyricFile = ctx.body.files.get("lyricFile");
    if (!audioFile && !lyricFile) throw new ApiError(400, "请至少选择一个音频或歌词文件");
    if (audioFile && audioFile.bytes.length === 0) throw new ApiError(400, "音频文件为空");
    const audio = audioFile ? audioFrom(state, caller, audioFile.fileName, audioFile.bytes) : undefined;
    const lyric = lyricFile ? lyricFrom(lyricFile) : undefined;
    const oldBytes = (audio ? song.audio.bytes.length : 0) + (lyric !== undefined && song.lyric ? Buffer.byteLength(song.lyric) : 0);
    const newBytes = (audio ? audio.media.bytes.length : 0) + (lyric !== undefined ? Buffer.byteLength(lyric) : 0);
    checkQuota(state, caller, newBytes - oldBytes);
    if (audio) {
      song.audio = audio.media;
      song.fileFormat = audio.format;
    }
    if (lyric !== undefined) song.lyric = lyric;
    recordActivity(state, caller.space.id, caller.user.id, "替换了歌曲文件", song.title, "SONG", song.id);
    return songView(state, song);
  });

  router.delete("/api/songs/:id", (ctx) => {
    const caller = requireEditor(ctx);
    const song = songIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    dropSong(ctx.state, song);
    recordActivity(ctx.state, caller.space.id, caller.user.id, "删除了歌曲", song.title, "SONG", null);
    return null;
  });

  router.get("/api/songs/:id/stream", (ctx) => {
    const caller = requireSpace(ctx);
    const song = songIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    return new RawBody(song.audio, { ranges: true, attachment: true });
  });

  router.get("/api/songs/:id/cover", (ctx) => {
    const caller = requireSpace(ctx);
    const song = songIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    const album = song.albumId ? ctx.state.albums.find((a) => a.id === song.albumId) : undefined;
    const cover = song.cover ?? album?.cover;
    if (!cover) throw new ApiError(404, "歌曲封面不存在");
    return new RawBody(cover);
  });

  router.get("/api/songs/:id/lyric", (ctx) => {
    const caller = requireSpace(ctx);
    const song = songIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    if (!song.lyric) throw new ApiError(404, "该歌曲暂无歌词");
    return new RawBody({ bytes: Buffer.from(song.lyric, "utf8"), contentType: "text/plain; charset=utf-8", fileName: `${song.title}.lrc` });
  });

  router.post("/api/songs/upload", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const fields = ctx.body.fields;
    const file = requireFile(ctx, "file", "音频文件");
    const audio = audioFrom(state, caller, file.fileName, file.bytes);
    const baseName = (file.fileName.split(/[\\/]/).pop() ?? "").replace(/\.[^.]*$/, "");
    const title = requiredText(fields.get("title") ?? baseName, 100, "歌曲名称");
    const singerId = wholeNumber(fields.get("singerId"));
    if (singerId === undefined) throw new ApiError(400, "请选择歌手");
    singerIn(state, caller.space.id, singerId);
    const albumRaw = fields.get("albumId");
    const albumId = albumRaw ? wholeNumber(albumRaw) : 0;
    if (albumId === undefined) throw new ApiError(400, "专辑无效");
    const album = albumId ? albumIn(state, caller.space.id, albumId) : undefined;
    if (album && album.singerId && album.singerId !== singerId) throw new ApiError(400, "专辑不属于所选歌手");
    const genre = enumValue(fields.get("genre"), GENRES, "流派") ?? "";
    const language = enumValue(fields.get("language"), LANGUAGES, "语言") ?? "";
    const durationRaw = fields.get("duration");
    const duration = durationRaw === undefined ? 0 : Number(durationRaw);
    if (!Number.isFinite(duration) || duration < 0) throw new ApiError(400, "时长无效");
    const lyricFile = ctx.body.files.get("lyricFile");
    const lyric = lyricFile && lyricFile.bytes.length > 0 ? lyricFrom(lyricFile) : null;
    const coverFile = ctx.body.files.get("coverFile");
    const cover = coverFile && coverFile.bytes.length > 0 ? pictureFrom(coverFile) : null;
    checkQuota(state, caller, audio.media.bytes.length + (lyric ? Buffer.byteLength(lyric) : 0) + (cover?.bytes.length ?? 0));
    const song: Song = {
      id: nextId(state),
      spaceId: caller.space.id,
      title,
      singerId,
      albumId: albumId ?? 0,
      genre,
      language,
      duration: Math.round(duration),
      fileFormat: audio.format,
      audio: audio.media,
      lyric,
      cover,
      uploaderId: caller.user.id,
      createTime: dateTime(),
    };
    state.songs.push(song);
    recordActivity(state, caller.space.id, caller.user.id, "上传了歌曲", title, "SONG", song.id);
    return songView(state, song);
  });

  // Singers.
  router.get("/api/singers", (ctx) => {
    const caller = requireSpace(ctx);
    const { keyword, genre, language, initial } = listOptions(ctx);
    const { pageNum, pageSize } = paging(ctx, 100);
    const singers = ctx.state.singers
      .filter((s) => s.spaceId === caller.space.id)
      .filter((s) => !genre || s.genre === genre)
      .filter((s) => !language || s.language === language)
      .filter((s) => !initial || initialOf(s.name) === initial)
      .filter((s) => matchesKeyword(keyword, s.name))
      .sort((a, b) => a.id - b.id);
    return page(singers, pageNum, pageSize).list.map((s) => singerView(ctx.state, s));
  });

  const singerInput = (ctx: Ctx, partial: boolean) => {
    const body = jsonObject(ctx);
    return {
      name: partial && body.name === undefined ? undefined : requiredText(body.name, 60, "歌手名称"),
      genre: enumValue(body.genre, GENRES, "流派"),
      language: enumValue(body.language, LANGUAGES, "语言"),
      intro: optionalText(body.intro, 2000, "歌手简介"),
    };
  };

  router.post("/api/singers", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const input = singerInput(ctx, false);
    if (state.singers.some((s) => s.spaceId === caller.space.id && s.name === input.name)) throw new ApiError(409, "该歌手已存在");
    const singer: Singer = {
      id: nextId(state),
      spaceId: caller.space.id,
      name: input.name!,
      genre: input.genre ?? "",
      language: input.language ?? "",
      intro: input.intro ?? "",
      avatar: null,
      createTime: dateTime(),
    };
    state.singers.push(singer);
    recordActivity(state, caller.space.id, caller.user.id, "新建了歌手", singer.name, "SINGER", singer.id);
    return singerView(state, singer);
  });

  router.put("/api/singers/:id", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const singer = singerIn(state, caller.space.id, idParam(ctx, "id"));
    const input = singerInput(ctx, true);
    if (
      input.name !== undefined &&
      state.singers.some((s) => s.spaceId === caller.space.id && s.id !== singer.id && s.name === input.name)
    ) {
      throw new ApiError(409, "该歌手已存在");
    }
    if (input.name !== undefined) singer.name = input.name;
    if (input.genre !== undefined) singer.genre = input.genre;
    if (input.language !== undefined) singer.language = input.language;
    if (input.intro !== undefined) singer.intro = input.intro;
    recordActivity(state, caller.space.id, caller.user.id, "编辑了歌手", singer.name, "SINGER", singer.id);
    return singerView(state, singer);
  });

  router.get("/api/singers/:id", (ctx) => {
    const caller = requireSpace(ctx);
    return singerView(ctx.state, singerIn(ctx.state, caller.space.id, idParam(ctx, "id")));
  });

  router.get("/api/singers/:id/avatar/image", (ctx) => {
    const caller = requireSpace(ctx);
    const singer = singerIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    if (!singer.avatar) throw new ApiError(404, "歌手头像不存在");
    return new RawBody(singer.avatar);
  });

  router.post("/api/singers/:id/avatar", (ctx) => {
    const caller = requireEditor(ctx);
    const singer = singerIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    singer.avatar = requirePicture(ctx);
    recordActivity(ctx.state, caller.space.id, caller.user.id, "更新了歌手头像", singer.name, "SINGER", singer.id);
    return singerView(ctx.state, singer);
  });

  router.delete("/api/singers/:id", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const singer = singerIn(state, caller.space.id, idParam(ctx, "id"));
    // A singer takes its albums and songs with it.
    for (const song of state.songs.filter((s) => s.singerId === singer.id)) dropSong(state, song);
    state.albums = state.albums.filter((a) => a.singerId !== singer.id);
    state.singers = state.singers.filter((s) => s !== singer);
    recordActivity(state, caller.space.id, caller.user.id, "删除了歌手", singer.name, "SINGER", null);
    return null;
  });

  // Albums.
  router.get("/api/albums", (ctx) => {
    const caller = requireSpace(ctx);
    const { keyword, genre, initial } = listOptions(ctx);
    const singerId = queryId(ctx, "singerId");
    const { pageNum, pageSize } = paging(ctx, 100);
    const albums = ctx.state.albums
      .filter((a) => a.spaceId === caller.space.id)
      .filter((a) => singerId === undefined || a.singerId === singerId)
      .filter((a) => !genre || a.genre === genre)
      .filter((a) => !initial || initialOf(a.title) === initial)
      .filter((a) => matchesKeyword(keyword, a.title, ctx.state.singers.find((s) => s.id === a.singerId)?.name))
      .sort((a, b) => a.id - b.id);
    return page(albums, pageNum, pageSize).list.map((a) => albumView(ctx.state, a));
  });

  const albumInput = (ctx: Ctx, caller: SpaceCaller, partial: boolean) => {
    const body = jsonObject(ctx);
    // An album may have no singer (0); a new album without one gets none.
    let singerId: number | undefined;
    if (body.singerId === undefined || body.singerId === null || body.singerId === "") {
      singerId = partial && body.singerId === undefined ? undefined : 0;
    } else {
      singerId = wholeNumber(body.singerId);
      if (singerId === undefined) throw new ApiError(400, "歌手无效");
      if (singerId !== 0) singerIn(ctx.state, caller.space.id, singerId);
    }
    let publishYear: number | null | undefined;
    if (body.publishYear === null) publishYear = null;
    else if (body.publishYear !== undefined && body.publishYear !== "") {
      publishYear = wholeNumber(body.publishYear);
      if (publishYear === undefined || publishYear < 1000 || publishYear > 9999) throw new ApiError(400, "发行年份无效");
    }
    return {
      title: partial && body.title === undefined ? undefined : requiredText(body.title, 100, "专辑名称"),
      singerId,
      publishYear,
      company: optionalText(body.company, 100, "唱片公司"),
      genre: enumValue(body.genre, GENRES, "流派"),
      language: enumValue(body.language, LANGUAGES, "语言"),
      description: optionalText(body.description, 2000, "专辑简介"),
    };
  };

  router.post("/api/albums", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const input = albumInput(ctx, caller, false);
    const album: Album = {
      id: nextId(state),
      spaceId: caller.space.id,
      title: input.title!,
      singerId: input.singerId!,
      publishYear: input.publishYear ?? null,
      company: input.company ?? "",
      genre: input.genre ?? "",
      language: input.language ?? "",
      description: input.description ?? "",
      cover: null,
      createTime: dateTime(),
    };
    state.albums.push(album);
    recordActivity(state, caller.space.id, caller.user.id, "新建了专辑", album.title, "ALBUM", album.id);
    return albumView(state, album);
  });

  router.put("/api/albums/:id", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const album = albumIn(state, caller.space.id, idParam(ctx, "id"));
    const input = albumInput(ctx, caller, true);
    if (input.title !== undefined) album.title = input.title;
    if (input.singerId !== undefined) album.singerId = input.singerId;
    if (input.publishYear !== undefined) album.publishYear = input.publishYear;
    if (input.company !== undefined) album.company = input.company;
    if (input.genre !== undefined) album.genre = input.genre;
    if (input.language !== undefined) album.language = input.language;
    if (input.description !== undefined) album.description = input.description;
    recordActivity(state, caller.space.id, caller.user.id, "编辑了专辑", album.title, "ALBUM", album.id);
    return albumView(state, album);
  });

  router.get("/api/albums/:id", (ctx) => {
    const caller = requireSpace(ctx);
    return albumView(ctx.state, albumIn(ctx.state, caller.space.id, idParam(ctx, "id")));
  });

  router.get("/api/albums/:id/cover", (ctx) => {
    const caller = requireSpace(ctx);
    const album = albumIn(ctx.state, caller.space.id, idParam(ctx, "id"));
    if (!album.cover) throw new ApiError(404, "专辑封面不存在");
    return new RawBody(album.cover);
  });

  router.post("/api/albums/upload/cover", (ctx) => {
    const caller = requireEditor(ctx);
    const entityId = wholeNumber(ctx.body.fields.get("entityId"));
    if (entityId === undefined) throw new ApiError(400, "缺少专辑编号");
    const album = albumIn(ctx.state, caller.space.id, entityId);
    album.cover = requirePicture(ctx);
    recordActivity(ctx.state, caller.space.id, caller.user.id, "更新了专辑封面", album.title, "ALBUM", album.id);
    return albumView(ctx.state, album);
  });

  router.delete("/api/albums/:id", (ctx) => {
    const caller = requireEditor(ctx);
    const state = ctx.state;
    const album = albumIn(state, caller.space.id, idParam(ctx, "id"));
    for (const song of state.songs.filter((s) => s.albumId === album.id)) dropSong(state, song);
    state.albums = state.albums.filter((a) => a !== album);
    recordActivity(state, caller.space.id, caller.user.id, "删除了专辑", album.title, "ALBUM", null);
    return null;
  });
}
