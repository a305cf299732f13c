// The shell moves a window from a press on an element that carries its drag-region attribute,
// or on anything inside one (once the pointer has moved past the drag threshold), and maximises
// it on a double press there. Views whose drag areas
// hold texts, pictures and panels of their own keep the double press to the marked elements.

export const DRAG_REGION_ATTRIBUTE = "data-shell-drag-region";

/** Spread on an element to make it a drag area of the shell. */
export const DRAG_REGION = { [DRAG_REGION_ATTRIBUTE]: "" } as const;

/** Marks a part of a drag area that never moves the window (a panel of controls and lists). */
export const NO_DRAG_ATTRIBUTE = "data-shell-no-drag";

/** Spread on an element inside a drag area to keep it from moving the window. */
export const NO_DRAG = { [NO_DRAG_ATTRIBUTE]: "" } as const;

const CONTROLS = "button, input, select, textarea, a";

/**
 * Whether a press must not reach the shell's own drag handling: the second (or later) press of
 * a multiple click, with the primary button, on an element that is not itself marked (a text, a
 * picture, a panel inside a marked one). Single presses go on to the shell, which moves the
 * window from anywhere inside a drag area; controls are the shell's to ignore.
 */
export function keepsDoublePressFromShell(event: { button: number; detail: number; target: EventTarget | null }): boolean {
  if (event.button !== 0 || event.detail < 2) return false;
  const target = event.target;
  if (!(target instanceof Element)) return false;
  if (target.closest(CONTROLS)) return false;
  return !target.hasAttribute(DRAG_REGION_ATTRIBUTE);
}

/** A mouse-down handler for a view's outermost element: stops what `keepsDoublePressFromShell` names. */
export function keepDoublePressToRegions(event: {
  button: number;
  detail: number;
  target: EventTarget | null;
  stopPropagation(): void;
}): void {
  if (keepsDoublePressFromShell(event)) event.stopPropagation();
}
