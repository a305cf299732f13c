// Where the page's menus and suggestion lists open: where they fit inside the page's scrolling
// area, which ends above the player bar.
import { autoUpdate, flip, hide, offset, size, useFloating } from "@floating-ui/react-dom";

const MENU_GAP = 8;
const SUGGESTION_GAP = 6;
const SUGGESTION_MAX_HEIGHT = 232;

/** The page's scrolling area; where there is none, the element's own clipping ancestors. */
function pageArea(reference: unknown): Element | "clippingAncestors" {
  return (reference instanceof Element && reference.closest(".content-area")) || "clippingAncestors";
}

/** A tool menu under its button, right-aligned; above it when there is no room below. */
export function useMenuPlacement(open: boolean) {
  const { refs, floatingStyles } = useFloating({
    open,
    placement: "bottom-end",
    whileElementsMounted: autoUpdate,
    middleware: [offset(MENU_GAP), flip((state) => ({ boundary: pageArea(state.elements.reference) }))],
  });
  return { refs, floatingStyles };
}

/**
 * A field's suggestions, on the page's top layer (fixed, put into the body) so that neither the
 * queue's scroller nor the rows below it (each a layer of its own) cover them: at the field's
 * width, below it or above where there is more room, at most 232 px high, and out of sight while
 * the field is scrolled out of its table.
 */
export function useSuggestionPlacement(open: boolean) {
  const { refs, floatingStyles, middlewareData } = useFloating({
    open,
    strategy: "fixed",
    placement: "bottom-start",
    whileElementsMounted: autoUpdate,
    middleware: [
      offset(SUGGESTION_GAP),
      flip((state) => ({ boundary: pageArea(state.elements.reference) })),
      size((state) => ({
        boundary: pageArea(state.elements.reference),
        apply({ rects, availableHeight, elements }) {
          elements.floating.style.width = `${rects.reference.width}px`;
          elements.floating.style.maxHeight = `${Math.max(0, Math.min(SUGGESTION_MAX_HEIGHT, availableHeight))}px`;
        },
      })),
      hide(),
    ],
  });
  return { refs, floatingStyles, hidden: Boolean(middlewareData.hide?.referenceHidden) };
}
