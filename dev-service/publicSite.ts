// A scene's public site (the first page of its Public layer at one address) and turning off
// every link it handed out.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, Forbidden, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const PUBLIC_SLUG = "shared";

// Per store, so a reset of the store forgets which sites were on.
const sitesOn = new WeakMap<Store, Set<string>>();

function onSet(store: Store): Set<string> {
  let set = sitesOn.get(store);
  if (!set) sitesOn.set(store, (set = new Set()));
  return set;
}

function mayChange(store: Store, userId: string, sceneId: string): boolean {
  const role = store.role(userId, sceneId);
  return role === "owner" || role === "admin";
}

export function publicAddress(store: Store, userId: string, sceneId: string, origin: string): Json {
  const scene = store.sceneView(userId, sceneId);
  const page = store.fetch(userId, sceneId).assets.changed.find((cell) => cell.layer_slug === PUBLIC_SLUG);
  const on = onSet(store).has(sceneId) && page !== undefined;
  return {
    url: `${origin}/p/${encodeURIComponent(String(scene.slug))}`,
    on,
    shows: on && page ? { name: page.name } : null,
    would_show: page ? { name: page.name } : null,
    may_change: mayChange(store, userId, sceneId),
  };
}

export function setPublicAddress(store: Store, userId: string, sceneId: string, body: Json, origin: string): Json {
  if (typeof body.on !== "boolean") throw new BadRequest("on must be true or false");
  const before = publicAddress(store, userId, sceneId, origin);
  if (!before.may_change) throw new Forbidden("Only admins can change the public site");
  if (body.on && !before.would_show) throw new BadRequest("Nothing is in the Public layer to show");
  if (body.on) onSet(store).add(sceneId);
  else onSet(store).delete(sceneId);
  return publicAddress(store, userId, sceneId, origin);
}

export function unpublishAll(store: Store, userId: string, sceneId: string): { revokedAssets: number } {
  if (!mayChange(store, userId, sceneId)) throw new Forbidden("Only admins can turn off links");
  const shared = store.fetch(userId, sceneId).assets.changed.filter((cell) => cell.link_shared);
  onSet(store).delete(sceneId);
  store.change(sceneId, {
    upsert: shared.map((cell) => {
      const data = { ...cell.widget_data };
      delete data.share_url;
      return { id: cell.id, link_shared: false, widget_data: data };
    }),
  });
  return { revokedAssets: shared.length };
}

export function mountPublicSite(store: () => Store) {
  const area = new Hono<Env>();
  area.get("/scenes/:id/public-address", (c) => c.json(publicAddress(store(), c.get("userId"), c.req.param("id"), new URL(c.req.url).origin)));
  area.put("/scenes/:id/public-address", async (c) =>
    c.json(setPublicAddress(store(), c.get("userId"), c.req.param("id"), await jsonBody(c), new URL(c.req.url).origin)),
  );
  area.post("/scenes/:id/share/unpublish", (c) => c.json(unpublishAll(store(), c.get("userId"), c.req.param("id"))));
  return area;
}
