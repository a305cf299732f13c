import type { MouseEvent as ReactMouseEvent } from "react";
import type { Album, Singer } from "../../api";
import type { ArtworkKind } from "../../shared/components/ArtworkImage";
import { type CatalogueTarget } from "../libraryRules";
import { albumCoverImagePath, albumCoverUrl, singerAvatarImagePath, singerAvatarUrl } from "../../shared/media/artworkPaths";
import { AuthArtwork } from "../AuthArtwork";

interface CardKind {
  emptyText: string;
  cardClass: string;
  avatarClass: string;
  artwork: ArtworkKind;
}

const KINDS: Record<CatalogueTarget["type"], CardKind> = {
  singer: {
    emptyText: "当前空间还没有歌手。",
    cardClass: "media-card artist-card artist-card-compact",
    avatarClass: "media-avatar",
    artwork: "singer",
  },
  album: {
    emptyText: "当前空间还没有专辑。",
    cardClass: "media-card album-card media-card-compact",
    avatarClass: "media-avatar square",
    artwork: "album",
  },
};

function cardOf(target: CatalogueTarget): { id: number; title: string; path: string; src: string } {
  return target.type === "singer"
    ? { id: target.item.id, title: target.item.name, path: singerAvatarImagePath(target.item), src: singerAvatarUrl(target.item) }
    : { id: target.item.id, title: target.item.title, path: albumCoverImagePath(target.item), src: albumCoverUrl(target.item) };
}

export type MediaCardGridProps = {
  onOpen: (target: CatalogueTarget) => void;
  onMenu: (event: ReactMouseEvent, target: CatalogueTarget) => void;
} & ({ type: "singer"; items: Singer[] } | { type: "album"; items: Album[] });

/** The singers or the albums as a grid of pictures; a click opens one, a right click its menu. */
export function MediaCardGrid(props: MediaCardGridProps) {
  const kind = KINDS[props.type];
  const targets: CatalogueTarget[] =
    props.type === "singer" ? props.items.map((item) => ({ type: "singer", item })) : props.items.map((item) => ({ type: "album", item }));
  if (targets.length === 0) return <div className="empty-panel">{kind.emptyText}</div>;
  return (
    <div className="card-grid">
      {targets.map((target) => {
        const card = cardOf(target);
        return (
          <div key={card.id} className={kind.cardClass} onContextMenu={(event) => props.onMenu(event, target)}>
            <button type="button" className="media-card-main artwork-only-button" onClick={() => props.onOpen(target)}>
              <span className={kind.avatarClass}>
                <AuthArtwork path={card.path} src={card.src} kind={kind.artwork} text={card.title} />
              </span>
            </button>
            <div className="media-card-title">{card.title}</div>
          </div>
        );
      })}
    </div>
  );
}
