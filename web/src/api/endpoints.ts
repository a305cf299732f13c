// One endpoint object per resource family of the service. Paths are literal;
// every wrapper resolves with the envelope's data and fails as ApiClient does.
import { ApiClient, getBaseUrl, type QueryParams } from "./client";
import type {
  Album,
  AlbumInput,
  AlbumListQuery,
  AuthResult,
  CaptchaScene,
  CaptchaSendResult,
  ChangePasswordRequest,
  DeleteAccountRequest,
  EnumOption,
  FeedbackInput,
  GlobalSearchResult,
  ListOrPage,
  LoginType,
  LyricReindexResult,
  LyricSearchHit,
  PageResult,
  Playlist,
  ReportInput,
  Singer,
  SingerInput,
  SingerListQuery,
  Song,
  SongListQuery,
  SongUpdateFields,
  SongUploadForm,
  Space,
  SpaceActivity,
  SpaceActivityFilter,
  SpaceInvitation,
  SpaceMember,
  SpaceRole,
  SpaceStats,
  SpaceSwitchResult,
  SpaceUsage,
  UploadPrecheck,
  UserMe,
  UserProfile,
} from "./records";

function id(value: number | string): string {
  return String(value);
}

function isPresent(value: string | null | undefined): value is string {
  return value !== undefined && value !== null && value !== "";
}

export const AuthApi = {
  checkPhoneRegistered(phone: string) {
    return ApiClient.get<{ registered: boolean }>("/api/auth/phone/registered", { phone });
  },
  sendCaptcha(account: string, scene: CaptchaScene) {
    return ApiClient.post<CaptchaSendResult>("/api/auth/captcha/send", { account, scene });
  },
  login(phone: string, password: string, captchaCode?: string, loginType: LoginType = "password") {
    // A password sign-in never carries a verification code.
    const code = loginType === "captcha" && isPresent(captchaCode) ? captchaCode : undefined;
    return ApiClient.post<AuthResult>("/api/auth/login", {
      phone,
      password,
      captchaCode: code,
      loginType,
    });
  },
  register(phone: string, password: string, captchaCode: string, confirmPassword: string, nickname?: string) {
    return ApiClient.post<AuthResult>("/api/auth/register", {
      phone,
      nickname: isPresent(nickname) ? nickname : undefined,
      password,
      confirmPassword,
      captchaCode,
    });
  },
  refresh(refreshToken: string) {
    return ApiClient.post<AuthResult>("/api/auth/refresh", { refreshToken });
  },
};

export const SpaceApi = {
  current() {
    return ApiClient.get<SpaceUsage>("/api/space");
  },
  list() {
    return ApiClient.get<Space[]>("/api/spaces");
  },
  members(spaceId: number) {
    return ApiClient.get<SpaceMember[]>(`/api/spaces/${id(spaceId)}/members`);
  },
  activities(spaceId: number, limit = 30, filter: SpaceActivityFilter = {}) {
    const query: QueryParams = { limit };
    if (isPresent(filter.startDate)) query.startDate = filter.startDate;
    if (isPresent(filter.endDate)) query.endDate = filter.endDate;
    if (isPresent(filter.type) && filter.type !== "ALL") query.type = filter.type;
    return ApiClient.get<SpaceActivity[]>(`/api/spaces/${id(spaceId)}/activities`, query);
  },
  messages(spaceId: number, limit = 50) {
    return ApiClient.get<unknown[]>(`/api/spaces/${id(spaceId)}/messages`, { limit });
  },
  sendMessage(spaceId: number, content: string) {
    return ApiClient.post<unknown>(`/api/spaces/${id(spaceId)}/messages`, { content });
  },
  invitations(spaceId: number) {
    return ApiClient.get<SpaceInvitation[]>(`/api/spaces/${id(spaceId)}/invitations`);
  },
  switch(spaceId: number) {
    return ApiClient.post<SpaceSwitchResult>(`/api/spaces/${id(spaceId)}/switch`, {});
  },
  setDefault(spaceId: number) {
    return ApiClient.put<Space>(`/api/spaces/${id(spaceId)}/default`, {});
  },
  create(name: string, storageLimit: number) {
    return ApiClient.post<Space>("/api/spaces", { name, storageLimit: Math.round(storageLimit) });
  },
  rename(spaceId: number, name: string) {
    return ApiClient.put<Space>(`/api/spaces/${id(spaceId)}`, { name });
  },
  resize(spaceId: number, storageLimit: number) {
    return ApiClient.put<unknown>(`/api/spaces/${id(spaceId)}/quota`, {
      storageLimit: Math.round(storageLimit),
    });
  },
  coverPath(spaceId: number, key: string | null | undefined): string {
    if (!key) return "";
    return `/api/spaces/${id(spaceId)}/cover?key=${encodeURIComponent(key)}`;
  },
  uploadCover(spaceId: number, file: Blob) {
    const form = new FormData();
    form.append("file", file);
    return ApiClient.upload<unknown>(`/api/spaces/${id(spaceId)}/cover`, form);
  },
  createInvitation(spaceId: number, role: SpaceRole) {
    return ApiClient.post<SpaceInvitation>(`/api/spaces/${id(spaceId)}/invitations`, {
      role,
      maxUses: 1,
      expireHours: 168,
    });
  },
  cancelInvitation(spaceId: number, invitationId: number) {
    return ApiClient.delete<unknown>(`/api/spaces/${id(spaceId)}/invitations/${id(invitationId)}`);
  },
  acceptInvitation(code: string) {
    return ApiClient.post<Space>("/api/spaces/invitations/accept", { code });
  },
  removeMember(spaceId: number, userId: number) {
    return ApiClient.delete<unknown>(`/api/spaces/${id(spaceId)}/members/${id(userId)}`);
  },
  leave(spaceId: number) {
    return ApiClient.delete<unknown>(`/api/spaces/${id(spaceId)}/members/me`);
  },
  updateMemberRole(spaceId: number, userId: number, role: SpaceRole) {
    return ApiClient.put<unknown>(`/api/spaces/${id(spaceId)}/members/${id(userId)}/role`, { role });
  },
  transferOwnership(spaceId: number, userId: number) {
    return ApiClient.put<unknown>(`/api/spaces/${id(spaceId)}/members/${id(userId)}/owner`, {});
  },
};

