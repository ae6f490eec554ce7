// Copying or moving a cell to another scene the user can see.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Cell, Json } from "./records.ts";
import { BadRequest, newId, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const MODES = new Set(["copy", "move"]);

/** The cell as it lands in the other scene: layers there are the scene's own, so only "private" keeps. */
function landed(cell: Cell, userId: string, id: string, keepViewConfig: boolean, fresh: boolean): Json {
  const privateSlug = `private-${userId}`;
  const isPrivate = cell.layer_slug === privateSlug;
  const record: Json = {
    ...cell,
    id,
    layer_slug: isPrivate ? privateSlug : null,
    layer_value: isPrivate ? "mine" : null,
    view_config: keepViewConfig ? structuredClone(cell.view_config) : {},
  };
  delete record.sceneId;
  if (fresh) {
    // A copy is a new cell: the original's share link stays with the original.
    const data = cell.widget_data ? { ...cell.widget_data } : null;
    if (data) delete data.share_url;
    Object.assign(record, { link_shared: false, widget_data: data, created_at: new Date().toISOString() });
  }
  return record;
}

export function transferCell(store: Store, userId: string, sceneId: string, cellId: string, body: Json): { ok: true; asset_id: string } {
  const target = typeof body.target_scene_id === "string" ? body.target_scene_id : "";
  const mode = typeof body.mode === "string" ? body.mode : "";
  if (!target) throw new BadRequest("target_scene_id is required");
  if (!MODES.has(mode)) throw new BadRequest('mode must be "copy" or "move"');
  const cell = store.cell(userId, sceneId, cellId);
  store.checkVisible(userId, target);
  if (target === sceneId) throw new BadRequest("the cell is already in that scene");
  const keepViewConfig = body.include_view_config === true;
  const id = mode === "copy" ? newId("ast_") : cell.id;
  store.change(target, { upsert: [landed(cell, userId, id, keepViewConfig, mode === "copy")] });
  if (mode === "move") store.change(sceneId, { remove: [cell.id] });
  return { ok: true, asset_id: id };
}

export function mountCellTransfer(store: () => Store) {
  const area = new Hono<Env>();
  area.post("/scenes/:id/assets/:cellId/transfer", async (c) =>
    c.json(transferCell(store(), c.get("userId"), c.req.param("id"), c.req.param("cellId"), await jsonBody(c))),
  );
  return area;
}
