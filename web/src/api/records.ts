// Records of the remote service as the page reads them. Replies may carry more
// fields; the service may send values beyond the listed ones, so enumerations stay open.

type Open<T extends string> = T | (string & {});

export type SpaceRole = Open<"OWNER" | "EDITOR" | "VIEWER" | "ADMIN" | "MEMBER">;
export type SystemRole = Open<"ADMIN" | "SUPER_ADMIN" | "USER">;
export type PlanLevel = Open<"FREE" | "VIP" | "FAMILY">;
export type LoginType = "password" | "captcha";
export type CaptchaScene = "login" | "register";
export type InvitationStatus = Open<"ACTIVE" | "USED" | "EXPIRED" | "CANCELLED">;
export type SubscriptionStatus = Open<"ACTIVE" | "EXPIRED" | "CANCELLED">;
export type PayStatus = Open<"PENDING" | "PAID" | "REFUNDING" | "REFUNDED" | "CLOSED">;
export type RefundStatus = Open<"NONE" | "REQUESTED" | "APPROVED" | "REJECTED">;
export type InvoiceStatus = Open<"NONE" | "REQUESTED" | "ISSUED" | "REJECTED">;
export type PayMethod = Open<"MOCK" | "MANUAL" | "WECHAT" | "ALIPAY" | "APPLE">;
export type PaymentAction = Open<"MOCK_CONFIRM" | "MANUAL_TRANSFER" | "OPEN_URL" | "SHOW_QR" | "WAIT_PROVIDER" | "WAIT_CONFIRM" | "NONE">;
export type CallbackChannel = Open<"WECHAT" | "ALIPAY" | "APPLE" | "UNKNOWN">;
export type CallbackProcessStatus = Open<"UNSUPPORTED" | "RECEIVED" | "PROCESSED" | "FAILED" | "IGNORED" | "DUPLICATE">;
export type ReportTargetType = Open<"SONG" | "SINGER" | "ALBUM">;
export type ReportReason = Open<string>;
export type FeedbackType = Open<string>;
export type ActivityTargetType = Open<"SONG" | "ALBUM" | "SINGER" | "PLAYLIST" | "MEMBER" | "INVITATION" | "SPACE">;

export interface PageResult<T> {
  list: T[];
  total: number;
}

/** Lists of singers, albums and playlists come as arrays; a page of them reads the same. */
export type ListOrPage<T> = T[] | PageResult<T>;

export function listItems<T>(reply: ListOrPage<T> | null | undefined): T[] {
  if (Array.isArray(reply)) return reply;
  if (reply && Array.isArray(reply.list)) return reply.list;
  return [];
}

export function listTotal<T>(reply: ListOrPage<T> | null | undefined): number {
  if (Array.isArray(reply)) return reply.length;
  if (reply && typeof reply.total === "number") return reply.total;
  return reply && Array.isArray(reply.list) ? reply.list.length : 0;
}

export interface Song {
  id: number;
  title: string;
  singerId?: number;
  singerName?: string;
  albumId?: number | null;
  albumTitle?: string;
  albumName?: string;
  genre?: string;
  language?: string;
  duration?: number;
  fileFormat?: string;
  coverUrl?: string;
  fullCoverUrl?: string;
}

export interface Singer {
  id: number;
  name: string;
  genre?: string;
  language?: string;
  intro?: string;
  avatarUrl?: string;
  fullAvatarUrl?: string;
}

export interface Album {
  id: number;
  title: string;
  singerId?: number;
  singerName?: string;
  publishYear?: number | null;
  company?: string;
  genre?: string;
  description?: string;
  coverUrl?: string;
  fullCoverUrl?: string;
}

export interface Playlist {
  id: number;
  name: string;
  description?: string;
  coverUrl?: string;
  fullCoverUrl?: string;
  songCount?: number;
  songs?: Song[];
}

export interface EnumOption {
  value: string;
  label: string;
}