export const SongApi = {
  list(query: SongListQuery = {}) {
    return ApiClient.get<PageResult<Song>>("/api/songs", {
      pageNum: query.pageNum ?? 1,
      pageSize: query.pageSize ?? 20,
      keyword: query.keyword,
      genre: query.genre,
      language: query.language,
      initial: query.initial,
      singerId: query.singerId,
      albumId: query.albumId,
    });
  },
  detail(songId: number) {
    return ApiClient.get<Song>(`/api/songs/${id(songId)}`);
  },
  update(songId: number, fields: SongUpdateFields) {
    return ApiClient.put<unknown>(`/api/songs/${id(songId)}`, {
      title: fields.title,
      singerId: fields.singerId,
      albumId: fields.albumId,
      genre: fields.genre,
      language: fields.language,
    });
  },
  replaceFiles(songId: number, audioFile?: Blob | null, lyricFile?: Blob | null) {
    const form = new FormData();
    if (audioFile) form.append("audioFile", audioFile);
    if (lyricFile) form.append("lyricFile", lyricFile);
    return ApiClient.upload<unknown>(`/api/songs/${id(songId)}/files`, form);
  },
  remove(songId: number) {
    return ApiClient.delete<unknown>(`/api/songs/${id(songId)}`);
  },
  streamPath(songId: number | string): string {
    return `/api/songs/${id(songId)}/stream`;
  },
  streamUrl(songId: number | string): string {
    return `${getBaseUrl()}${SongApi.streamPath(songId)}`;
  },
  coverPath(songId: number | string): string {
    return `/api/songs/${id(songId)}/cover`;
  },
  coverUrl(songId: number | string): string {
    return `${getBaseUrl()}${SongApi.coverPath(songId)}`;
  },
  lyricPath(songId: number | string): string {
    return `/api/songs/${id(songId)}/lyric`;
  },
  lyricUrl(songId: number | string): string {
    return `${getBaseUrl()}${SongApi.lyricPath(songId)}`;
  },
};

export const AlbumApi = {
  list(keywordOrQuery?: string | AlbumListQuery | null, singerId?: number | null) {
    const query: AlbumListQuery = typeof keywordOrQuery === "string" ? { keyword: keywordOrQuery } : (keywordOrQuery ?? {});
    return ApiClient.get<ListOrPage<Album>>("/api/albums", {
      keyword: query.keyword,
      singerId: query.singerId ?? singerId,
      genre: query.genre,
      initial: query.initial,
      pageNum: query.pageNum ?? 1,
      pageSize: query.pageSize ?? 100,
    });
  },
  create(input: AlbumInput) {
    return ApiClient.post<Album>("/api/albums", albumBody(input));
  },
  update(albumId: number, input: AlbumInput) {
    return ApiClient.put<Album>(`/api/albums/${id(albumId)}`, albumBody(input));
  },
  detail(albumId: number) {
    return ApiClient.get<Album>(`/api/albums/${id(albumId)}`);
  },
  coverPath(albumId: number | string): string {
    return `/api/albums/${id(albumId)}/cover`;
  },
  uploadCover(albumId: number, file: Blob) {
    const form = new FormData();
    form.append("file", file);
    form.append("entityId", id(albumId));
    return ApiClient.upload<unknown>("/api/albums/upload/cover", form);
  },
  remove(albumId: number) {
    return ApiClient.delete<unknown>(`/api/albums/${id(albumId)}`);
  },
};

