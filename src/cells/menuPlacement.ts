// Where a cell menu's popup and its submenus' flyouts go, from boxes measured before the first paint.

export type AnchorBox = { top: number; right: number; bottom: number; left: number };
export type Viewport = { width: number; height: number };
export type PopupPlace = { left: number; top: number; maxHeight?: number; origin: "top right" | "bottom right" };
export type FlyoutPlace = { left: number; top: number; maxWidth?: number };

const GAP = 8;
const MARGIN = 8;
const FLY_GAP = 4;
const FLY_MARGIN = 12;

/** Right edges line up; below the anchor when it fits, else above, else the roomier side, scrolled. */
export function placePopup(anchor: AnchorBox, width: number, height: number, view: Viewport): PopupPlace {
  const left = Math.max(MARGIN, Math.min(anchor.right - width, view.width - width - MARGIN));
  const below = view.height - MARGIN - (anchor.bottom + GAP);
  const above = anchor.top - GAP - MARGIN;
  if (height <= below) return { left, top: anchor.bottom + GAP, origin: "top right" };
  if (height <= above) return { left, top: anchor.top - GAP - height, origin: "bottom right" };
  if (below >= above) return { left, top: anchor.bottom + GAP, maxHeight: below, origin: "top right" };
  return { left, top: MARGIN, maxHeight: above, origin: "bottom right" };
}

/** Left of the row when it fits there, else right, else the roomier side with its width limited. */
export function placeSubmenu(row: AnchorBox, width: number, height: number, view: Viewport): FlyoutPlace {
  const top = Math.min(row.top - FLY_GAP, Math.max(FLY_MARGIN, view.height - FLY_MARGIN - height));
  const roomLeft = row.left - FLY_GAP - FLY_MARGIN;
  const roomRight = view.width - FLY_MARGIN - (row.right + FLY_GAP);
  if (width <= roomLeft) return { left: row.left - FLY_GAP - width, top };
  if (width <= roomRight) return { left: row.right + FLY_GAP, top };
  if (roomLeft >= roomRight) return { left: FLY_MARGIN, top, maxWidth: roomLeft };
  return { left: row.right + FLY_GAP, top, maxWidth: roomRight };
}

/** Distance from a point to a box; zero inside it. */
export function distanceToBox(x: number, y: number, box: AnchorBox): number {
  const dx = Math.max(box.left - x, 0, x - box.right);
  const dy = Math.max(box.top - y, 0, y - box.bottom);
  return Math.hypot(dx, dy);
}
