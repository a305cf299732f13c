// Query keys of every cached service reply: family first, then the space id where
// the data belongs to a space. Pages build keys only through these factories, and
// invalidate by a family's `all`.

export type QueryKeyPart = string | number | boolean | null | undefined;

/** The space a reply belongs to. */
interface InSpace {
  spaceId: number;
}

interface InSpaceWithKeyword extends InSpace {
  keyword: string;
}

interface CloudSongsKey extends InSpaceWithKeyword {
  singerId: QueryKeyPart;
  albumId: QueryKeyPart;
  genre: string;
  language: string;
  initial: string;
}

interface CloudSingersKey extends InSpaceWithKeyword {
  genre: string;
  language: string;
  initial: string;
}

interface CloudAlbumsKey extends InSpaceWithKeyword {
  genre: string;
  initial: string;
}

interface SpaceActivitiesKey extends InSpace {
  startDate: string;
  endDate: string;
  type: string;
  shownCount: number;
}

type SearchResultsTabName = "songs" | "singers" | "albums" | "playlists" | "lyrics";

// Each factory lists its parts in a fixed order: the order is the key, and the object argument
// only names the parts.
export const queryKeys = {
  cloud: {
    all: ["cloud"] as const,
    songs: ({ spaceId, keyword, singerId, albumId, genre, language, initial }: CloudSongsKey) =>
      ["cloud", "songs", spaceId, keyword, singerId, albumId, genre, language, initial] as const,
    singers: ({ spaceId, keyword, genre, language, initial }: CloudSingersKey) =>
      ["cloud", "singers", spaceId, keyword, genre, language, initial] as const,
    albums: ({ spaceId, keyword, genre, initial }: CloudAlbumsKey) => ["cloud", "albums", spaceId, keyword, genre, initial] as const,
    libraryDetailSongs: ({ spaceId, type, recordId }: InSpace & { type: string; recordId: QueryKeyPart }) =>
      ["cloud", "libraryDetailSongs", spaceId, type, recordId] as const,
    libraryDetailAlbums: ({ spaceId, singerId }: InSpace & { singerId: QueryKeyPart }) =>
      ["cloud", "libraryDetailAlbums", spaceId, singerId] as const,
  },
  favorites: {
    all: ["favorites"] as const,
    list: ({ spaceId, keyword }: InSpaceWithKeyword) => ["favorites", spaceId, keyword] as const,
    status: ({ spaceId, songId }: InSpace & { songId: QueryKeyPart }) => ["favorites", "status", spaceId, songId] as const,
    libraryStatus: ({ spaceId }: InSpace) => ["favorites", "library-status", spaceId] as const,
    userCenterPreview: ({ spaceId }: InSpace) => ["favorites", spaceId, "user-center-preview"] as const,
  },
  playlists: {
    all: ["playlists"] as const,
    list: ({ spaceId, keyword }: InSpaceWithKeyword) => ["playlists", spaceId, keyword] as const,
    detail: ({ spaceId, playlistId }: InSpace & { playlistId: QueryKeyPart }) => ["playlists", "detail", spaceId, playlistId] as const,
    immersivePicker: ({ spaceId }: InSpace) => ["playlists", "immersive-picker", spaceId] as const,
    libraryPicker: ({ spaceId }: InSpace) => ["playlists", "library-picker", spaceId] as const,
    userCenterPreview: ({ spaceId }: InSpace) => ["playlists", spaceId, "user-center-preview"] as const,
  },
  upload: {
    all: ["upload"] as const,
    singerOptions: ({ spaceId }: InSpace) => ["upload", "singer-options", spaceId] as const,
    albumOptions: ({ spaceId }: InSpace) => ["upload", "album-options", spaceId] as const,
    existingSongs: ({ spaceId }: InSpace) => ["upload", "existing-songs", spaceId] as const,
  },
  searchResults: {
    all: ["search-results"] as const,
    tab: ({ tab, spaceId, keyword }: InSpaceWithKeyword & { tab: SearchResultsTabName }) =>
      ["search-results", tab, spaceId, keyword] as const,
  },
  globalSearch: {
    all: ["global-search"] as const,
    keyword: ({ spaceId, keyword }: InSpaceWithKeyword) => ["global-search", spaceId, keyword] as const,
  },
  stats: {
    all: ["stats"] as const,
    space: ({ spaceId }: InSpace) => ["stats", spaceId] as const,
  },
  space: {
    all: ["space"] as const,
    /** The list of the user's spaces: the same in every space. */
    optionsAll: ["space", "options"] as const,
    options: ({ spaceId }: InSpace) => ["space", "options", spaceId] as const,
    current: ["space", "current"] as const,
    members: ({ spaceId }: InSpace) => ["space", "members", spaceId] as const,
    invitations: ({ spaceId }: InSpace) => ["space", "invitations", spaceId] as const,
    activities: ({ spaceId, startDate, endDate, type, shownCount }: SpaceActivitiesKey) =>
      ["space", "activities", spaceId, startDate, endDate, type, shownCount] as const,
    activitiesOf: ({ spaceId }: InSpace) => ["space", "activities", spaceId] as const,
    recentSongs: ({ spaceId }: InSpace) => ["space", "recent-songs", spaceId] as const,
  },
  subscription: {
    all: ["subscription"] as const,
    current: ["subscription", "current"] as const,
    orders: ["subscription", "orders"] as const,
    plans: ["subscription", "plans"] as const,
    paymentConfig: ["subscription", "payment-config"] as const,
    pendingManualOrders: ["subscription", "admin", "manual-orders", "pending"] as const,
    pendingRefundOrders: ["subscription", "admin", "refund-orders", "pending"] as const,
    pendingInvoiceOrders: ["subscription", "admin", "invoice-orders", "pending"] as const,
    reconciliation: ["subscription", "admin", "reconciliation"] as const,
  },
  userMe: {
    all: ["user-me"] as const,
    space: ({ spaceId }: InSpace) => ["user-me", spaceId] as const,
  },
  userProfile: {
    all: ["user-profile"] as const,
    space: ({ spaceId }: InSpace) => ["user-profile", spaceId] as const,
  },
  enums: {
    genres: ["enums", "genres"] as const,
    languages: ["enums", "languages"] as const,
  },
  paymentCallback: {
    adminLogsAll: ["payment-callback", "admin", "logs"] as const,
    adminLogs: ({ channel, status, keyword }: { channel: string; status: string; keyword: string }) =>
      ["payment-callback", "admin", "logs", channel, status, keyword] as const,
  },
};

