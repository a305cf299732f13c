import { useCachedMediaUrl } from "../media/useCachedMediaUrl";
import { ArtworkImage, type ArtworkKind } from "./ArtworkImage";

/**
 * The authorised picture of `path` once the cache has it; while it loads, when it fails or
 * without a path, the record's own address; the placeholder when both are missing or fail.
 */
export function FallbackArtwork({
  path,
  fallbackUrl,
  kind = "song",
  text,
}: {
  path?: string;
  fallbackUrl?: string;
  kind?: ArtworkKind;
  text: string;
}) {
  const cached = useCachedMediaUrl(path ?? "");
  return <ArtworkImage src={cached || fallbackUrl || ""} kind={kind} text={text} />;
}
