// Where a context menu goes. A menu opens with its top-left corner at the pointer; near the
// window's right or bottom edge that would put its last items out of reach, so it flips to the
// other side of the pointer, and where neither side has room it moves as far as it must to fit.

export interface MenuPoint {
  x: number;
  y: number;
}

export interface MenuSize {
  width: number;
  height: number;
}

/**
 * One axis: the menu's start for a pointer at `at`, a menu `size` long and a window `room` long.
 * After the pointer when it fits there, else ending at the pointer when that fits, else against
 * the window's far edge; a menu longer than the window starts at 0, so its first items show.
 */
function fitAxis(at: number, size: number, room: number): number {
  const pointer = Math.min(Math.max(at, 0), room);
  if (pointer + size <= room) return pointer;
  if (pointer - size >= 0) return pointer - size;
  return Math.max(0, room - size);
}

/** The top-left corner of a menu of `menu` size opened at `anchor` in a window of `view` size. */
export function fitMenu(anchor: MenuPoint, menu: MenuSize, view: MenuSize): MenuPoint {
  return { x: fitAxis(anchor.x, menu.width, view.width), y: fitAxis(anchor.y, menu.height, view.height) };
}
