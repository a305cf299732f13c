import { memo } from "react";

/**
 * The sung part over the line: a copy of the text in the sung colour behind a window of the
 * line's width. The window slides right and the copy slides back by the same amount, so the
 * fill moves by transforms of two layers alone; the text is painted again only when it changes.
 * The copy is drawn by the style sheet, so the line's own text stays its only text.
 */
export const LyricFill = memo(function LyricFill({ text, fill }: { text: string; fill: number }) {
  const hidden = 100 - fill;
  return (
    <span className="desktop-lyrics-line-done" aria-hidden="true" style={{ transform: `translateX(-${hidden}%)` }}>
      <span className="desktop-lyrics-line-done-text" data-text={text} style={{ transform: `translateX(${hidden}%)` }} />
    </span>
  );
});
