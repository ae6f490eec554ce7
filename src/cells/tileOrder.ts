import type { Cell } from "../lib/types";
import { cellSizeOf } from "./cellSize";
import { packGrid, type Placement } from "./packGrid";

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

/** Known ids only, tiles before icons, each group in its given order. */
export function iconsLast(ids: string[], cellsById: ReadonlyMap<string, Cell>): string[] {
  const tiles: string[] = [];
  const icons: string[] = [];
  for (const id of ids) {
    const cell = cellsById.get(id);
    if (!cell) continue;
    (cellSizeOf(cell) === "icon" ? icons : tiles).push(id);
  }
  return tiles.concat(icons);
}

export function sameOrder(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

/** Survivors keep their places and newcomers go last, so a reorder never moves an element. */
export function stableDomOrder(previous: string[], current: readonly string[]): string[] {
  const now = new Set(current);
  const before = new Set(previous);
  const kept = previous.filter((id) => now.has(id));
  const added = current.filter((id) => !before.has(id));
  if (kept.length === previous.length && added.length === 0) return previous;
  return kept.concat(added);
}

export type TileSpan = { cols: number; rows: number; isIcon: boolean };
export type MoveDirection = "left" | "right" | "up" | "down";

function packOrder(order: string[], lookup: (id: string) => TileSpan, columns: number): Map<string, Placement> {
  const items = order.map((id) => ({ id, ...lookup(id) }));
  return new Map(packGrid(items, columns).map((placement) => [placement.id, placement]));
}

/** The order after one arrow-key step of `id`, or null when it cannot go that way. */
export function moveInOrder(
  order: string[],
  lookup: (id: string) => TileSpan,
  columns: number,
  id: string,
  direction: MoveDirection,
): string[] | null {
  const index = order.indexOf(id);
  if (index < 0) return null;
  const isIcon = lookup(id).isIcon;

  if (direction === "left" || direction === "right") {
    const other = index + (direction === "left" ? -1 : 1);
    if (other < 0 || other >= order.length || lookup(order[other]).isIcon !== isIcon) return null;
    const next = order.slice();
    [next[index], next[other]] = [next[other], next[index]];
    return next;
  }

  const here = packOrder(order, lookup, columns).get(id);
  if (!here) return null;
  const without = order.filter((other) => other !== id);
  let best: { order: string[]; row: number; colDistance: number; indexDistance: number } | null = null;
  for (let m = 0; m <= without.length; m++) {
    if (m === index) continue;
    const candidate = without.slice(0, m).concat(id, without.slice(m));
    let seenIcon = false;
    let iconFirst = false;
    for (const other of candidate) {
      const icon = lookup(other).isIcon;
      if (icon) seenIcon = true;
      else if (seenIcon) iconFirst = true;
    }
    if (iconFirst) continue;
    const placed = packOrder(candidate, lookup, columns).get(id);
    if (!placed) continue;
    if (direction === "up" ? placed.row >= here.row : placed.row <= here.row) continue;
    const scored = { order: candidate, row: placed.row, colDistance: Math.abs(placed.col - here.col), indexDistance: Math.abs(m - index) };
    if (
      best === null ||
      (direction === "up" ? scored.row > best.row : scored.row < best.row) ||
      (scored.row === best.row &&
        (scored.colDistance < best.colDistance || (scored.colDistance === best.colDistance && scored.indexDistance < best.indexDistance)))
    ) {
      best = scored;
    }
  }
  return best?.order ?? null;
}
