// The grid's pointer maths: where a drop lands, how far a resize reaches, how fast an edge scrolls.

import { GRID_GAP, ROW_HEIGHT, type Placement } from "./packGrid";
import { sizeForSpan, type CellSize } from "./cellSize";

const ROW_STEP = ROW_HEIGHT + GRID_GAP;
const EDGE = 72;

/** The index in `order` (without `leaveOut`) at which something dropped at (px, py) goes, or null. */
export function dropIndexAt(
  px: number,
  py: number,
  placements: Placement[],
  order: string[],
  columns: number,
  colWidth: number,
  leaveOut: string,
  fallback: number | null,
): number | null {
  const step = colWidth + GRID_GAP;
  const col = Math.min(columns - 1, Math.max(0, Math.floor(px / step)));
  const row = Math.max(0, Math.floor(py / ROW_STEP));
  const hit = placements.find((p) => col >= p.col && col < p.col + p.cols && row >= p.row && row < p.row + p.rows);
  if (!hit) return null;
  if (hit.id === leaveOut) return fallback;
  const index = order.filter((id) => id !== leaveOut).indexOf(hit.id);
  if (index < 0) return fallback;
  const after = 2 * hit.cols > columns ? py > (hit.row + hit.rows / 2) * ROW_STEP - 4 : px > (hit.col + hit.cols / 2) * step - 4;
  return after ? index + 1 : index;
}

const roundHalfUp = (value: number) => Math.floor(value + 0.5);

/** The size a resize grip dragged to (w, h) from the tile's corner gives, and its span. */
export function resizeSpan(w: number, h: number, columns: number, colWidth: number): { size: CellSize; cols: number; rows: number } {
  const cols = Math.min(columns, Math.max(1, roundHalfUp((w + GRID_GAP) / (colWidth + GRID_GAP))));
  const rows = Math.min(4, Math.max(1, roundHalfUp((h + GRID_GAP) / ROW_STEP)));
  return { size: sizeForSpan(cols, rows), cols, rows };
}

/** Pixels per tick: 4 at the edge zone's border, 22 at the edge or past it. */
export function autoScrollStep(distance: number): number {
  return 4 + 18 * (1 - Math.min(Math.max(distance, 0), EDGE) / EDGE);
}

export function autoScrollDelta(pointerY: number, top: number, bottom: number): number {
  const dTop = pointerY - top;
  const dBottom = bottom - pointerY;
  if (dTop < EDGE) return -autoScrollStep(dTop);
  if (dBottom < EDGE) return autoScrollStep(dBottom);
  return 0;
}
