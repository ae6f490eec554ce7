import { expect, it } from "vitest";
import { hideSystemCells, previewCells } from "./systemCells";
import type { Cell } from "../lib/types";

const cell = (id: string, type: string, extra: Partial<Cell> = {}): Cell => ({ id, type, name: id, ...extra });
const tile = { widget_size: 4, widget_rows: 2 };

it("leaves the service's own cells out of previews, keeping the order", () => {
  const cells = [cell("a", "tovrel/note"), cell("r", "tovrel/runner"), cell("b", "github/repo"), cell("s", "tovrel/scene")];
  expect(hideSystemCells(cells).map((c) => c.id)).toEqual(["a", "b"]);
});

it.each([
  [
    "tiles before icons, then sort order, then age, at most three",
    [
      cell("icon", "tovrel/note", { created_at: "2026-01-01" }),
      cell("late", "tovrel/note", { view_config: tile, created_at: "2026-03-01" }),
      cell("early", "tovrel/note", { view_config: tile, created_at: "2026-02-01" }),
      cell("first", "tovrel/note", { view_config: { ...tile, sort_order: 0 } }),
    ],
    ["first", "early", "late"],
  ],
  [
    "graph nodes only when nothing else is left",
    [cell("n1", "node/step"), cell("sys", "tovrel/schedule"), cell("n2", "node/step")],
    ["n1", "n2"],
  ],
  ["graph nodes give way to content", [cell("n1", "node/step"), cell("doc", "tovrel/note")], ["doc"]],
  ["nothing", [], []],
])("previews: %s", (_name, cells, ids) => {
  expect(previewCells(cells).map((c) => c.id)).toEqual(ids);
});
