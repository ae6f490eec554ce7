import { bench, describe } from "vitest";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import type { Cell } from "../lib/types";
import { CellGrid } from "./CellGrid";
import { CELL_SIZES, CELL_SIZE_NAMES, cellSizeOf } from "./cellSize";
import { dropIndexAt } from "./gridGeometry";
import { columnWidth, packGrid } from "./packGrid";
import { iconsLast, initialTileOrder } from "./tileOrder";

// A scene of n cells of every size and kind of face the grid meets most: lists, tables, figures.
function scene(n: number): Cell[] {
  return Array.from({ length: n }, (_, i) => {
    const size = CELL_SIZE_NAMES[(i * 7) % CELL_SIZE_NAMES.length];
    const kind = i % 3;
    const widget_data =
      kind === 0
        ? { type: "list", items: Array.from({ length: 8 }, (_, j) => ({ id: `i${j}`, title: `Item ${j}`, detail: "2026-01-01T00:00:00Z" })) }
        : kind === 1
          ? { type: "table", headers: ["A", "B", "C"], rows: Array.from({ length: 8 }, (_, j) => [`a${j}`, `b${j}`, `c${j}`]) }
          : { type: "metric", value: i, label: "count" };
    return { id: `ast_${i}`, type: "tovrel/list", name: `Cell ${i}`, view_config: { widget_size: CELL_SIZES[size].cols, widget_rows: CELL_SIZES[size].rows, sort_order: i }, widget_data };
  });
}

// What one pointer step of a drag costs the page before painting: regroup, pack, hit-test.
function dragStep(order: string[], byId: Map<string, Cell>, step: number): void {
  const effective = iconsLast(order, byId);
  const placements = packGrid(
    effective.map((id) => {
      const size = cellSizeOf(byId.get(id)!);
      return { id, ...CELL_SIZES[size], isIcon: size === "icon" };
    }),
    8,
  );
  dropIndexAt((step * 37) % 1200, (step * 53) % 4000, placements, effective, 8, columnWidth(1200, 8), effective[0], 0);
}

for (const n of [20, 500]) {
  const cells = scene(n);
  const byId = new Map(cells.map((cell) => [cell.id, cell]));
  const order = initialTileOrder(cells);
  let step = 0;
  describe(`cell grid, ${n} cells`, () => {
    bench("first render (into the document)", () => {
      const host = document.createElement("div");
      const root = createRoot(host);
      flushSync(() => root.render(<CellGrid assets={cells} onSelect={() => {}} />));
      root.unmount();
    });
    bench("one drag step (regroup, pack, hit-test)", () => {
      dragStep(order, byId, step++);
    });
  });
}
