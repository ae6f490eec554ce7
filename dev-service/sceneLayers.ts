// Layers of a scene as its page edits them (rename, delete), publishing a scene to its link, and
// the share links of single cells.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Cell, Json } from "./records.ts";
import { BadRequest, Forbidden, newId, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const PUBLIC_SLUG = "shared";
const NOT_PUBLISHED = new Set(["tovrel/schedule", "tovrel/runner", "tovrel/builder", "tovrel/onboarding"]);

function customLayer(store: Store, userId: string, sceneId: string, slug: string) {
  const role = store.role(userId, sceneId);
  if (role !== "owner" && role !== "admin") throw new Forbidden("only owners and admins change layers");
  const layers = store.sceneLayers(userId, sceneId);
  const layer = layers.find((l) => l.slug === slug && l.kind === "custom");
  if (!layer) throw new NotFound("layer not found");
  return { layers, layer };
}

/** The team's cells that publishing moves into the public layer. */
function publishable(store: Store, userId: string, sceneId: string): Cell[] {
  const cells = store.fetch(userId, sceneId).assets.changed;
  return cells.filter((cell) => !NOT_PUBLISHED.has(cell.type) && (cell.layer_slug === null || cell.layer_slug === PUBLIC_SLUG));
}

export function publishScene(store: Store, userId: string, sceneId: string, dry: boolean): { moved: number } {
  const cells = publishable(store, userId, sceneId);
  const layers = store.sceneLayers(userId, sceneId);
  const hasPublic = layers.some((l) => l.kind === "public");
  // With a public layer already there, "shared" cells are in it and do not move.
  const moving = hasPublic ? cells.filter((cell) => cell.layer_slug !== PUBLIC_SLUG) : cells;
  if (dry) return { moved: moving.length };
  if (!hasPublic) layers.unshift({ id: newId("lyr_"), kind: "public", slug: PUBLIC_SLUG, name: "Public", keep_when_empty: false });
  store.change(sceneId, { upsert: moving.map((cell) => ({ id: cell.id, layer_slug: PUBLIC_SLUG, layer_value: PUBLIC_SLUG })) });
  return { moved: moving.length };
}

export function renameLayer(store: Store, userId: string, sceneId: string, slug: string, body: Json): Json {
  const { layer } = customLayer(store, userId, sceneId, slug);
  const name = typeof body.name === "string" ? body.name.trim() : "";
  if (!name) throw new BadRequest("name must not be empty");
  if (name.length > 60) throw new BadRequest("name is longer than 60 characters");
  layer.name = name;
  return { ...layer };
}

/** Deleting a layer hands its cells back to the team. */
export function deleteLayer(store: Store, userId: string, sceneId: string, slug: string): void {
  const { layers, layer } = customLayer(store, userId, sceneId, slug);
  const cells = store.fetch(userId, sceneId).assets.changed.filter((cell) => cell.layer_slug === slug);
  layers.splice(layers.indexOf(layer), 1);
  store.change(sceneId, { upsert: cells.map((cell) => ({ id: cell.id, layer_slug: null, layer_value: null })) });
}

export function shareCell(store: Store, userId: string, cellId: string, origin: string, renew: boolean): { url: string } {
  const cell = store.findCell(userId, cellId);
  if (!cell) throw new NotFound("cell not found");
  const known = typeof cell.widget_data?.share_url === "string" && cell.link_shared ? cell.widget_data.share_url : null;
  const url = !renew && known ? known : `${origin}/share/cell/${encodeURIComponent(cellId)}/${newId("shr_")}`;
  store.change(cell.sceneId, { upsert: [{ id: cellId, link_shared: true, widget_data: { ...cell.widget_data, share_url: url } }] });
  return { url };
}

export function mountSceneLayers(store: () => Store) {
  const area = new Hono<Env>();
  area.patch("/scenes/:id/layers/:layer", async (c) =>
    c.json(renameLayer(store(), c.get("userId"), c.req.param("id"), c.req.param("layer"), await jsonBody(c))),
  );
  area.delete("/scenes/:id/layers/:layer", (c) => {
    deleteLayer(store(), c.get("userId"), c.req.param("id"), c.req.param("layer"));
    return c.json({ ok: true });
  });
  area.post("/scenes/:id/share/publish", (c) => c.json(publishScene(store(), c.get("userId"), c.req.param("id"), c.req.query("dry") === "1")));
  area.get("/views/:id/share", (c) => c.json(shareCell(store(), c.get("userId"), c.req.param("id"), new URL(c.req.url).origin, false)));
  area.post("/views/:id/share/revoke", (c) => c.json(shareCell(store(), c.get("userId"), c.req.param("id"), new URL(c.req.url).origin, true)));
  area.post("/views/:id/share/unshare", (c) => {
    const cell = store().findCell(c.get("userId"), c.req.param("id"));
    if (!cell) throw new NotFound("cell not found");
    const data = { ...cell.widget_data };
    delete data.share_url;
    store().change(cell.sceneId, { upsert: [{ id: cell.id, link_shared: false, widget_data: data }] });
    return c.json({ ok: true });
  });
  return area;
}
