import { describe, expect, it } from "vitest";
import type { Cell } from "../lib/types";
import { iconsLast, initialTileOrder, moveInOrder, sameOrder, stableDomOrder, type TileSpan } from "./tileOrder";

const cell = (id: string, view_config: Cell["view_config"] = {}, created_at?: string): Cell => ({ id, type: "t", name: id, view_config, created_at });
const small = { widget_size: 2, widget_rows: 2 };

describe("initialTileOrder", () => {
  it("puts tiles before icons, then sort order, then creation, then the given order", () => {
    const cells = [
      cell("icon", { sort_order: 0 }),
      cell("late", { ...small }, "2026-03-01T00:00:00Z"),
      cell("early", { ...small }, "2026-01-01T00:00:00Z"),
      cell("ranked2", { ...small, sortOrder: 2 }),
      cell("ranked1", { ...small, sort_order: 1 }),
      cell("undated", { ...small }, "not a time"),
      cell("undated2", { ...small }),
    ];
    expect(initialTileOrder(cells)).toEqual(["ranked1", "ranked2", "early", "late", "undated", "undated2", "icon"]);
  });
});

describe("iconsLast", () => {
  it("drops unknown ids and moves icons behind tiles, each keeping its order", () => {
    const byId = new Map([cell("i1"), cell("t1", small), cell("i2"), cell("t2", small)].map((c) => [c.id, c]));
    expect(iconsLast(["i1", "gone", "t1", "i2", "t2"], byId)).toEqual(["t1", "t2", "i1", "i2"]);
  });
});

describe("stableDomOrder", () => {
  it("gives the previous list itself when only the order changed", () => {
    const previous = ["a", "b", "c"];
    expect(stableDomOrder(previous, ["c", "a", "b"])).toBe(previous);
  });

  it("keeps survivors where they were and appends newcomers", () => {
    expect(stableDomOrder(["a", "b", "c"], ["d", "c", "a"])).toEqual(["a", "c", "d"]);
  });

  it("sameOrder compares place by place", () => {
    expect(sameOrder(["a", "b"], ["a", "b"])).toBe(true);
    expect(sameOrder(["a", "b"], ["b", "a"])).toBe(false);
    expect(sameOrder(["a"], ["a", "b"])).toBe(false);
  });
});

describe("moveInOrder", () => {
  // Four columns: two small tiles per row, icons below them.
  const spans: Record<string, TileSpan> = {
    a: { cols: 2, rows: 2, isIcon: false },
    b: { cols: 2, rows: 2, isIcon: false },
    c: { cols: 2, rows: 2, isIcon: false },
    d: { cols: 2, rows: 2, isIcon: false },
    wide: { cols: 4, rows: 2, isIcon: false },
    i1: { cols: 1, rows: 1, isIcon: true },
    i2: { cols: 1, rows: 1, isIcon: true },
  };
  const lookup = (id: string) => spans[id];

  it.each([
    ["left on the first tile", ["a", "b"], "a", "left", null],
    ["left swaps with the one before", ["a", "b", "c"], "b", "left", ["b", "a", "c"]],
    ["right swaps with the one after", ["a", "b", "c"], "b", "right", ["a", "c", "b"]],
    ["right across the tile-icon border", ["a", "b", "i1"], "b", "right", null],
    ["left across the tile-icon border", ["a", "i1", "i2"], "i1", "left", null],
    ["right between icons", ["a", "i1", "i2"], "i1", "right", ["a", "i2", "i1"]],
    ["up from the top row", ["a", "b", "c", "d"], "b", "up", null],
    ["up to the same column of the row above", ["a", "b", "c", "d"], "c", "up", ["c", "a", "b", "d"]],
    ["up keeps the column of the right-hand tile", ["a", "b", "c", "d"], "d", "up", ["a", "d", "b", "c"]],
    ["down to the same column of the row below", ["a", "b", "c", "d"], "a", "down", ["b", "c", "a", "d"]],
    ["down from the bottom row", ["a", "b", "c", "d"], "c", "down", null],
    ["down never puts a tile behind an icon", ["a", "b", "i1"], "a", "down", null],
    ["up past a wide tile", ["wide", "a"], "a", "up", ["a", "wide"]],
  ] as const)("%s", (_label, order, id, direction, expected) => {
    expect(moveInOrder([...order], lookup, 4, id, direction)).toEqual(expected);
  });
});