export interface AuthResult {
  accessToken: string;
  refreshToken?: string;
  userId?: number;
  phone?: string;
  planLevel?: PlanLevel;
  expiresIn?: number;
  spaceId?: number;
  spaceName?: string;
  role?: SpaceRole;
}

export interface SpaceSwitchResult {
  accessToken: string;
  spaceId: number;
  spaceName?: string;
  role?: SpaceRole;
}

export interface Space {
  spaceId: number;
  name: string;
  role?: SpaceRole;
  isDefault?: number | boolean;
  coverUrl?: string;
  storageLimit?: number;
  storageUsed?: number;
  storageLimitFormatted?: string;
  storageUsedFormatted?: string;
  usagePercent?: number;
  songCount?: number;
}

export interface SpaceUsage {
  storageUsedFormatted?: string;
  storageLimitFormatted?: string;
  overQuota?: boolean;
}

export interface SpaceMember {
  userId: number;
  nickname?: string;
  phone?: string;
  role?: SpaceRole;
}

export interface SpaceInvitation {
  invitationId: number;
  code: string;
  role?: SpaceRole;
  status?: InvitationStatus;
  usedCount?: number;
  maxUses?: number;
  expiresAt?: string;
}

export interface SpaceActivity {
  id: number;
  title?: string;
  content?: string;
  nickname?: string;
  phone?: string;
  createTime?: string;
  targetType?: ActivityTargetType;
  targetId?: number;
}

export interface SpaceActivityFilter {
  /** "ALL" (or nothing) sends no type. */
  type?: string;
  startDate?: string;
  endDate?: string;
}

export interface SpaceStats {
  songCount?: number;
  singerCount?: number;
  albumCount?: number;
  playlistCount?: number;
  favoriteCount?: number;
  usagePercent?: number;
  storageUsedFormatted?: string;
  storageLimitFormatted?: string;
  spaceName?: string;
  overQuota?: boolean;
}

export interface UserMe {
  systemRole?: SystemRole;
  planLevel?: PlanLevel;
  spaceName?: string;
  usagePercent?: number;
  storageUsedFormatted?: string;
  storageLimitFormatted?: string;
  overQuota?: boolean;
}

export interface UserProfile {
  nickname?: string;
  phone?: string;
  avatarUrl?: string;
}

export interface LyricContextLine {
  lineNumber?: number;
  text: string;
  matched?: boolean;
}

export interface LyricSearchHit {
  songId: number;
  title?: string;
  singerName?: string;
  lyricSnippet?: string;
  contexts?: LyricContextLine[];
}

export interface GlobalSearchResult {
  songs?: Song[];
  singers?: Singer[];
  albums?: Album[];
  playlists?: Playlist[];
  lyricSongs?: LyricSearchHit[];
}

export interface LyricReindexResult {
  scanned: number;
  updated: number;
  failed: number;
}

export interface CaptchaSendResult {
  cooldownSeconds?: number;
  message?: string;
}

export interface UploadPrecheck {
  allowed: boolean;
  requiredPlanLevel?: PlanLevel;
  message?: string;
  storageUsedFormatted?: string;
  storageLimitFormatted?: string;
  remainingFormatted?: string;
}

export interface SubscriptionPlan {
  id: number;
  level?: PlanLevel;
  name: string;
  price?: number | string;
  durationDays?: number;
  storageLimitFormatted?: string;
  maxSpaces?: number;
  maxMembers?: number;
  features?: string;
  sortOrder?: number;
}

export interface CurrentSubscription {
  planName?: string;
  planLevel?: PlanLevel;
  status?: SubscriptionStatus;
  storageLimit?: number;
  storageLimitFormatted?: string;
  maxSpaces?: number;
  maxMembers?: number;
  endTime?: string;
  autoRenew?: boolean;
  permanent?: boolean;
  features?: string;
}

