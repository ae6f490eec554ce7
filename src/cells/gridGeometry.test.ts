import { describe, expect, it } from "vitest";
import { autoScrollDelta, autoScrollStep, dropIndexAt, resizeSpan } from "./gridGeometry";
import { packGrid } from "./packGrid";

// Eight columns of 100 px: a column step of 108, a row step of 104.
const CW = 100;
const tiles = [
  { id: "a", cols: 4, rows: 2, isIcon: false },
  { id: "b", cols: 2, rows: 2, isIcon: false },
  { id: "wide", cols: 8, rows: 2, isIcon: false },
  { id: "i", cols: 1, rows: 1, isIcon: true },
];
const placements = packGrid(tiles, 8);
const order = tiles.map((t) => t.id);

describe("dropIndexAt", () => {
  it.each([
    ["left half of a tile: before it", 50, 50, "x", null, 0],
    ["right half of a tile: after it", 300, 50, "x", null, 1],
    ["right half of the next tile", 600, 50, "x", null, 2],
    ["top half of a wide tile: before it", 400, 230, "x", null, 2],
    ["bottom half of a wide tile: after it", 400, 400, "x", null, 3],
    ["empty space: no index", 780, 50, "x", null, null],
    ["the left-out tile gives the fallback", 50, 50, "a", 7, 7],
    ["indices skip the left-out tile", 600, 50, "a", null, 1],
    ["a point past the last column counts as in it", 5000, 230, "x", null, 2],
    ["an icon below the tiles", 40, 450, "x", null, 3],
  ])("%s", (_label, px, py, leaveOut, fallback, expected) => {
    expect(dropIndexAt(px, py, placements, order, 8, CW, leaveOut, fallback)).toBe(expected);
  });
});

describe("resizeSpan", () => {
  it.each([
    ["3 columns and 3 rows give small", 3 * 108 - 8, 3 * 104 - 8, 8, { size: "small", cols: 3, rows: 3 }],
    ["half a column rounds up", 2.5 * 108 - 8, 96, 8, { size: "small", cols: 3, rows: 1 }],
    ["the grip never passes the grid's columns", 20 * 108, 96, 4, { size: "row", cols: 4, rows: 1 }],
    ["nor four rows", 8 * 108, 20 * 104, 8, { size: "xlarge", cols: 8, rows: 4 }],
    ["nor shrinks below one cell", -500, -500, 8, { size: "icon", cols: 1, rows: 1 }],
  ])("%s", (_label, w, h, columns, expected) => {
    expect(resizeSpan(w, h, columns, CW)).toEqual(expected);
  });
});

describe("auto-scroll", () => {
  it("speeds up towards the edge", () => {
    expect(autoScrollStep(72)).toBe(4);
    expect(autoScrollStep(0)).toBe(22);
    expect(autoScrollStep(-40)).toBe(22);
    expect(autoScrollStep(36)).toBe(13);
  });

  it("scrolls up near the top, down near the bottom, and not in between", () => {
    expect(autoScrollDelta(110, 100, 900)).toBeLessThan(0);
    expect(autoScrollDelta(880, 100, 900)).toBeGreaterThan(0);
    expect(autoScrollDelta(500, 100, 900)).toBe(0);
  });
});
