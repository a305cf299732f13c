// Pictures behind the records' plain addresses (`fullCoverUrl`, `fullAvatarUrl`). Like
// pre-signed bucket addresses they need no token but a signature; the authorised paths
// under /api/ serve the same bytes with a token.
import { timingSafeEqual } from "node:crypto";
import { ApiError, RawBody, idParam, type Ctx, type Router } from "../http.ts";
import { mediaSignature } from "../views.ts";

export function registerMedia(router: Router): void {
  router.get("/media/:kind/:id", (ctx: Ctx) => {
    const state = ctx.state;
    const id = idParam(ctx, "id");
    const kind = ctx.params.kind ?? "";
    const expected = Buffer.from(mediaSignature(kind, id));
    const given = Buffer.from(ctx.query.get("sig") ?? "");
    if (given.length !== expected.length || !timingSafeEqual(given, expected)) throw new ApiError(403, "图片地址无效");
    let picture;
    switch (kind) {
      case "songs": {
        const song = state.songs.find((s) => s.id === id);
        picture = song?.cover ?? (song?.albumId ? state.albums.find((a) => a.id === song.albumId)?.cover : undefined);
        break;
      }
      case "albums":
        picture = state.albums.find((a) => a.id === id)?.cover;
        break;
      case "singers":
        picture = state.singers.find((s) => s.id === id)?.avatar;
        break;
      case "playlists":
        picture = state.playlists.find((p) => p.id === id)?.cover;
        break;
    }
    if (!picture) throw new ApiError(404, "图片不存在");
    return new RawBody(picture);
  });
}
