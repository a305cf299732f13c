import { ArtworkImage, type ArtworkKind } from "../shared/components/ArtworkImage";
import { useCachedMediaUrl } from "../shared/media/useCachedMediaUrl";

/** A picture of the service fetched with the token when a path is given, else the record's own address. */
export function AuthArtwork({ path, src, text, kind = "song" }: { path?: string; src?: string; text: string; kind?: ArtworkKind }) {
  const cached = useCachedMediaUrl(path ?? "");
  const shown = path ? cached : src || "";
  return (
    <span className="auth-artwork">
      <ArtworkImage src={shown} kind={kind} text={text} />
    </span>
  );
}
