// The in-memory records of the stand-in. One `State` holds everything; a reset builds
// a fresh one from the seed.

export type SpaceRole = "OWNER" | "EDITOR" | "VIEWER";
export type SystemRole = "USER" | "ADMIN" | "SUPER_ADMIN";

export interface MediaBody {
  bytes: Buffer;
  contentType: string;
  fileName: string;
}

export interface User {
  id: number;
  phone: string;
  password: string;
  nickname: string;
  systemRole: SystemRole;
  avatar: MediaBody | null;
  /** Reference of the avatar picture; changes on every upload, empty when none. */
  avatarUrl: string;
  createTime: string;
}

export interface Space {
  id: number;
  name: string;
  ownerId: number;
  storageLimit: number;
  /** Storage key of the cover picture, empty when none. */
  coverKey: string;
  covers: Map<string, MediaBody>;
  createTime: string;
}

export interface Membership {
  spaceId: number;
  userId: number;
  role: SpaceRole;
  joinTime: string;
}

export interface Singer {
  id: number;
  spaceId: number;
  name: string;
  genre: string;
  language: string;
  intro: string;
  avatar: MediaBody | null;
  createTime: string;
}

export interface Album {
  id: number;
  spaceId: number;
  title: string;
  singerId: number;
  publishYear: number | null;
  company: string;
  genre: string;
  language: string;
  description: string;
  cover: MediaBody | null;
  createTime: string;
}

export interface Song {
  id: number;
  spaceId: number;
  title: string;
  singerId: number;
  albumId: number;
  genre: string;
  language: string;
  duration: number;
  fileFormat: string;
  audio: MediaBody;
  lyric: string | null;
  cover: MediaBody | null;
  uploaderId: number;
  createTime: string;
}

export interface Playlist {
  id: number;
  spaceId: number;
  userId: number;
  name: string;
  description: string;
  coverUrl: string;
  cover: MediaBody | null;
  songIds: number[];
  createTime: string;
}

export interface Favorite {
  userId: number;
  spaceId: number;
  songId: number;
  createTime: string;
}

export interface Invitation {
  id: number;
  spaceId: number;
  code: string;
  role: SpaceRole;
  maxUses: number;
  usedCount: number;
  expiresAt: string;
  /** ACTIVE until used up, CANCELLED by the owner; EXPIRED is derived from the time. */
  status: "ACTIVE" | "CANCELLED" | "USED";
  creatorId: number;
  createTime: string;
}

export interface Activity {
  id: number;
  spaceId: number;
  userId: number;
  title: string;
  content: string;
  targetType: string;
  targetId: number | null;
  createTime: string;
}

export interface Plan {
  id: number;
  level: string;
  name: string;
  price: number;
  durationDays: number;
  storageLimit: number;
  maxSpaces: number;
  maxMembers: number;
  features: string;
  sortOrder: number;
}

export interface Subscription {
  userId: number;
  planId: number;
  status: "ACTIVE" | "EXPIRED" | "CANCELLED";
  startTime: string;
  endTime: string | null;
  autoRenew: boolean;
  permanent: boolean;
}

export interface Order {
  orderNo: string;
  userId: number;
  spaceId: number;
  planId: number;
  amount: number;
  payMethod: string;
  payStatus: "PENDING" | "PAID" | "REFUNDING" | "REFUNDED" | "CLOSED";
  paymentAction: string;
  paymentHint: string;
  paymentUrl: string;
  qrCodeUrl: string;
  expireTime: string;
  createTime: string;
  payTime: string | null;
  confirmOperatorName: string | null;
  confirmOperatorUserId: number | null;
  confirmTime: string | null;
  refundStatus: "NONE" | "REQUESTED" | "APPROVED" | "REJECTED";
  refundReason: string | null;
  refundApplyTime: string | null;
  invoiceStatus: "NONE" | "REQUESTED" | "ISSUED" | "REJECTED";
  invoiceTitle: string | null;
  invoiceApplyTime: string | null;
}

