import type { Cell } from "../lib/types";
import { cellSizeOf } from "./cellSize";

function sortOrderOf(cell: Cell): number | null {
  const value = cell.view_config?.sort_order ?? cell.view_config?.sortOrder;
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function createdTimeOf(cell: Cell): number | null {
  const time = typeof cell.created_at === "string" ? Date.parse(cell.created_at) : NaN;
  return Number.isNaN(time) ? null : time;
}

/** Missing values sort last; equal values leave the decision to the next key. */
function compareMissingLast(a: number | null, b: number | null): number {
  if (a === b) return 0;
  if (a === null) return 1;
  if (b === null) return -1;
  return a - b;
}

/** Cell ids in the grid's first order: tiles before icons, then sort order, then age. */
export function initialTileOrder(cells: Cell[]): string[] {
  return cells
    .map((cell, index) => ({ cell, index, icon: cellSizeOf(cell) === "icon" }))
    .sort(
      (a, b) =>
        Number(a.icon) - Number(b.icon) ||
        compareMissingLast(sortOrderOf(a.cell), sortOrderOf(b.cell)) ||
        compareMissingLast(createdTimeOf(a.cell), createdTimeOf(b.cell)) ||
        a.index - b.index,
    )
    .map(({ cell }) => cell.id);
}
