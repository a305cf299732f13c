// Seeded data of the stand-in: accounts, spaces, a small catalogue with real audio
// and lyrics, plans and a few orders for the operations console.
import { gradientPng, readFixture, silentMp3, toneWav } from "./media.ts";
import type { MediaBody, Plan, Song, SpaceRole, State } from "./state.ts";
import { dateTime, defaultPaymentSettings } from "./state.ts";

/** The demonstration account that every test suite signs in with. */
export const SEED_ACCOUNT = {
  phone: "13800138000",
  password: "orvale-demo-1",
  nickname: "演示用户",
} as const;

/** A second account for member tests: owns two spaces the demonstration account joined. */
export const SECOND_ACCOUNT = {
  phone: "13800138001",
  password: "orvale-demo-2",
  nickname: "乐队主唱",
} as const;

/** The operators' account: an administrator of the payment console with a space of its own. */
export const ADMIN_ACCOUNT = {
  phone: "13800138009",
  password: "orvale-admin-9",
  nickname: "运营管理员",
} as const;

/** Every verification code the stand-in sends. */
export const VERIFICATION_CODE = "123456";

export const GIB = 1024 * 1024 * 1024;

export const GENRES = [
  { value: "POP", label: "流行" },
  { value: "ROCK", label: "摇滚" },
  { value: "FOLK", label: "民谣" },
  { value: "ELECTRONIC", label: "电子" },
  { value: "JAZZ", label: "爵士" },
  { value: "CLASSICAL", label: "古典" },
];

export const LANGUAGES = [
  { value: "MANDARIN", label: "国语" },
  { value: "CANTONESE", label: "粤语" },
  { value: "ENGLISH", label: "英语" },
  { value: "JAPANESE", label: "日语" },
  { value: "INSTRUMENTAL", label: "纯音乐" },
];

const NOTE = { C4: 261.63, D4: 293.66, E4: 329.63, F4: 349.23, G4: 392.0, A4: 440.0, B4: 493.88, C5: 523.25, D5: 587.33, E5: 659.25 };

const SEED_TIME = Date.UTC(2026, 10, 1, 8, 0, 0);

function at(minutes: number): string {
  return dateTime(SEED_TIME + minutes * 60_000);
}

function picture(name: string, from: [number, number, number], to: [number, number, number]): MediaBody {
  return { bytes: gradientPng(64, from, to), contentType: "image/png", fileName: name };
}

/** LRC text with one line every `step` seconds, starting at `start`. */
function lrc(title: string, singer: string, lines: string[], start: number, step: number): string {
  const stamp = (s: number) => {
    const m = Math.floor(s / 60);
    const rest = s - m * 60;
    return `[${String(m).padStart(2, "0")}:${rest.toFixed(2).padStart(5, "0")}]`;
  };
  const head = [`[ti:${title}]`, `[ar:${singer}]`];
  return [...head, ...lines.map((line, i) => `${stamp(start + i * step)}${line}`)].join("\n") + "\n";
}

export const PLANS: Plan[] = [
  {
    id: 1,
    level: "FREE",
    name: "免费版",
    price: 0,
    durationDays: 0,
    storageLimit: 5 * GIB,
    maxSpaces: 2,
    maxMembers: 3,
    features: '{"flac":false,"lyric_search":true,"batch_upload":false}',
    sortOrder: 1,
  },
  {
    id: 2,
    level: "VIP",
    name: "会员版",
    price: 18,
    durationDays: 30,
    storageLimit: 50 * GIB,
    maxSpaces: 5,
    maxMembers: 10,
    features: '{"flac":true,"lyric_search":true,"batch_upload":true,"ai_upload":true}',
    sortOrder: 2,
  },
  {
    id: 3,
    level: "FAMILY",
    name: "家庭版",
    price: 38,
    durationDays: 30,
    storageLimit: 200 * GIB,
    maxSpaces: 10,
    maxMembers: 20,
    features: '{"flac":true,"lyric_search":true,"batch_upload":true,"family_space":true}',
    sortOrder: 3,
  },
];

interface SeedSong {
  title: string;
  singer: number;
  album: number;
  genre: string;
  language: string;
  seconds: number;
  audio: "wav" | "mp3" | "flac";
  notes?: number[];
  lyrics?: string[];
}

