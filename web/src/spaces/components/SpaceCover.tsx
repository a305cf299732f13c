import { useState } from "react";
import { SpaceApi, type Space } from "../../api";
import { useCachedMediaUrl } from "../../shared/media/useCachedMediaUrl";
import { coverLetter } from "../spaceRules";

/** The cover path of a space; a cover upload's time stamp makes the picture cache fetch the new one. */
export function spaceCoverPath(space: Pick<Space, "spaceId" | "coverUrl">, cacheBust = 0): string {
  const path = SpaceApi.coverPath(space.spaceId, space.coverUrl);
  return cacheBust !== 0 && path !== "" ? `${path}&t=${cacheBust}` : path;
}

/**
 * A space's cover: the authorised picture, the key itself while that loads, or the first
 * letter of the name when there is no picture or it fails.
 */
export function SpaceCover({ space, cacheBust = 0, className }: { space: Space; cacheBust?: number; className: string }) {
  const cached = useCachedMediaUrl(spaceCoverPath(space, cacheBust));
  const source = space.coverUrl ? cached || space.coverUrl : "";
  const [failed, setFailed] = useState<string | null>(null);
  const showImage = source !== "" && failed !== source;
  return (
    <span className={className} aria-hidden>
      {showImage ? (
        <img src={source} alt="" draggable={false} onError={() => setFailed(source)} />
      ) : (
        <span className="space-cover-letter">{coverLetter(space.name)}</span>
      )}
    </span>
  );
}
