// Scenes published to a link: the share page (the client's index.html carrying the scene's public
// data, in the window global the service sets or, for a share made so, in a JSON element), its JSON form, the live stream a live page follows, and the address lookup links inside
// its cells use. A share token opens only its own scene's published cells, and never a session.
import { readFile } from "node:fs/promises";
import path from "node:path";
import type { Env, Hono } from "hono";
import { streamSSE, type SSEStreamingApi } from "hono/streaming";
import { CONTENT_POLICY, PUBLIC_DATA_ELEMENT, PUBLIC_GLOBAL } from "../src/lib/contentPolicy.ts";
import type { Json } from "./records.ts";
import { BadRequest, newId, NotFound, type Store } from "./store.ts";

const RETRY_MS = 500;
const KEEP_ALIVE_MS = 15_000;

export interface Share {
  token: string;
  sceneId: string;
  live: boolean;
  preview: boolean;
  cellIds: string[];
  /** How the page carries the data: the service's window global, or a JSON element. */
  carrier: Carrier;
}

export type Carrier = "global" | "element";

export class ShareArea {
  private shares: Share[] = [];
  private streams = new Map<string, Set<SSEStreamingApi>>();
  lastPing: number | null = null;

  reset(): void {
    this.shares = [];
    this.dropStreams();
    this.lastPing = null;
  }

  create(store: Store, body: Json): Share {
    if (typeof body.sceneId !== "string") throw new BadRequest("sceneId is required");
    const owner = ownerOf(store, body.sceneId);
    const full = store.full(owner, body.sceneId);
    const cells = (full.assets as Json[]) ?? [];
    let cellIds: string[];
    if (body.cellIds === undefined) cellIds = cells.filter((cell) => cell.layer_slug === "shared").map((cell) => cell.id as string);
    else if (Array.isArray(body.cellIds) && body.cellIds.every((id) => typeof id === "string")) cellIds = body.cellIds;
    else throw new BadRequest("cellIds must be a list of ids");
    const carrier = body.carrier ?? "element";
    if (carrier !== "global" && carrier !== "element") throw new BadRequest("carrier is global or element");
    const share: Share = { token: newId("shr_"), sceneId: body.sceneId, live: body.live === true, preview: body.preview === true, cellIds, carrier };
    this.shares.push(share);
    return share;
  }

  find(sceneId: string, token: string): Share | null {
    return this.shares.find((share) => share.sceneId === sceneId && share.token === token) ?? null;
  }

  addStream(sceneId: string, stream: SSEStreamingApi): () => void {
    let set = this.streams.get(sceneId);
    if (!set) this.streams.set(sceneId, (set = new Set()));
    set.add(stream);
    return () => set.delete(stream);
  }

  send(sceneId: string, message: Json): void {
    for (const stream of this.streams.get(sceneId) ?? [])
      if (!stream.aborted && !stream.closed) void stream.writeSSE({ data: JSON.stringify(message) }).catch(() => {});
  }

  /** Sends `count` change notices `intervalMs` apart; answers when the last went out. */
  async ping(sceneId: string, count: number, intervalMs: number): Promise<number> {
    for (let i = 0; i < count; i++) {
      if (i > 0) await new Promise((resolve) => setTimeout(resolve, intervalMs));
      this.send(sceneId, { type: "changed" });
    }
    this.lastPing = Date.now();
    return this.lastPing;
  }

  dropStreams(): number {
    let dropped = 0;
    for (const set of this.streams.values())
      for (const stream of set) {
        dropped += 1;
        void stream.close();
      }
    this.streams.clear();
    return dropped;
  }

  openCount(): number {
    let open = 0;
    for (const set of this.streams.values()) open += set.size;
    return open;
  }
}

// The scene's creator publishes it; their view of the scene is what the link shows.
function ownerOf(store: Store, sceneId: string): string {
  const owner = store.creatorOf(sceneId);
  if (!owner) throw new NotFound("scene not found");
  return owner;
}

/** The published scene as the page carries it: camel-case cells, only those of the share. */
export function publicData(store: Store, share: Share): Json {
  const owner = ownerOf(store, share.sceneId);
  const full = store.full(owner, share.sceneId);
  const cells = ((full.assets as Json[]) ?? []).filter((cell) => share.cellIds.includes(cell.id as string));
  return {
    id: share.sceneId,
    name: full.name,
    description: (full.description) || null,
    icon: (full.icon_name) ?? null,
    tint: (full.tint) ?? null,
    preview: share.preview,
    live: share.live,
    assets: cells.map((cell) => ({
      id: cell.id as string,
      type: cell.type as string,
      name: cell.name as string,
      description: (cell.description as string | null) ?? null,
      externalUrl: (cell.external_url as string | null) ?? null,
      viewConfig: (cell.view_config as Json | null) ?? null,
      widgetData: (cell.widget_data as Json | null) ?? null,
    })),
  };
}

