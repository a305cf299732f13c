// Health, statistics, search and lyric search, upload precheck, reports and feedback.
import { ApiError, jsonObject, limitParam, text, wholeNumber, type Ctx, type Router } from "../http.ts";
import { requireSpace, requireUser } from "../session.ts";
import type { Song, State } from "../state.ts";
import { activePlanOf, dateTime, nextId, storageUsed } from "../state.ts";
import { albumView, formatBytes, playlistView, singerView, songView, spaceUsageView } from "../views.ts";
import { AUDIO_FORMATS, FREE_FILE_LIMIT } from "./catalogue.ts";

const REPORT_TARGETS = ["SONG", "SINGER", "ALBUM"];
const FEEDBACK_TYPES = ["BUG", "FEATURE", "EXPERIENCE", "OTHER"];
const REPORT_REASONS = ["COPYRIGHT", "ILLEGAL", "SPAM", "OTHER"];

/** Text lines of an LRC body without their time stamps and tag lines. */
export function lyricLines(lrc: string): string[] {
  return lrc
    .split(/\r?\n/)
    .filter((line) => !/^\s*\[[a-z]+:/i.test(line))
    .map((line) => line.replace(/\[\d{1,2}:\d{1,2}(?:[.:]\d{1,3})?\]/g, "").trim())
    .filter(Boolean);
}

function lyricHits(state: State, spaceId: number, keyword: string, top: number): Record<string, unknown>[] {
  const k = keyword.toLowerCase();
  const hits: Record<string, unknown>[] = [];
  for (const song of state.songs) {
    if (song.spaceId !== spaceId || !song.lyric) continue;
    const lines = lyricLines(song.lyric);
    const index = lines.findIndex((l) => l.toLowerCase().includes(k));
    if (index < 0) continue;
    const line = lines[index]!;
    const at = line.toLowerCase().indexOf(k);
    const snippet = `${line.slice(0, at)}<em>${line.slice(at, at + keyword.length)}</em>${line.slice(at + keyword.length)}`;
    const contexts = [];
    for (let i = Math.max(0, index - 1); i <= Math.min(lines.length - 1, index + 1); i++) {
      contexts.push({ lineNumber: i + 1, text: lines[i], matched: lines[i]!.toLowerCase().includes(k) });
    }
    const singer = state.singers.find((s) => s.id === song.singerId);
    hits.push({ songId: song.id, title: song.title, singerName: singer?.name ?? "", lyricSnippet: snippet, contexts });
    if (hits.length >= top) break;
  }
  return hits;
}

function keywordOf(ctx: Ctx): string {
  const keyword = (ctx.query.get("keyword") ?? "").trim();
  if (!keyword) throw new ApiError(400, "请输入搜索关键词");
  return keyword;
}

export function registerMisc(router: Router): void {
  router.get("/api/health", () => ({ status: "UP", time: dateTime() }));

  router.get("/api/stats", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const state = ctx.state;
    const spaceId = caller.space.id;
    const usage = spaceUsageView(state, caller.space);
    return {
      spaceId,
      spaceName: caller.space.name,
      songCount: state.songs.filter((s) => s.spaceId === spaceId).length,
      singerCount: state.singers.filter((s) => s.spaceId === spaceId).length,
      albumCount: state.albums.filter((a) => a.spaceId === spaceId).length,
      playlistCount: state.playlists.filter((p) => p.spaceId === spaceId && p.userId === caller.user.id).length,
      favoriteCount: state.favorites.filter((f) => f.spaceId === spaceId && f.userId === caller.user.id).length,
      usagePercent: usage.usagePercent,
      storageUsedFormatted: usage.storageUsedFormatted,
      storageLimitFormatted: usage.storageLimitFormatted,
      overQuota: usage.overQuota,
    };
  });

  router.get("/api/search", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const state = ctx.state;
    const keyword = keywordOf(ctx);
    const top = limitParam(ctx, "top", 5, 100);
    const k = keyword.toLowerCase();
    const has = (v: string) => v.toLowerCase().includes(k);
    const spaceId = caller.space.id;
    const songs = state.songs
      .filter((s) => s.spaceId === spaceId)
      .filter(
        (s) =>
          has(s.title) ||
          has(state.singers.find((x) => x.id === s.singerId)?.name ?? "") ||
          has(state.albums.find((x) => x.id === s.albumId)?.title ?? ""),
      )
      .slice(0, top);
    return {
      songs: songs.map((s: Song) => songView(state, s)),
      singers: state.singers
        .filter((s) => s.spaceId === spaceId && has(s.name))
        .slice(0, top)
        .map((s) => singerView(state, s)),
      albums: state.albums
        .filter((a) => a.spaceId === spaceId && has(a.title))
        .slice(0, top)
        .map((a) => albumView(state, a)),
      playlists: state.playlists
        .filter((p) => p.spaceId === spaceId && p.userId === caller.user.id && has(p.name))
        .slice(0, top)
        .map((p) => playlistView(state, p, false)),
      lyricSongs: lyricHits(state, spaceId, keyword, top),
    };
  });

  router.get("/api/search/lyrics", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    return lyricHits(ctx.state, caller.space.id, keywordOf(ctx), limitParam(ctx, "top", 30, 200));
  });

  router.post("/api/search/lyrics/reindex", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const limit = limitParam(ctx, "limit", 200, 10_000);
    const songs = ctx.state.songs.filter((s) => s.spaceId === caller.space.id).slice(0, limit);
    return { scanned: songs.length, updated: songs.filter((s) => s.lyric).length, failed: 0 };
  });

  router.post("/api/upload/precheck", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const state = ctx.state;
    const body = jsonObject(ctx);
    const fileName = text(body.fileName);
    const fileSize = wholeNumber(body.fileSize);
    const format = (text(body.fileFormat) || fileName.split(".").pop() || "").toLowerCase();
    if (!fileName) throw new ApiError(400, "缺少文件名");
    if (fileSize === undefined || fileSize < 0) throw new ApiError(400, "文件大小无效");
    const target = wholeNumber(body.targetSpaceId) ?? caller.space.id;
    // Uploads go into the token's space; a precheck for another space (a queue left over
    // from before a switch) is a conflict, not a lost space.
    if (target !== caller.space.id) throw new ApiError(409, "上传目标空间不是当前空间，请刷新后重试");
    const used = storageUsed(state, caller.space.id);
    const limit = caller.space.storageLimit;
    const base = {
      storageUsedFormatted: formatBytes(used),
      storageLimitFormatted: formatBytes(limit),
      remainingFormatted: formatBytes(Math.max(0, limit - used)),
    };
    if (caller.membership.role === "VIEWER")
      return { allowed: false, requiredPlanLevel: null, message: "当前空间角色没有编辑权限", ...base };
    if (!AUDIO_FORMATS.includes(format))
      return { allowed: false, requiredPlanLevel: null, message: `不支持的音频格式：${format || "无扩展名"}`, ...base };
    if (fileSize > FREE_FILE_LIMIT && activePlanOf(state, caller.user.id).level === "FREE") {
      return { allowed: false, requiredPlanLevel: "VIP", message: "免费版单个文件不能超过 100 MB，升级 VIP 可上传更大的文件", ...base };
    }
    if (used + fileSize > limit) return { allowed: false, requiredPlanLevel: null, message: "当前空间容量不足", ...base };
    return { allowed: true, requiredPlanLevel: null, message: "可以上传", ...base };
  });

  router.post("/api/reports", (ctx: Ctx) => {
    const caller = requireSpace(ctx);
    const body = jsonObject(ctx);
    const targetType = text(body.targetType).toUpperCase();
    if (!REPORT_TARGETS.includes(targetType)) throw new ApiError(400, "举报对象类型无效");
    const targetId = wholeNumber(body.targetId);
    if (targetId === undefined) throw new ApiError(400, "举报对象无效");
    const reason = text(body.reason).toUpperCase();
    if (!REPORT_REASONS.includes(reason)) throw new ApiError(400, "请选择举报原因");
    const description = typeof body.description === "string" ? body.description.slice(0, 1000) : "";
    const report = {
      id: nextId(ctx.state),
      userId: caller.user.id,
      spaceId: caller.space.id,
      targetType,
      targetId,
      targetName: text(body.targetName),
      reason,
      description,
      createTime: dateTime(),
    };
    ctx.state.reports.push(report);
    return { id: report.id };
  });

  router.post("/api/feedback", (ctx: Ctx) => {
    const { user } = requireUser(ctx);
    const body = jsonObject(ctx);
    const type = text(body.type).toUpperCase() || "OTHER";
    const title = text(body.title);
    const content = text(body.content);
    if (!FEEDBACK_TYPES.includes(type)) throw new ApiError(400, "反馈类型无效");
    if (!title) throw new ApiError(400, "请填写反馈标题");
    if (!content) throw new ApiError(400, "请填写反馈内容");
    if ([...title].length > 120 || [...content].length > 2000) throw new ApiError(400, "反馈内容过长");
    const feedback = {
      id: nextId(ctx.state),
      userId: user.id,
      type,
      title,
      content,
      contact: text(body.contact).slice(0, 200),
      createTime: dateTime(),
    };
    ctx.state.feedback.push(feedback);
    return { id: feedback.id };
  });
}
