import { useEffect, useState } from "react";
import { coverAccentFromImage } from "./coverAccent";
import { DEFAULT_COVER_ACCENT, type CoverAccent } from "./coverAccentRules";

/** The accent of the cover in use, the default while it loads or when it cannot be read. */
export function useCoverAccent(cover: string, fromCover: boolean): CoverAccent {
  const [accent, setAccent] = useState<CoverAccent>(DEFAULT_COVER_ACCENT);
  useEffect(() => {
    if (!fromCover || !cover) {
      setAccent(DEFAULT_COVER_ACCENT);
      return;
    }
    let current = true;
    coverAccentFromImage(cover).then(
      (value) => current && setAccent(value),
      () => current && setAccent(DEFAULT_COVER_ACCENT),
    );
    return () => {
      current = false;
    };
  }, [cover, fromCover]);
  return accent;
}