/** JSON that can stand inside a script element: nothing in it can close the element or start markup. */
export function scriptJson(value: unknown): string {
  return JSON.stringify(value)
    .replace(/</g, "\\u003c")
    .replace(/>/g, "\\u003e")
    .replace(/&/g, "\\u0026")
    .replace(/\u2028/g, "\\u2028")
    .replace(/\u2029/g, "\\u2029");
}

/** The script file that sets the page global; a file of the page's own origin, as the policy runs no inline script. */
export function publicScript(data: Json): string {
  return `window.${PUBLIC_GLOBAL} = ${scriptJson(data)};\n`;
}

const sharePath = (share: Share) => `/share/scene/${encodeURIComponent(share.sceneId)}/${encodeURIComponent(share.token)}`;

async function sharePage(distDir: string, share: Share, data: Json): Promise<string | null> {
  let html: string;
  try {
    html = await readFile(path.join(path.resolve(distDir), "index.html"), "utf8");
  } catch {
    return null;
  }
  // A classic script runs as it is parsed, so the global is set before the client's module,
  // which runs only once the page is parsed, reads it.
  const carrier =
    share.carrier === "global"
      ? `<script src="${sharePath(share)}/public.js"></script>`
      : `<script type="application/json" id="${PUBLIC_DATA_ELEMENT}">${scriptJson(data)}</script>`;
  // A function, not a replacement string: "$&", "$'" and "$`" in published text stay text.
  return html.includes("</head>") ? html.replace("</head>", () => `${carrier}</head>`) : carrier + html;
}

const NOT_CACHED = { "Cache-Control": "no-store" };

/** The share page, its script and its JSON; mounted at the root, ahead of the client's own pages. */
export function mountSharePages<E extends Env>(app: Hono<E>, area: ShareArea, store: () => Store, distDir: string): void {
  app.get("/share/scene/:id/:token", async (c) => {
    const share = area.find(c.req.param("id"), c.req.param("token"));
    if (!share) return c.json({ error: "not found" }, 404);
    const data = publicData(store(), share);
    if (c.req.query("format") === "json") return c.json(data, 200, NOT_CACHED);
    const page = await sharePage(distDir, share, data);
    if (page === null) return c.json({ error: "the web client is not built" }, 404);
    return c.html(page, 200, { ...NOT_CACHED, "Content-Security-Policy": CONTENT_POLICY });
  });
  app.get("/share/scene/:id/:token/public.js", (c) => {
    const share = area.find(c.req.param("id"), c.req.param("token"));
    if (!share) return c.json({ error: "not found" }, 404);
    return c.body(publicScript(publicData(store(), share)), 200, {
      ...NOT_CACHED,
      "Content-Type": "text/javascript; charset=utf-8",
      "X-Content-Type-Options": "nosniff",
    });
  });
}

/** The share token's own API: the live stream and the address lookup. No session is read here. */
export function mountShareApi<E extends Env>(app: Hono<E>, area: ShareArea, store: () => Store): void {
  app.get("/api/scenes/:id/stream", (c) => {
    const sceneId = c.req.param("id");
    const share = area.find(sceneId, c.req.query("token") ?? "");
    if (!share?.live) return c.json({ error: "unauthorized" }, 401);
    return streamSSE(c, async (stream) => {
      const forget = area.addStream(sceneId, stream);
      const unsubscribe = store().onSceneChange((changed) => {
        if (changed === sceneId) area.send(sceneId, { type: "changed" });
      });
      stream.onAbort(() => {
        forget();
        unsubscribe();
      });
      await stream.write(`retry: ${RETRY_MS}\n\n`);
      while (!stream.aborted && !stream.closed) {
        await stream.sleep(KEEP_ALIVE_MS);
        if (!stream.aborted && !stream.closed) await stream.write(": keep-alive\n\n").catch(() => {});
      }
      forget();
      unsubscribe();
    });
  });
  app.get("/api/share/scene/:id/:token/address", (c) => {
    const share = area.find(c.req.param("id"), c.req.param("token"));
    if (!share) return c.json({ error: "not found" }, 404);
    const owner = ownerOf(store(), share.sceneId);
    const target = store().resolveAddress(owner, c.req.query("ref") ?? "");
    if (!target?.asset_id || !share.cellIds.includes(target.asset_id)) return c.json({ error: "not found" }, 404);
    return c.json({ asset_id: target.asset_id });
  });
}

export function shareControlBody(body: Json): { sceneId: string; count: number; intervalMs: number } {
  if (typeof body.sceneId !== "string") throw new BadRequest("sceneId is required");
  const count = body.count === undefined ? 1 : Number(body.count);
  const intervalMs = body.intervalMs === undefined ? 0 : Number(body.intervalMs);
  if (!Number.isInteger(count) || count < 1 || count > 100) throw new BadRequest("count is 1 to 100");
  if (!Number.isFinite(intervalMs) || intervalMs < 0 || intervalMs > 5000) throw new BadRequest("intervalMs is 0 to 5000");
  return { sceneId: body.sceneId, count, intervalMs };
}
