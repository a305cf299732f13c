import { describe, expect, it } from "vitest";
import { queryKeys } from "./queryKeys";

// The arrays are what the cache compares: cached replies, prefix invalidation and the
// space-scoped families all rest on them, so each factory keeps its parts in this order, with
// an empty or missing part in its place rather than left out.
describe("query key factories", () => {
  it.each<[string, readonly unknown[], readonly unknown[]]>([
    [
      "cloud songs, no scope and no filters",
      queryKeys.cloud.songs({ spaceId: 1, keyword: "", singerId: undefined, albumId: undefined, genre: "", language: "", initial: "" }),
      ["cloud", "songs", 1, "", undefined, undefined, "", "", ""],
    ],
    [
      "cloud songs, a singer's scope and every filter",
      queryKeys.cloud.songs({ spaceId: 2, keyword: "夜", singerId: 3, albumId: null, genre: "pop", language: "国语", initial: "A" }),
      ["cloud", "songs", 2, "夜", 3, null, "pop", "国语", "A"],
    ],
    [
      "cloud songs, an album's scope",
      queryKeys.cloud.songs({ spaceId: 2, keyword: "", singerId: undefined, albumId: 7, genre: "", language: "", initial: "" }),
      ["cloud", "songs", 2, "", undefined, 7, "", "", ""],
    ],
    [
      "cloud singers",
      queryKeys.cloud.singers({ spaceId: 1, keyword: "k", genre: "", language: "粤语", initial: "#" }),
      ["cloud", "singers", 1, "k", "", "粤语", "#"],
    ],
    [
      "cloud albums",
      queryKeys.cloud.albums({ spaceId: 1, keyword: "", genre: "rock", initial: "" }),
      ["cloud", "albums", 1, "", "rock", ""],
    ],
    [
      "library detail songs of no record yet",
      queryKeys.cloud.libraryDetailSongs({ spaceId: 1, type: "singer", recordId: undefined }),
      ["cloud", "libraryDetailSongs", 1, "singer", undefined],
    ],
    ["library detail albums", queryKeys.cloud.libraryDetailAlbums({ spaceId: 1, singerId: 5 }), ["cloud", "libraryDetailAlbums", 1, 5]],
    ["favourites list", queryKeys.favorites.list({ spaceId: 1, keyword: "" }), ["favorites", 1, ""]],
    ["favourite status of no song", queryKeys.favorites.status({ spaceId: 1, songId: null }), ["favorites", "status", 1, null]],
    ["favourite marks of the library", queryKeys.favorites.libraryStatus({ spaceId: 3 }), ["favorites", "library-status", 3]],
    ["favourites preview", queryKeys.favorites.userCenterPreview({ spaceId: 3 }), ["favorites", 3, "user-center-preview"]],
    ["playlists list", queryKeys.playlists.list({ spaceId: 1, keyword: "通勤" }), ["playlists", 1, "通勤"]],
    ["playlist detail of none", queryKeys.playlists.detail({ spaceId: 1, playlistId: null }), ["playlists", "detail", 1, null]],
    ["playlist detail", queryKeys.playlists.detail({ spaceId: 1, playlistId: 4 }), ["playlists", "detail", 1, 4]],
    ["immersive playlist picker", queryKeys.playlists.immersivePicker({ spaceId: 2 }), ["playlists", "immersive-picker", 2]],
    ["library playlist picker", queryKeys.playlists.libraryPicker({ spaceId: 2 }), ["playlists", "library-picker", 2]],
    ["playlists preview", queryKeys.playlists.userCenterPreview({ spaceId: 2 }), ["playlists", 2, "user-center-preview"]],
    ["upload singer options", queryKeys.upload.singerOptions({ spaceId: 1 }), ["upload", "singer-options", 1]],
    ["upload album options", queryKeys.upload.albumOptions({ spaceId: 1 }), ["upload", "album-options", 1]],
    ["upload existing songs", queryKeys.upload.existingSongs({ spaceId: 1 }), ["upload", "existing-songs", 1]],
    ["search results tab", queryKeys.searchResults.tab({ tab: "lyrics", spaceId: 1, keyword: "" }), ["search-results", "lyrics", 1, ""]],
    ["quick search", queryKeys.globalSearch.keyword({ spaceId: 0, keyword: "夜曲" }), ["global-search", 0, "夜曲"]],
    ["statistics", queryKeys.stats.space({ spaceId: 0 }), ["stats", 0]],
    ["spaces list", queryKeys.space.options({ spaceId: 2 }), ["space", "options", 2]],
    ["space members", queryKeys.space.members({ spaceId: 2 }), ["space", "members", 2]],
    ["space invitations", queryKeys.space.invitations({ spaceId: 2 }), ["space", "invitations", 2]],
    [
      "space activities, no dates",
      queryKeys.space.activities({ spaceId: 2, startDate: "", endDate: "", type: "ALL", shownCount: 30 }),
      ["space", "activities", 2, "", "", "ALL", 30],
    ],
    [
      "space activities in a range",
      queryKeys.space.activities({ spaceId: 2, startDate: "2026-01-01", endDate: "2026-01-31", type: "SONG", shownCount: 60 }),
      ["space", "activities", 2, "2026-01-01", "2026-01-31", "SONG", 60],
    ],
    ["a space's activities", queryKeys.space.activitiesOf({ spaceId: 2 }), ["space", "activities", 2]],
    ["recent songs", queryKeys.space.recentSongs({ spaceId: 2 }), ["space", "recent-songs", 2]],
    ["user record", queryKeys.userMe.space({ spaceId: 1 }), ["user-me", 1]],
    ["user profile", queryKeys.userProfile.space({ spaceId: 1 }), ["user-profile", 1]],
    [
      "payment callback logs, every channel and status",
      queryKeys.paymentCallback.adminLogs({ channel: "ALL", status: "ALL", keyword: "" }),
      ["payment-callback", "admin", "logs", "ALL", "ALL", ""],
    ],
  ])("%s", (_name, built, before) => {
    expect(built).toStrictEqual(before);
  });
});