export interface CallbackLog {
  id: number;
  channel: string;
  orderNo: string;
  platformTradeNo: string;
  signatureStatus: string;
  processStatus: string;
  message: string;
  createTime: string;
  rawBody: string;
  headers: string;
}

/** The payment configuration the service reports and obeys; the test control can change it. */
export interface PaymentSettings {
  availablePayMethods: string[];
  defaultPayMethod: string;
  /** Quick confirmation of "MOCK" orders. */
  mockEnabled: boolean;
  /** A buyer may confirm the transfer of their own manual order from the client. */
  devConfirmEnabled: boolean;
  /** How long a new order may be paid. */
  orderLifetimeMs: number;
}

export function defaultPaymentSettings(): PaymentSettings {
  return {
    availablePayMethods: ["MOCK", "MANUAL"],
    defaultPayMethod: "MOCK",
    mockEnabled: true,
    devConfirmEnabled: false,
    orderLifetimeMs: 30 * 60_000,
  };
}

export interface Session {
  userId: number;
  spaceId: number;
  /** Milliseconds since 1970 after which the token no longer signs in. */
  expiresAt: number;
}

export interface State {
  users: User[];
  spaces: Space[];
  memberships: Membership[];
  /** The user's chosen default space. */
  defaults: Map<number, number>;
  singers: Singer[];
  albums: Album[];
  songs: Song[];
  playlists: Playlist[];
  favorites: Favorite[];
  invitations: Invitation[];
  activities: Activity[];
  plans: Plan[];
  subscriptions: Subscription[];
  orders: Order[];
  callbackLogs: CallbackLog[];
  payment: PaymentSettings;
  reports: Record<string, unknown>[];
  feedback: Record<string, unknown>[];
  /** Access tokens: each names one user and one space. */
  tokens: Map<string, Session>;
  refreshTokens: Map<string, number>;
  /** Verification codes sent, by scene and phone, with the time they stop being valid. */
  codes: Map<string, number>;
  nextId: number;
}

export function nextId(state: State): number {
  state.nextId += 1;
  return state.nextId;
}

/**
 * The service's date-time text: ISO 8601 in UTC with its zone, "YYYY-MM-DDTHH:mm:ssZ", so a
 * reader in any time zone gets the same moment (a text without a zone reads as local time).
 * Texts of this form sort in time order.
 */
export function dateTime(ms: number = Date.now()): string {
  return `${new Date(ms).toISOString().slice(0, 19)}Z`;
}

/** Milliseconds of a date-time text; one without a zone is read as this machine's local time. */
export function parseDateTime(text: string): number {
  return Date.parse(/^\d{4}-\d{2}-\d{2} \d/.test(text) ? text.replace(" ", "T") : text);
}

/** The calendar date (YYYY-MM-DD) of a date-time text in this machine's local time zone. */
export function localDate(text: string): string {
  const at = new Date(parseDateTime(text));
  if (Number.isNaN(at.getTime())) return text.slice(0, 10);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
}

export function membershipOf(state: State, spaceId: number, userId: number): Membership | undefined {
  return state.memberships.find((m) => m.spaceId === spaceId && m.userId === userId);
}

export function storageUsed(state: State, spaceId: number): number {
  let used = 0;
  for (const song of state.songs) {
    if (song.spaceId !== spaceId) continue;
    used += song.audio.bytes.length + (song.lyric ? Buffer.byteLength(song.lyric) : 0) + (song.cover?.bytes.length ?? 0);
  }
  return used;
}

export function activePlanOf(state: State, userId: number): Plan {
  const sub = state.subscriptions.find((s) => s.userId === userId && s.status === "ACTIVE");
  const plan = sub ? state.plans.find((p) => p.id === sub.planId) : undefined;
  return plan ?? state.plans.find((p) => p.level === "FREE") ?? state.plans[0]!;
}