export function createSeedState(): State {
  const state: State = {
    users: [],
    spaces: [],
    memberships: [],
    defaults: new Map(),
    singers: [],
    albums: [],
    songs: [],
    playlists: [],
    favorites: [],
    invitations: [],
    activities: [],
    plans: PLANS.map((p) => ({ ...p })),
    subscriptions: [],
    orders: [],
    callbackLogs: [],
    payment: defaultPaymentSettings(),
    reports: [],
    feedback: [],
    tokens: new Map(),
    refreshTokens: new Map(),
    codes: new Map(),
    nextId: 1000,
  };

  state.users.push(
    {
      id: 1,
      phone: SEED_ACCOUNT.phone,
      password: SEED_ACCOUNT.password,
      nickname: SEED_ACCOUNT.nickname,
      systemRole: "ADMIN",
      avatar: null,
      avatarUrl: "",
      createTime: at(0),
    },
    {
      id: 2,
      phone: SECOND_ACCOUNT.phone,
      password: SECOND_ACCOUNT.password,
      nickname: SECOND_ACCOUNT.nickname,
      systemRole: "USER",
      avatar: null,
      avatarUrl: "",
      createTime: at(1),
    },
    {
      id: 3,
      phone: ADMIN_ACCOUNT.phone,
      password: ADMIN_ACCOUNT.password,
      nickname: ADMIN_ACCOUNT.nickname,
      systemRole: "ADMIN",
      avatar: null,
      avatarUrl: "",
      createTime: at(5),
    },
  );
  state.subscriptions.push(
    { userId: 1, planId: 1, status: "ACTIVE", startTime: at(0), endTime: null, autoRenew: false, permanent: true },
    {
      userId: 2,
      planId: 2,
      status: "ACTIVE",
      startTime: at(1),
      endTime: dateTime(SEED_TIME + 400 * 86_400_000),
      autoRenew: false,
      permanent: false,
    },
  );

  const addSpace = (id: number, name: string, ownerId: number, limit: number, minutes: number) => {
    state.spaces.push({ id, name, ownerId, storageLimit: limit, coverKey: "", covers: new Map(), createTime: at(minutes) });
  };
  const join = (spaceId: number, userId: number, role: SpaceRole, minutes: number) => {
    state.memberships.push({ spaceId, userId, role, joinTime: at(minutes) });
  };
  addSpace(1, "我的音乐空间", 1, 2 * GIB, 2);
  addSpace(2, "乐队共享空间", 2, 10 * GIB, 3);
  addSpace(3, "工作室", 2, 5 * GIB, 4);
  addSpace(4, "运营空间", 3, 5 * GIB, 6);
  join(1, 1, "OWNER", 2);
  join(1, 2, "EDITOR", 10);
  join(2, 2, "OWNER", 3);
  join(2, 1, "VIEWER", 11);
  join(3, 2, "OWNER", 4);
  join(3, 1, "EDITOR", 12);
  join(4, 3, "OWNER", 6);
  state.defaults.set(1, 1);
  state.defaults.set(2, 2);

  const covers = {
    tide: picture("tide.png", [36, 92, 160], [140, 210, 230]),
    night: picture("night.png", [20, 20, 60], [120, 60, 160]),
    morning: picture("morning.png", [240, 170, 60], [250, 230, 160]),
    far: picture("far.png", [30, 120, 80], [180, 230, 170]),
  };

  const singers: [number, number, string, string, string, string, MediaBody | null][] = [
    [101, 1, "林乔", "POP", "MANDARIN", "擅长温暖旋律的流行歌手。", picture("lin.png", [200, 90, 90], [250, 200, 180])],
    [102, 1, "海岸线乐队", "ROCK", "MANDARIN", "来自海边城市的摇滚乐队。", picture("coast.png", [40, 60, 90], [90, 140, 200])],
    [103, 1, "Echo Rivers", "POP", "ENGLISH", "An indie duo.", null],
    [201, 2, "周远", "FOLK", "MANDARIN", "民谣歌手。", null],
    [301, 3, "Studio Band", "JAZZ", "INSTRUMENTAL", "", null],
  ];
  for (const [id, spaceId, name, genre, language, intro, avatar] of singers) {
    state.singers.push({ id, spaceId, name, genre, language, intro, avatar, createTime: at(20 + (id % 100)) });
  }

  const albums: [number, number, string, number, number, string, string, MediaBody | null][] = [
    [151, 1, "潮汐之歌", 101, 2023, "POP", "MANDARIN", covers.tide],
    [152, 1, "夜航", 102, 2021, "ROCK", "MANDARIN", covers.night],
    [153, 1, "Morning Drive", 103, 2024, "POP", "ENGLISH", covers.morning],
    [251, 2, "远方", 201, 2020, "FOLK", "MANDARIN", covers.far],
  ];
  for (const [id, spaceId, title, singerId, year, genre, language, cover] of albums) {
    state.albums.push({
      id,
      spaceId,
      title,
      singerId,
      publishYear: year,
      company: "潮声唱片",
      genre,
      language,
      description: `${title}，收录多首作品。`,
      cover,
      createTime: at(30 + (id % 100)),
    });
  }

  const songsBySpace: Record<number, SeedSong[]> = {
    1: [
      {
        title: "港口灯火",
        singer: 101,
        album: 151,
        genre: "POP",
        language: "MANDARIN",
        seconds: 8,
        audio: "flac",
        lyrics: ["港口的灯火亮起", "海风吹过旧码头", "我在等一艘归来的船", "灯火映在你眼中"],
      },
      {
        title: "晨光",
        singer: 101,
        album: 151,
        genre: "POP",
        language: "MANDARIN",
        seconds: 10,
        audio: "wav",
        notes: [NOTE.C4, NOTE.E4, NOTE.G4, NOTE.C5, NOTE.G4],
        lyrics: ["晨光洒在窗台", "城市慢慢醒来", "把昨天的梦收好", "向着晨光出发"],
      },
      {
        title: "夜航船",
        singer: 102,
        album: 152,
        genre: "ROCK",
        language: "MANDARIN",
        seconds: 12,
        audio: "mp3",
        lyrics: ["夜色里的航船", "没有灯塔也向前", "浪花拍打着船舷", "我们唱着歌穿过黑夜", "直到看见黎明"],
      },
      {
        title: "北方的风",
        singer: 102,
        album: 152,
        genre: "ROCK",
        language: "MANDARIN",
        seconds: 9,
        audio: "wav",
        notes: [NOTE.A4, NOTE.F4, NOTE.D4, NOTE.E4],
        lyrics: ["北方的风吹过原野", "吹散了天边的云", "你的名字在风里"],
      },
      {
        title: "City Lights",
        singer: 103,
        album: 153,
        genre: "POP",
        language: "ENGLISH",
        seconds: 8,
        audio: "wav",
        notes: [NOTE.E4, NOTE.G4, NOTE.B4, NOTE.D5],
        lyrics: ["City lights are calling", "Driving through the night", "Every street is glowing"],
      },
      {
        title: "Slow River",
        singer: 103,
        album: 0,
        genre: "FOLK",
        language: "ENGLISH",
        seconds: 7,
        audio: "wav",
        notes: [NOTE.D4, NOTE.A4, NOTE.F4],
      },
    ],
    2: [
      {
        title: "远方的歌",
        singer: 201,
        album: 251,
        genre: "FOLK",
        language: "MANDARIN",
        seconds: 8,
        audio: "wav",
        notes: [NOTE.G4, NOTE.A4, NOTE.C5, NOTE.A4],
        lyrics: ["远方有一首歌", "唱给路上的人听", "风把歌声带走"],
      },
      {
        title: "雨夜",
        singer: 201,
        album: 251,
        genre: "FOLK",
        language: "MANDARIN",
        seconds: 6,
        audio: "wav",
        notes: [NOTE.E4, NOTE.D4, NOTE.C4],
        lyrics: ["雨落在屋檐", "夜很长很安静"],
      },
    ],
    3: [
      {
        title: "Demo Take",
        singer: 301,
        album: 0,
        genre: "JAZZ",
        language: "INSTRUMENTAL",
        seconds: 6,
        audio: "wav",
        notes: [NOTE.C4, NOTE.F4, NOTE.A4, NOTE.C5],
      },
    ],
  };

  let songId = 500;
  for (const [spaceKey, songs] of Object.entries(songsBySpace)) {
    const spaceId = Number(spaceKey);
    for (const seed of songs) {
      songId += 1;
      const singer = state.singers.find((s) => s.id === seed.singer)!;
      const album = state.albums.find((a) => a.id === seed.album);
      let audio: MediaBody;
      if (seed.audio === "flac") {
        audio = { bytes: readFixture("harbour-lights.flac"), contentType: "audio/flac", fileName: `${seed.title}.flac` };
      } else if (seed.audio === "mp3") {
        audio = {
          bytes: silentMp3(seed.seconds, { title: seed.title, artist: singer.name, album: album?.title ?? "" }),
          contentType: "audio/mpeg",
          fileName: `${seed.title}.mp3`,
        };
      } else {
        audio = { bytes: toneWav(seed.notes ?? [NOTE.A4], seed.seconds), contentType: "audio/wav", fileName: `${seed.title}.wav` };
      }
      const step = seed.lyrics ? (seed.seconds - 1) / seed.lyrics.length : 0;
      const song: Song = {
        id: songId,
        spaceId,
        title: seed.title,
        singerId: seed.singer,
        albumId: seed.album,
        genre: seed.genre,
        language: seed.language,
        duration: seed.seconds,
        fileFormat: seed.audio,
        audio,
        lyric: seed.lyrics ? lrc(seed.title, singer.name, seed.lyrics, 0.5, Math.round(step * 100) / 100) : null,
        cover: album?.cover ?? null,
        uploaderId: state.spaces.find((s) => s.id === spaceId)!.ownerId,
        createTime: at(60 + songId - 500),
      };
      state.songs.push(song);
    }
  }

  state.playlists.push({
    id: 701,
    spaceId: 1,
    userId: 1,
    name: "通勤路上",
    description: "上班路上听的歌",
    coverUrl: "",
    cover: null,
    songIds: [502, 505, 501],
    createTime: at(90),
  });
  state.favorites.push(
    { userId: 1, spaceId: 1, songId: 501, createTime: at(91) },
    { userId: 1, spaceId: 1, songId: 503, createTime: at(92) },
  );

  state.invitations.push({
    id: 801,
    spaceId: 1,
    code: "ORVALE-JOIN-1",
    role: "VIEWER",
    maxUses: 1,
    usedCount: 0,
    expiresAt: dateTime(Date.now() + 7 * 86_400_000),
    status: "ACTIVE",
    creatorId: 1,
    createTime: at(95),
  });

  const activity = (
    spaceId: number,
    userId: number,
    title: string,
    content: string,
    targetType: string,
    targetId: number | null,
    minutes: number,
  ) => {
    state.activities.push({
      id: 900 + state.activities.length + 1,
      spaceId,
      userId,
      title,
      content,
      targetType,
      targetId,
      createTime: at(minutes),
    });
  };
  activity(1, 1, "创建了空间", "我的音乐空间", "SPACE", 1, 2);
  activity(1, 1, "上传了歌曲", "港口灯火", "SONG", 501, 61);
  activity(1, 1, "上传了歌曲", "晨光", "SONG", 502, 62);
  activity(1, 2, "加入了空间", SECOND_ACCOUNT.nickname, "MEMBER", 2, 10);
  activity(1, 1, "新建了歌单", "通勤路上", "PLAYLIST", 701, 90);
  activity(1, 1, "新建了专辑", "潮汐之歌", "ALBUM", 151, 31);
  activity(1, 1, "新建了歌手", "林乔", "SINGER", 101, 21);
  activity(2, 2, "创建了空间", "乐队共享空间", "SPACE", 2, 3);
  activity(2, 2, "上传了歌曲", "远方的歌", "SONG", 507, 67);

  state.orders.push(
    {
      orderNo: "ORV202611010001",
      userId: 2,
      spaceId: 2,
      planId: 2,
      amount: 18,
      payMethod: "MANUAL",
      payStatus: "PENDING",
      paymentAction: "MANUAL_TRANSFER",
      paymentHint: "请转账后联系管理员核对到账。",
      paymentUrl: "",
      qrCodeUrl: "",
      expireTime: dateTime(Date.now() + 2 * 3_600_000),
      createTime: at(120),
      payTime: null,
      confirmOperatorName: null,
      confirmOperatorUserId: null,
      confirmTime: null,
      refundStatus: "NONE",
      refundReason: null,
      refundApplyTime: null,
      invoiceStatus: "NONE",
      invoiceTitle: null,
      invoiceApplyTime: null,
    },
    {
      orderNo: "ORV202610200002",
      userId: 2,
      spaceId: 2,
      planId: 2,
      amount: 18,
      payMethod: "MOCK",
      payStatus: "PAID",
      paymentAction: "NONE",
      paymentHint: "",
      paymentUrl: "",
      qrCodeUrl: "",
      expireTime: at(-10_000),
      createTime: at(-10_030),
      payTime: at(-10_029),
      confirmOperatorName: null,
      confirmOperatorUserId: null,
      confirmTime: null,
      refundStatus: "REQUESTED",
      refundReason: "重复购买",
      refundApplyTime: at(100),
      invoiceStatus: "REQUESTED",
      invoiceTitle: "某某音乐工作室",
      invoiceApplyTime: at(101),
    },
  );
  state.callbackLogs.push(
    {
      id: 1101,
      channel: "WECHAT",
      orderNo: "ORV202610200002",
      platformTradeNo: "WX-TRADE-1",
      signatureStatus: "VALID",
      processStatus: "DUPLICATE",
      message: "重复通知",
      createTime: at(-10_028),
      rawBody: '{"trade":"WX-TRADE-1"}',
      headers: "content-type: application/json",
    },
    {
      id: 1102,
      channel: "UNKNOWN",
      orderNo: "",
      platformTradeNo: "",
      signatureStatus: "MISSING",
      processStatus: "UNSUPPORTED",
      message: "未知渠道",
      createTime: at(130),
      rawBody: "{}",
      headers: "",
    },
  );
  return state;
}
