// First-fit packing of tiles on a grid of fixed-height rows, and the pixel boxes the grid draws.
// The grid packs again on every pointer step of a drag, so probing works on one flat boolean
// table and allocates nothing per probe.

export const GRID_COLUMNS = 8;
export const NARROW_GRID_COLUMNS = 4;
export const NARROW_GRID_BELOW = 900;
export const ROW_HEIGHT = 96;
export const GRID_GAP = 8;
export const PACK_ROWS = 400;

export type PackItem = { id: string; cols: number; rows: number; isIcon: boolean };
export type Placement = { id: string; col: number; row: number; cols: number; rows: number };
export type Box = { left: number; top: number; width: number; height: number };

export function gridColumnsFor(width: number): number {
  return width < NARROW_GRID_BELOW ? NARROW_GRID_COLUMNS : GRID_COLUMNS;
}

export function packedRowCount(placements: Placement[]): number {
  let rows = 0;
  for (const placement of placements) rows = Math.max(rows, placement.row + placement.rows);
  return rows;
}

/** Non-icon tiles first, each scanning from the top; icons start below the lowest of them. */
export function packGrid(items: PackItem[], cols: number): Placement[] {
  const taken = new Uint8Array(PACK_ROWS * cols);
  // Free cells per row: a row without room for the item's width is passed over unprobed.
  const freeInRow = new Uint16Array(PACK_ROWS).fill(cols);
  const placements: Placement[] = [];

  const fits = (r: number, c: number, w: number, h: number): boolean => {
    for (let y = r; y < r + h; y++) {
      const base = y * cols;
      for (let x = c; x < c + w; x++) if (taken[base + x]) return false;
    }
    return true;
  };

  const place = (item: PackItem, start: number): number => {
    const w = Math.min(item.cols, cols);
    const h = item.rows;
    for (let r = start; r + h <= PACK_ROWS; r++) {
      if (freeInRow[r] < w) continue;
      for (let c = 0; c <= cols - w; c++) {
        if (!fits(r, c, w, h)) continue;
        for (let y = r; y < r + h; y++) {
          taken.fill(1, y * cols + c, y * cols + c + w);
          freeInRow[y] -= w;
        }
        placements.push({ id: item.id, col: c, row: r, cols: w, rows: h });
        return r + h;
      }
    }
    // No room left in the table: below everything rather than lost.
    const below = packedRowCount(placements);
    placements.push({ id: item.id, col: 0, row: below, cols: w, rows: h });
    return below + h;
  };

  let bottom = 0;
  for (const item of items) if (!item.isIcon) bottom = Math.max(bottom, place(item, 0));
  for (const item of items) if (item.isIcon) place(item, bottom);
  return placements;
}

/** 0 until the grid's width has been measured. */
export function columnWidth(gridWidth: number, cols: number): number {
  if (!(gridWidth > 0)) return 0;
  return (gridWidth - GRID_GAP * (cols - 1)) / cols;
}

export function placementBox(placement: Placement, colWidth: number): Box {
  return {
    left: placement.col * (colWidth + GRID_GAP),
    top: placement.row * (ROW_HEIGHT + GRID_GAP),
    width: placement.cols * colWidth + (placement.cols - 1) * GRID_GAP,
    height: placement.rows * ROW_HEIGHT + (placement.rows - 1) * GRID_GAP,
  };
}

export function gridHeight(placements: Placement[]): number {
  const rows = packedRowCount(placements);
  return rows === 0 ? 0 : rows * ROW_HEIGHT + (rows - 1) * GRID_GAP;
}
