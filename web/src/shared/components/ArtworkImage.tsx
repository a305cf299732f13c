import { useState } from "react";
import { Album, MicVocal, Music2 } from "lucide-react";

export type ArtworkKind = "song" | "singer" | "album";

export function ArtworkPlaceholder({ kind = "song", text = "" }: { kind?: ArtworkKind; text?: string }) {
  const initial = Array.from(text.trim())[0] ?? "乐";
  return (
    <div className={`image-empty image-empty-${kind}`} role="img" aria-label={`${text}的默认图片`}>
      {kind === "song" && <Music2 size={18} strokeWidth={1.8} aria-hidden />}
      {kind === "singer" && <MicVocal size={28} strokeWidth={1.8} aria-hidden />}
      {kind === "album" && <Album size={28} strokeWidth={1.8} aria-hidden />}
      {kind !== "song" && <span className="image-empty-initial">{initial}</span>}
    </div>
  );
}

export function ArtworkImage({ src, kind = "song", text = "" }: { src?: string | null; kind?: ArtworkKind; text?: string }) {
  // The failure belongs to the src it happened with: every change of src, even back to one
  // that failed before, is tried afresh.
  const [load, setLoad] = useState<{ src: string | null | undefined; failed: boolean }>({ src, failed: false });
  if (load.src !== src) setLoad({ src, failed: false });
  const failed = load.src === src && load.failed;
  if (!src || failed) return <ArtworkPlaceholder kind={kind} text={text} />;
  return <img src={src} alt="" draggable={false} onError={() => setLoad({ src, failed: true })} />;
}
