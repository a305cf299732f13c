import { memo } from "react";

/**
 * The sung part over the line: a copy of the text in the sung colour behind a window of the
 * line's width. The window slides right and the copy slides back by the same amount, so the
 * fill moves by transforms of two layers alone; the text is painted again only when it changes.
 * Both transforms follow the line's `--lyric-progress` in the style sheet, so a step of the fill
 * writes that one property and renders nothing here. The copy is drawn by the style sheet, so
 * the line's own text stays its only text.
 */
export const LyricFill = memo(function LyricFill({ text }: { text: string }) {
  return (
    <span className="desktop-lyrics-line-done" aria-hidden="true">
      <span className="desktop-lyrics-line-done-text" data-text={text} />
    </span>
  );
});
