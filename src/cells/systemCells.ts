import { initialTileOrder } from "./tileOrder";
import type { Cell } from "../lib/types";

/** Cells the service keeps for its own machinery; search previews and counts leave them out. */
export const SYSTEM_CELL_TYPES: readonly string[] = [
  "tovrel/runner",
  "tovrel/builder",
  "tovrel/onboarding",
  "tovrel/schedule",
  "tovrel/account",
  "tovrel/scene",
];

export function hideSystemCells<T extends Pick<Cell, "type">>(cells: T[]): T[] {
  return cells.filter((cell) => !SYSTEM_CELL_TYPES.includes(cell.type));
}

/** At most three cells that stand for a scene in a preview, graph nodes only when nothing else. */
export function previewCells(cells: Cell[]): Cell[] {
  const visible = hideSystemCells(cells);
  const content = visible.filter((cell) => !cell.type.startsWith("node/"));
  const pool = content.length > 0 ? content : visible;
  const byId = new Map(pool.map((cell) => [cell.id, cell]));
  return initialTileOrder(pool)
    .slice(0, 3)
    .map((id) => byId.get(id)!);
}