/**
 * Families whose replies a change of the catalogue (a song, singer or album written, replaced or
 * deleted, in the library or by an upload run) makes out of date: every catalogue list and search,
 * the upload queue's options and known songs, and the replies that carry the space's counts and
 * storage used (statistics, spaces, the current subscription, the user's own record).
 */
export const CATALOGUE_CHANGED_FAMILIES: ReadonlyArray<readonly string[]> = [
  queryKeys.cloud.all,
  queryKeys.upload.all,
  queryKeys.searchResults.all,
  queryKeys.globalSearch.all,
  queryKeys.stats.all,
  queryKeys.space.all,
  queryKeys.subscription.current,
  queryKeys.userMe.all,
];

/** Families dropped when the current space changes. */
export const SPACE_SCOPED_FAMILIES: ReadonlyArray<readonly string[]> = [
  queryKeys.cloud.all,
  queryKeys.favorites.all,
  queryKeys.playlists.all,
  queryKeys.upload.all,
  queryKeys.searchResults.all,
  queryKeys.globalSearch.all,
  queryKeys.stats.all,
  queryKeys.space.all,
  queryKeys.subscription.current,
  queryKeys.subscription.orders,
  queryKeys.userMe.all,
  queryKeys.userProfile.all,
];

/** Keys inside a space-scoped family that a change of space keeps (and only marks stale). */
export const SPACE_SHARED_KEYS: ReadonlyArray<readonly string[]> = [queryKeys.space.optionsAll];
