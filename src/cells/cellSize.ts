import type { Cell } from "../lib/types";

export const CELL_SIZES = {
  icon: { cols: 1, rows: 1 },
  row: { cols: 4, rows: 1 },
  small: { cols: 2, rows: 2 },
  medium: { cols: 4, rows: 2 },
  large: { cols: 4, rows: 4 },
  xlarge: { cols: 8, rows: 4 },
} as const;

export type CellSize = keyof typeof CELL_SIZES;
export const CELL_SIZE_NAMES = Object.keys(CELL_SIZES) as CellSize[];

/** A span snaps down to the largest size it holds. */
export function sizeForSpan(cols: number, rows: number): CellSize {
  if (cols >= 8) return "xlarge";
  if (cols >= 4 && rows >= 4) return "large";
  if (cols >= 4 && rows >= 2) return "medium";
  if (cols >= 4) return "row";
  if (cols >= 2) return "small";
  return "icon";
}

const finiteOr1 = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 1);

export function cellSizeOf(cell: Pick<Cell, "view_config">): CellSize {
  const config = cell.view_config ?? {};
  return sizeForSpan(finiteOr1(config.widget_size ?? config.widgetSize), finiteOr1(config.widget_rows ?? config.widgetRows));
}
