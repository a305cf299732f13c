import fc from "fast-check";
import { fitMenu } from "./menuRules";

// The song menu (eight 32 px items in 4 px padding) in the default 1200 × 800 window, and at the
// 980 × 680 minimum.
const SONG_MENU = { width: 164, height: 266 };
const WINDOW = { width: 1200, height: 800 };
const SMALLEST = { width: 980, height: 680 };

describe("fitMenu", () => {
  it.each([
    {
      name: "room after the pointer: opens at the pointer",
      anchor: { x: 400, y: 300 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 400, y: 300 },
    },
    {
      name: "ending exactly at the right and bottom edges still opens at the pointer",
      anchor: { x: 1036, y: 534 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 1036, y: 534 },
    },
    {
      name: "one pixel too far right flips to the pointer's left",
      anchor: { x: 1037, y: 300 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 873, y: 300 },
    },
    {
      name: "near the bottom edge flips above the pointer",
      anchor: { x: 400, y: 700 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 400, y: 434 },
    },
    {
      name: "near the bottom-right corner flips both ways",
      anchor: { x: 1190, y: 790 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 1026, y: 524 },
    },
    {
      name: "the same corner of the smallest window",
      anchor: { x: 975, y: 675 },
      menu: SONG_MENU,
      view: SMALLEST,
      want: { x: 811, y: 409 },
    },
    {
      name: "no room on either side: shifts against the far edge",
      anchor: { x: 100, y: 150 },
      menu: { width: 164, height: 266 },
      view: { width: 200, height: 300 },
      want: { x: 36, y: 34 },
    },
    {
      name: "a menu larger than the window starts at its top-left corner",
      anchor: { x: 50, y: 60 },
      menu: { width: 400, height: 500 },
      view: { width: 300, height: 400 },
      want: { x: 0, y: 0 },
    },
    {
      name: "a pointer past the window's edge (the window shrank) counts as at the edge",
      anchor: { x: 1300, y: 900 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 1036, y: 534 },
    },
    {
      name: "a pointer left of and above the window counts as at its corner",
      anchor: { x: -20, y: -5 },
      menu: SONG_MENU,
      view: WINDOW,
      want: { x: 0, y: 0 },
    },
    {
      name: "an unmeasured (empty) menu stays at the pointer",
      anchor: { x: 1199, y: 799 },
      menu: { width: 0, height: 0 },
      view: WINDOW,
      want: { x: 1199, y: 799 },
    },
  ])("$name", ({ anchor, menu, view, want }) => {
    const placed = fitMenu(anchor, menu, view);
    expect(placed).toEqual(want);
  });

  it("puts a menu that fits the window wholly inside it, wherever the pointer is", () => {
    const length = (max: number) => fc.integer({ min: 0, max });
    fc.assert(
      fc.property(
        length(2000),
        length(1400),
        fc.integer({ min: -50, max: 2100 }),
        fc.integer({ min: -50, max: 1500 }),
        length(2000),
        length(1400),
        (vw, vh, x, y, mw, mh) => {
          fc.pre(mw <= vw && mh <= vh);
          const placed = fitMenu({ x, y }, { width: mw, height: mh }, { width: vw, height: vh });
          expect(placed.x).toBeGreaterThanOrEqual(0);
          expect(placed.y).toBeGreaterThanOrEqual(0);
          expect(placed.x + mw).toBeLessThanOrEqual(vw);
          expect(placed.y + mh).toBeLessThanOrEqual(vh);
        },
      ),
    );
  });
});
