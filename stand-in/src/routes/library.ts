// The user's own music inside a space: favourites and playlists (viewers keep them too).
import { ApiError, idParam, jsonObject, page, paging, text, wholeNumber, type Ctx, type Router } from "../http.ts";
import { requireSpace, type SpaceCaller } from "../session.ts";
import type { Playlist, State } from "../state.ts";
import { dateTime, nextId } from "../state.ts";
import { playlistView, songView } from "../views.ts";
import { recordActivity } from "./activity.ts";
import { requirePicture } from "./files.ts";

function songInSpace(state: State, spaceId: number, id: number) {
  const song = state.songs.find((s) => s.id === id && s.spaceId === spaceId);
  if (!song) throw new ApiError(404, "歌曲不存在");
  return song;
}

function ownPlaylist(state: State, caller: SpaceCaller, id: number): Playlist {
  const playlist = state.playlists.find((p) => p.id === id && p.spaceId === caller.space.id && p.userId === caller.user.id);
  if (!playlist) throw new ApiError(404, "歌单不存在");
  return playlist;
}

function songIdList(state: State, caller: SpaceCaller, value: unknown): number[] {
  if (!Array.isArray(value)) throw new ApiError(400, "songIds 必须是歌曲编号数组");
  return value.map((v) => {
    const id = wholeNumber(v);
    if (id === undefined) throw new ApiError(400, "songIds 含有无效的歌曲编号");
    songInSpace(state, caller.space.id, id);
    return id;
  });
}

function playlistName(value: unknown): string {
  const name = text(value);
  if (!name) throw new ApiError(400, "请输入歌单名称");
  if ([...name].length > 60) throw new ApiError(400, "歌单名称不能超过 60 个字符");
  return name;
}

function description(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new ApiError(400, "歌单简介必须是文本");
  if ([...value].length > 500) throw new ApiError(400, "歌单简介不能超过 500 个字符");
  return value.trim();
}

