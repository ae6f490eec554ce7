// The seed's Copy deck grown to a large scene, cell by cell through the service's API, as the cell
// grid benchmarks open it: list cells of mixed sizes in a fixed order.

const SIZES = [
  [2, 2],
  [4, 2],
  [4, 1],
  [4, 4],
];

/** The body of the request that adds the scene's `index`th cell (from 0). */
export function grownCell(index: number): object {
  const [cols, rows] = SIZES[index % SIZES.length];
  return { type: "tovrel/list", name: `Cell ${index + 1}`, externalId: "", metadata: {}, view_config: { widget_size: cols, widget_rows: rows, sort_order: index } };
}
