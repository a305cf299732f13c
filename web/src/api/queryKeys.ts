// Query keys of every cached service reply: family first, then the space id where
// the data belongs to a space. Pages build keys only through these factories, and
// invalidate by a family's `all` (or a named sub-family such as `cloud.songsAll`).

export type QueryKeyPart = string | number | boolean | null | undefined;

export const queryKeys = {
  cloud: {
    all: ["cloud"] as const,
    songs: (spaceId: number, keyword: string, scopeSingerId: QueryKeyPart, scopeAlbumId: QueryKeyPart,
      genre: string, language: string, initial: string) =>
      ["cloud", "songs", spaceId, keyword, scopeSingerId, scopeAlbumId, genre, language, initial] as const,
    songsAll: ["cloud", "songs"] as const,
    singers: (spaceId: number, keyword: string, genre: string, language: string, initial: string) =>
      ["cloud", "singers", spaceId, keyword, genre, language, initial] as const,
    singersAll: ["cloud", "singers"] as const,
    albums: (spaceId: number, keyword: string, genre: string, initial: string) =>
      ["cloud", "albums", spaceId, keyword, genre, initial] as const,
    albumsAll: ["cloud", "albums"] as const,
    libraryDetailSongs: (spaceId: number, type: string, recordId: QueryKeyPart) =>
      ["cloud", "libraryDetailSongs", spaceId, type, recordId] as const,
    libraryDetailAlbums: (spaceId: number, singerId: QueryKeyPart) =>
      ["cloud", "libraryDetailAlbums", spaceId, singerId] as const,
  },
  favorites: {
    all: ["favorites"] as const,
    list: (spaceId: number, keyword: string) => ["favorites", spaceId, keyword] as const,
    status: (spaceId: number, songId: QueryKeyPart) => ["favorites", "status", spaceId, songId] as const,
    libraryStatus: (spaceId: number) => ["favorites", "library-status", spaceId] as const,
    userCenterPreview: (spaceId: number) => ["favorites", spaceId, "user-center-preview"] as const,
  },
  playlists: {
    all: ["playlists"] as const,
    list: (spaceId: number, keyword: string) => ["playlists", spaceId, keyword] as const,
    detail: (spaceId: number, playlistId: QueryKeyPart) => ["playlists", "detail", spaceId, playlistId] as const,
    immersivePicker: (spaceId: number) => ["playlists", "immersive-picker", spaceId] as const,
    libraryPicker: (spaceId: number) => ["playlists", "library-picker", spaceId] as const,
    userCenterPreview: (spaceId: number) => ["playlists", spaceId, "user-center-preview"] as const,
  },
  upload: {
    all: ["upload"] as const,
    singerOptions: (spaceId: number) => ["upload", "singer-options", spaceId] as const,
    albumOptions: (spaceId: number) => ["upload", "album-options", spaceId] as const,
    existingSongs: (spaceId: number) => ["upload", "existing-songs", spaceId] as const,
  },
  searchResults: {
    all: ["search-results"] as const,
    tab: (tab: "songs" | "singers" | "albums" | "playlists" | "lyrics", spaceId: number, keyword: string) =>
      ["search-results", tab, spaceId, keyword] as const,
  },
  globalSearch: {
    all: ["global-search"] as const,
    keyword: (spaceId: number, keyword: string) => ["global-search", spaceId, keyword] as const,
  },
  stats: {
    all: ["stats"] as const,
    space: (spaceId: number) => ["stats", spaceId] as const,
  },
  space: {
    all: ["space"] as const,
    /** The list of the user's spaces: the same in every space. */
    optionsAll: ["space", "options"] as const,
    options: (spaceId: number) => ["space", "options", spaceId] as const,
    current: ["space", "current"] as const,
    members: (spaceId: number) => ["space", "members", spaceId] as const,
    invitations: (spaceId: number) => ["space", "invitations", spaceId] as const,
    activities: (spaceId: number, startDate: string, endDate: string, type: string, shownCount: number) =>
      ["space", "activities", spaceId, startDate, endDate, type, shownCount] as const,
    activitiesOf: (spaceId: number) => ["space", "activities", spaceId] as const,
    recentSongs: (spaceId: number) => ["space", "recent-songs", spaceId] as const,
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
    space: (spaceId: number) => ["user-me", spaceId] as const,
  },
  userProfile: {
    all: ["user-profile"] as const,
    space: (spaceId: number) => ["user-profile", spaceId] as const,
  },
  enums: {
    genres: ["enums", "genres"] as const,
    languages: ["enums", "languages"] as const,
  },
  paymentCallback: {
    adminLogsAll: ["payment-callback", "admin", "logs"] as const,
    adminLogs: (channel: string, status: string, keyword: string) =>
      ["payment-callback", "admin", "logs", channel, status, keyword] as const,
  },
};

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
