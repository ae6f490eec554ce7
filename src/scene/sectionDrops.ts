import type { CellDrop } from "../cells/CellGrid";
import { partKey, type PartDrag } from "../cells/partDrop";
import { cellsApi } from "../lib/api/cells";
import { errorText } from "../lib/apiFetch";
import type { Cell } from "../lib/types";
import { isPrivateSlug, zoneValue } from "./layers";
import type { SceneStore } from "./sceneStore";

export type PartDrop = { part: PartDrag; index: number; order: string[] };

/** A tile dropped into a section takes its place there and the section's layer. */
export async function dropCell(store: SceneStore, zone: string, { asset: cell, index, order }: CellDrop): Promise<void> {
  const next = order.filter((id) => id !== cell.id);
  next.splice(index, 0, cell.id);
  store.reorder(next);
  await store.moveLayer(cell, zoneValue(zone));
}

/**
 * A part (of a cell, or an item from the add panel) dropped into a section becomes a cell there.
 * A cell that reads through something private stays private wherever it lands, and says so.
 */
export async function dropPart(store: SceneStore, zone: string, { part, index, order }: PartDrop, toast: (text: string) => void): Promise<void> {
  try {
    let made: Cell | null | undefined;
    if (part.make) {
      made = await part.make();
      if (!made) return;
    } else made = (await cellsApi.createFromPart(store.sceneId, partKey(part), { sort_order: index, widget_size: 4, widget_rows: 2 })) as Cell;
    const cell = made;
    store.place(cell, index, order);
    const isPrivate = isPrivateSlug(cell.layer_slug);
    if (zone === "mine" && !isPrivate) await store.moveLayer(cell, "mine");
    else if (zone.startsWith("layer:") && !isPrivate) await store.moveLayer(cell, zoneValue(zone));
    if (isPrivate && zone !== "mine") toast(`Only you see ${part.name}: it reads through ${part.sourceName}, which is yours alone`);
    else if (zone === "public") toast(`${part.name} is with the team; move it to Public from its menu to publish it`);
  } catch (failure) {
    store.setError(errorText(failure));
  }
}