export interface PaymentConfig {
  availablePayMethods?: PayMethod[];
  defaultPayMethod?: PayMethod;
  mockEnabled?: boolean;
  devConfirmEnabled?: boolean;
}

export interface SubscriptionOrder {
  orderNo: string;
  planId?: number;
  planName?: string;
  planLevel?: PlanLevel;
  amount?: number | string;
  payMethod?: PayMethod;
  payStatus?: PayStatus;
  paymentAction?: PaymentAction;
  paymentHint?: string;
  paymentUrl?: string;
  qrCodeUrl?: string;
  expireTime?: string;
  createTime?: string;
  payTime?: string;
  confirmOperatorName?: string;
  confirmOperatorUserId?: number;
  confirmTime?: string;
  refundStatus?: RefundStatus;
  refundReason?: string;
  refundApplyTime?: string;
  invoiceStatus?: InvoiceStatus;
  invoiceTitle?: string;
  invoiceApplyTime?: string;
  userId?: number;
  nickname?: string;
  phone?: string;
  spaceId?: number;
  spaceName?: string;
}

export interface PaymentReconciliation {
  pendingManualOrderCount?: number;
  pendingRefundOrderCount?: number;
  pendingInvoiceOrderCount?: number;
  expiredPendingOrderCount?: number;
  callbackMissingOrderCount?: number;
  duplicateCallbackCount?: number;
  unsupportedCallbackCount?: number;
  recentIssues?: string[];
}

export interface PaymentCallbackLog {
  id: number;
  channel?: CallbackChannel;
  orderNo?: string;
  platformTradeNo?: string;
  signatureStatus?: string;
  processStatus?: CallbackProcessStatus;
  message?: string;
  createTime?: string;
  rawBody?: string;
  headers?: string;
}

export interface PaymentCallbackLogFilter {
  limit?: number;
  channel?: string;
  keyword?: string;
  processStatus?: string;
}

export interface SongListQuery {
  pageNum?: number;
  pageSize?: number;
  keyword?: string | null;
  genre?: string | null;
  language?: string | null;
  initial?: string | null;
  singerId?: number | null;
  albumId?: number | null;
}

export interface AlbumListQuery {
  keyword?: string | null;
  singerId?: number | null;
  genre?: string | null;
  initial?: string | null;
  pageNum?: number;
  pageSize?: number;
}

export interface SingerListQuery {
  keyword?: string | null;
  genre?: string | null;
  language?: string | null;
  initial?: string | null;
  pageNum?: number;
  pageSize?: number;
}

export interface SongUpdateFields {
  title?: string;
  singerId?: number | string;
  albumId?: number | string | null;
  genre?: string;
  language?: string;
}

export interface AlbumInput {
  title: string;
  /** Absent: the album has no singer. */
  singerId?: number;
  publishYear?: number | null;
  company?: string;
  genre?: string;
  description?: string;
}

export interface SingerInput {
  name: string;
  genre?: string;
  language?: string;
  intro?: string;
}

export interface ReportInput {
  targetType: ReportTargetType;
  targetId: number;
  targetName: string;
  reason: ReportReason;
  description: string;
}

export interface FeedbackInput {
  type: FeedbackType;
  title: string;
  content: string;
  contact: string;
}

export interface ChangePasswordRequest {
  oldPassword: string;
  newPassword: string;
  confirmPassword: string;
}

export interface DeleteAccountRequest {
  phone: string;
  password: string;
  confirmText: string;
}

/** One song upload; the multipart fields are written in a fixed order. */
export interface SongUploadForm {
  file: Blob;
  fileName: string;
  lyricFile?: Blob | null;
  lyricFileName?: string;
  coverFile?: Blob | null;
  coverFileName?: string;
  title: string;
  singerId: number;
  albumId?: number | null;
  genre?: string;
  language?: string;
  /** Seconds; 0 leaves the field out. */
  duration?: number;
}
