import { useEffect, useState } from "react";
import { fetchAuthorizedBlob } from "../../api/client";
import { MediaBlobCache } from "./mediaCache";

/** The window's one cache of authorised images. */
export const mediaBlobCache = new MediaBlobCache({ fetchBlob: (path) => fetchAuthorizedBlob(path) });

export function clearMediaCache(): void {
  mediaBlobCache.clear();
}

/**
 * The object URL of an authorised image path: at once when cached, else "" until the fetch
 * answers. "" while the path is empty or `enabled` is false, and after a failure.
 */
export function useCachedMediaUrl(path: string | null | undefined, enabled = true): string {
  const key = enabled && path ? path : "";
  const [state, setState] = useState<{ key: string; url: string }>(() => ({
    key,
    url: key ? (mediaBlobCache.peek(key) ?? "") : "",
  }));

  // The same key and URL keep the state as it is: a row whose picture is not there yet does not
  // render again on mount only to show the same nothing.
  const show = (nextKey: string, url: string) => setState((now) => (now.key === nextKey && now.url === url ? now : { key: nextKey, url }));

  useEffect(() => {
    if (!key) {
      show(key, "");
      return;
    }
    const cached = mediaBlobCache.peek(key);
    if (cached !== undefined) {
      show(key, cached);
      return;
    }
    show(key, "");
    let current = true;
    mediaBlobCache.load(key).then(
      (url) => {
        if (current) show(key, url);
      },
      () => {
        if (current) show(key, "");
      },
    );
    return () => {
      current = false;
    };
  }, [key]);

  // Between a change of path and the effect, never show the previous path's image, but
  // hand out one already cached for the new path at once.
  if (state.key === key) return state.url;
  return key ? (mediaBlobCache.peek(key) ?? "") : "";
}
