import type { ArtworkKind } from "../../shared/components/ArtworkImage";
import { FallbackArtwork } from "../../shared/components/FallbackArtwork";

export interface MediaCard {
  key: string;
  name: string;
  line?: string;
  path?: string;
  fallbackUrl: string;
  kind: ArtworkKind;
  onOpen: () => void;
}

export function SearchMediaGrid({ cards, empty }: { cards: MediaCard[]; empty: string }) {
  if (cards.length === 0) return <div className="empty-panel">{empty}</div>;
  return (
    <div className="search-media-grid">
      {cards.map((card) => (
        <button key={card.key} type="button" className="search-media-card" onClick={card.onOpen}>
          <span className="search-media-cover">
            <FallbackArtwork path={card.path} fallbackUrl={card.fallbackUrl} kind={card.kind} text={card.name} />
          </span>
          <strong>{card.name}</strong>
          {card.line !== undefined && <small>{card.line}</small>}
        </button>
      ))}
    </div>
  );
}