function albumBody(input: AlbumInput) {
  return {
    title: input.title,
    singerId: input.singerId,
    publishYear: input.publishYear,
    company: input.company,
    genre: input.genre,
    description: input.description,
  };
}

function singerBody(input: SingerInput) {
  return { name: input.name, genre: input.genre, language: input.language, intro: input.intro };
}

export const SingerApi = {
  list(keywordOrQuery?: string | SingerListQuery | null) {
    const query: SingerListQuery = typeof keywordOrQuery === "string" ? { keyword: keywordOrQuery } : (keywordOrQuery ?? {});
    return ApiClient.get<ListOrPage<Singer>>("/api/singers", {
      keyword: query.keyword,
      genre: query.genre,
      language: query.language,
      initial: query.initial,
      pageNum: query.pageNum ?? 1,
      pageSize: query.pageSize ?? 100,
    });
  },
  create(input: SingerInput) {
    return ApiClient.post<Singer>("/api/singers", singerBody(input));
  },
  update(singerId: number, input: SingerInput) {
    return ApiClient.put<Singer>(`/api/singers/${id(singerId)}`, singerBody(input));
  },
  detail(singerId: number) {
    return ApiClient.get<Singer>(`/api/singers/${id(singerId)}`);
  },
  avatarPath(singerId: number | string): string {
    return `/api/singers/${id(singerId)}/avatar/image`;
  },
  uploadAvatar(singerId: number, file: Blob) {
    const form = new FormData();
    form.append("file", file);
    return ApiClient.upload<unknown>(`/api/singers/${id(singerId)}/avatar`, form);
  },
  remove(singerId: number) {
    return ApiClient.delete<unknown>(`/api/singers/${id(singerId)}`);
  },
};

export const EnumApi = {
  genres() {
    return ApiClient.get<EnumOption[]>("/api/enums/genres");
  },
  languages() {
    return ApiClient.get<EnumOption[]>("/api/enums/languages");
  },
};

export const FavoriteApi = {
  list(keyword?: string | null, pageNum = 1, pageSize = 30) {
    return ApiClient.get<PageResult<Song>>("/api/favorites", { keyword, pageNum, pageSize });
  },
  add(songId: number) {
    return ApiClient.post<unknown>(`/api/favorites/${id(songId)}`, {});
  },
  remove(songId: number) {
    return ApiClient.delete<unknown>(`/api/favorites/${id(songId)}`);
  },
  status(songId: number) {
    return ApiClient.get<{ favorited: boolean }>(`/api/favorites/${id(songId)}/status`);
  },
};

export const PlaylistApi = {
  list(keyword?: string | null, pageNum = 1, pageSize = 50) {
    return ApiClient.get<ListOrPage<Playlist>>("/api/playlists", { keyword, pageNum, pageSize });
  },
  detail(playlistId: number) {
    return ApiClient.get<Playlist>(`/api/playlists/${id(playlistId)}`);
  },
  create(name: string, description?: string) {
    return ApiClient.post<unknown>("/api/playlists", { name, description });
  },
  update(playlistId: number, name: string, description?: string, coverUrl?: string) {
    return ApiClient.put<unknown>(`/api/playlists/${id(playlistId)}`, { name, description, coverUrl });
  },
  uploadCover(playlistId: number, file: Blob) {
    const form = new FormData();
    form.append("file", file);
    return ApiClient.upload<unknown>(`/api/playlists/${id(playlistId)}/cover`, form);
  },
  delete(playlistId: number) {
    return ApiClient.delete<unknown>(`/api/playlists/${id(playlistId)}`);
  },
  addSongs(playlistId: number, songIds: number[]) {
    return ApiClient.post<unknown>(`/api/playlists/${id(playlistId)}/songs`, { songIds });
  },
  removeSong(playlistId: number, songId: number) {
    return ApiClient.delete<unknown>(`/api/playlists/${id(playlistId)}/songs/${id(songId)}`);
  },
  reorderSongs(playlistId: number, songIds: number[]) {
    return ApiClient.put<unknown>(`/api/playlists/${id(playlistId)}/songs/reorder`, { songIds });
  },
};