export function registerLibrary(router: Router): void {
  router.get("/api/favorites", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const state = ctx.state;
    const keyword = (ctx.query.get("keyword") ?? "").trim().toLowerCase();
    const { pageNum, pageSize } = paging(ctx, 30);
    const songs = state.favorites
      .filter((f) => f.userId === caller.user.id && f.spaceId === caller.space.id)
      .sort((a, b) => (a.createTime < b.createTime ? 1 : a.createTime > b.createTime ? -1 : 0))
      .map((f) => state.songs.find((s) => s.id === f.songId))
      .filter((s) => s !== undefined)
      .map((s) => songView(state, s))
      .filter((s) => !keyword || [s.title, s.singerName, s.albumTitle].some((v) => String(v).toLowerCase().includes(keyword)));
    return page(songs, pageNum, pageSize);
  });

  router.post("/api/favorites/:songId", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const state = ctx.state;
    const song = songInSpace(state, caller.space.id, idParam(ctx, "songId"));
    const exists = state.favorites.some((f) => f.userId === caller.user.id && f.songId === song.id);
    if (!exists) state.favorites.push({ userId: caller.user.id, spaceId: caller.space.id, songId: song.id, createTime: dateTime() });
    return { favorited: true };
  });

  router.delete("/api/favorites/:songId", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const songId = idParam(ctx, "songId");
    ctx.state.favorites = ctx.state.favorites.filter(
      (f) => !(f.userId === caller.user.id && f.spaceId === caller.space.id && f.songId === songId),
    );
    return { favorited: false };
  });

  router.get("/api/favorites/:songId/status", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const songId = idParam(ctx, "songId");
    return {
      favorited: ctx.state.favorites.some((f) => f.userId === caller.user.id && f.spaceId === caller.space.id && f.songId === songId),
    };
  });

  router.get("/api/playlists", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const keyword = (ctx.query.get("keyword") ?? "").trim().toLowerCase();
    const { pageNum, pageSize } = paging(ctx, 50);
    const playlists = ctx.state.playlists
      .filter((p) => p.spaceId === caller.space.id && p.userId === caller.user.id)
      .filter((p) => !keyword || p.name.toLowerCase().includes(keyword))
      .sort((a, b) => b.id - a.id);
    return page(playlists, pageNum, pageSize).list.map((p) => playlistView(ctx.state, p, false));
  });

  router.get("/api/playlists/:id", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    return playlistView(ctx.state, ownPlaylist(ctx.state, caller, idParam(ctx, "id")), true);
  });

  router.post("/api/playlists", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const state = ctx.state;
    const body = jsonObject(ctx);
    const playlist: Playlist = {
      id: nextId(state),
      spaceId: caller.space.id,
      userId: caller.user.id,
      name: playlistName(body.name),
      description: description(body.description) ?? "",
      coverUrl: "",
      cover: null,
      songIds: [],
      createTime: dateTime(),
    };
    state.playlists.push(playlist);
    recordActivity(state, caller.space.id, caller.user.id, "新建了歌单", playlist.name, "PLAYLIST", playlist.id);
    return playlistView(state, playlist, false);
  });

  router.put("/api/playlists/:id", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const playlist = ownPlaylist(ctx.state, caller, idParam(ctx, "id"));
    const body = jsonObject(ctx);
    playlist.name = playlistName(body.name);
    const desc = description(body.description);
    if (desc !== undefined) playlist.description = desc;
    if (typeof body.coverUrl === "string") playlist.coverUrl = body.coverUrl.trim();
    return playlistView(ctx.state, playlist, false);
  });

  router.post("/api/playlists/:id/cover", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const playlist = ownPlaylist(ctx.state, caller, idParam(ctx, "id"));
    playlist.cover = requirePicture(ctx);
    return playlistView(ctx.state, playlist, false);
  });

  router.delete("/api/playlists/:id", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const playlist = ownPlaylist(ctx.state, caller, idParam(ctx, "id"));
    ctx.state.playlists = ctx.state.playlists.filter((p) => p !== playlist);
    recordActivity(ctx.state, caller.space.id, caller.user.id, "删除了歌单", playlist.name, "PLAYLIST", null);
    return null;
  });

  router.post("/api/playlists/:id/songs", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const playlist = ownPlaylist(ctx.state, caller, idParam(ctx, "id"));
    const ids = songIdList(ctx.state, caller, jsonObject(ctx).songIds);
    if (ids.length === 0) throw new ApiError(400, "请选择要添加的歌曲");
    // Songs already in the playlist keep their place.
    for (const id of ids) if (!playlist.songIds.includes(id)) playlist.songIds.push(id);
    return playlistView(ctx.state, playlist, false);
  });

  router.delete("/api/playlists/:id/songs/:songId", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const playlist = ownPlaylist(ctx.state, caller, idParam(ctx, "id"));
    const songId = idParam(ctx, "songId");
    if (!playlist.songIds.includes(songId)) throw new ApiError(404, "歌单中没有这首歌曲");
    playlist.songIds = playlist.songIds.filter((id) => id !== songId);
    return null;
  });

  router.put("/api/playlists/:id/songs/reorder", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const playlist = ownPlaylist(ctx.state, caller, idParam(ctx, "id"));
    const body = jsonObject(ctx);
    if (!Array.isArray(body.songIds)) throw new ApiError(400, "songIds 必须是歌曲编号数组");
    const ids = body.songIds.map((v) => wholeNumber(v));
    const same =
      ids.length === playlist.songIds.length &&
      new Set(ids).size === ids.length &&
      ids.every((id) => id !== undefined && playlist.songIds.includes(id));
    // A partial or stale order would silently drop songs: refuse it.
    if (!same) throw new ApiError(409, "歌单内容已变化，请刷新后重新排序");
    playlist.songIds = ids as number[];
    return null;
  });
}
