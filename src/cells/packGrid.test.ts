import { describe, expect, it } from "vitest";
import { CELL_SIZES, type CellSize } from "./cellSize";
import { columnWidth, gridColumnsFor, gridHeight, packGrid, packedRowCount, placementBox, type PackItem } from "./packGrid";

const item = (id: string, size: CellSize): PackItem => ({ id, ...CELL_SIZES[size], isIcon: size === "icon" });
const at = (placements: ReturnType<typeof packGrid>) =>
  Object.fromEntries(placements.map((p) => [p.id, [p.col, p.row, p.cols, p.rows]]));

describe("packGrid", () => {
  const layouts: [string, PackItem[], number, Record<string, number[]>][] = [
    ["a later tile goes beside the first", [item("A", "medium"), item("B", "small"), item("C", "medium")], 8, { A: [0, 0, 4, 2], B: [4, 0, 2, 2], C: [0, 2, 4, 2] }],
    [
      "small tiles fill the holes left by larger ones",
      [item("A", "large"), item("B", "medium"), item("C", "small"), item("D", "small")],
      8,
      { A: [0, 0, 4, 4], B: [4, 0, 4, 2], C: [4, 2, 2, 2], D: [6, 2, 2, 2] },
    ],
    ["icons go below every other tile", [item("X", "icon"), item("A", "medium")], 8, { A: [0, 0, 4, 2], X: [0, 2, 1, 1] }],
    ["icons pack among themselves in reading order", [item("A", "small"), item("X", "icon"), item("Y", "icon")], 4, { A: [0, 0, 2, 2], X: [0, 2, 1, 1], Y: [1, 2, 1, 1] }],
    ["an xlarge tile is placed 4 wide on 4 columns", [item("A", "xlarge"), item("B", "row")], 4, { A: [0, 0, 4, 4], B: [0, 4, 4, 1] }],
  ];
  it.each(layouts)("%s", (_name, items, cols, expected) => {
    expect(at(packGrid(items, cols))).toEqual(expected);
  });

  it("keeps the input order in its output: tiles first, then icons", () => {
    expect(packGrid([item("X", "icon"), item("A", "small"), item("B", "row")], 8).map((p) => p.id)).toEqual(["A", "B", "X"]);
  });

  it("gives nothing for no items, and a grid of no height", () => {
    expect(packGrid([], 8)).toEqual([]);
    expect(packedRowCount([])).toBe(0);
    expect(gridHeight([])).toBe(0);
  });

  it("puts a tile that no longer fits in the table below everything instead of dropping it", () => {
    const tall = { id: "T", cols: 8, rows: 399, isIcon: false };
    const placements = packGrid([tall, item("A", "medium")], 8);
    expect(at(placements)).toEqual({ T: [0, 0, 8, 399], A: [0, 399, 4, 2] });
    expect(packedRowCount(placements)).toBe(401);
  });

  it("does not change its input", () => {
    const items = [item("A", "xlarge")];
    packGrid(items, 4);
    expect(items[0].cols).toBe(8);
  });
});

describe("geometry", () => {
  it("picks 4 columns below 900 pixels", () => {
    expect([gridColumnsFor(899), gridColumnsFor(900)]).toEqual([4, 8]);
  });

  it("measures boxes from the column width, gaps and row height", () => {
    expect(columnWidth(0, 8)).toBe(0);
    const width = columnWidth(1000, 8);
    expect(width).toBe(118);
    expect(placementBox({ id: "A", col: 2, row: 1, cols: 4, rows: 2 }, width)).toEqual({ left: 252, top: 104, width: 496, height: 200 });
    expect(gridHeight([{ id: "A", col: 0, row: 1, cols: 1, rows: 2 }])).toBe(3 * 96 + 2 * 8);
  });
});