export const ReportApi = {
  create(report: ReportInput) {
    return ApiClient.post<unknown>("/api/reports", {
      targetType: report.targetType,
      targetId: report.targetId,
      targetName: report.targetName,
      reason: report.reason,
      description: report.description,
    });
  },
};

export const SearchApi = {
  global(keyword: string, top = 5) {
    return ApiClient.get<GlobalSearchResult>("/api/search", { keyword, top });
  },
  /** Falls back to the global search's lyric hits on a service without lyric search. */
  async lyrics(keyword: string, top = 30): Promise<LyricSearchHit[]> {
    try {
      return await ApiClient.get<LyricSearchHit[]>("/api/search/lyrics", { keyword, top });
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error ?? "");
      if (!text.includes("404")) throw error;
      const reply = await ApiClient.get<GlobalSearchResult | null>("/api/search", { keyword, top });
      return reply?.lyricSongs ?? [];
    }
  },
  reindexLyrics(limit = 200) {
    return ApiClient.post<LyricReindexResult>(`/api/search/lyrics/reindex?limit=${encodeURIComponent(limit)}`, {});
  },
};

export const FeedbackApi = {
  create(feedback: FeedbackInput) {
    return ApiClient.post<unknown>("/api/feedback", {
      type: feedback.type,
      title: feedback.title,
      content: feedback.content,
      contact: feedback.contact,
    });
  },
};

export const UserApi = {
  me() {
    return ApiClient.get<UserMe>("/api/user/me");
  },
  profile() {
    return ApiClient.get<UserProfile>("/api/user/profile");
  },
  updateProfile(fields: { nickname: string }) {
    return ApiClient.put<unknown>("/api/user/profile", { nickname: fields.nickname });
  },
  uploadAvatar(file: Blob) {
    const form = new FormData();
    form.append("file", file);
    return ApiClient.upload<unknown>("/api/user/avatar", form);
  },
  changePassword(request: ChangePasswordRequest) {
    return ApiClient.put<unknown>("/api/user/password", {
      oldPassword: request.oldPassword,
      newPassword: request.newPassword,
      confirmPassword: request.confirmPassword,
    });
  },
  deleteAccount(request: DeleteAccountRequest) {
    return ApiClient.post<unknown>("/api/user/account/delete", {
      phone: request.phone,
      password: request.password,
      confirmText: request.confirmText,
    });
  },
  /** Path of the user's avatar picture for the authorised picture cache. */
  avatarImagePath(avatarUrl: string): string {
    return `/api/user/avatar/image?v=${encodeURIComponent(avatarUrl)}`;
  },
};

export const StatsApi = {
  getSpaceStats() {
    return ApiClient.get<SpaceStats>("/api/stats");
  },
};

/** The multipart form of one song upload, fields in the service's order. */
export function buildSongUploadForm(upload: SongUploadForm): FormData {
  const form = new FormData();
  form.append("file", upload.file, upload.fileName);
  if (upload.lyricFile) form.append("lyricFile", upload.lyricFile, upload.lyricFileName || "lyric.lrc");
  if (upload.coverFile) form.append("coverFile", upload.coverFile, upload.coverFileName || "cover.jpg");
  form.append("title", upload.title);
  form.append("singerId", id(upload.singerId));
  if (upload.albumId !== undefined && upload.albumId !== null && upload.albumId !== 0) {
    form.append("albumId", id(upload.albumId));
  }
  if (isPresent(upload.genre)) form.append("genre", upload.genre);
  if (isPresent(upload.language)) form.append("language", upload.language);
  // Whole seconds; a length that rounds to none is left out like an unknown one.
  const seconds = Math.round(Number(upload.duration) || 0);
  if (seconds > 0) form.append("duration", id(seconds));
  return form;
}

export const UploadApi = {
  precheck(fileName: string, fileSize: number, fileFormat: string, targetSpaceId: number) {
    return ApiClient.post<UploadPrecheck>("/api/upload/precheck", {
      fileName,
      fileSize,
      fileFormat,
      targetSpaceId,
    });
  },
  uploadSong(form: SongUploadForm | FormData) {
    return ApiClient.upload<unknown>("/api/songs/upload", form instanceof FormData ? form : buildSongUploadForm(form));
  },
};
