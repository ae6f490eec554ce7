// The icon set scenes pick from, the searches people typed in the picker, drawing on request, the
// review of drawings by a world's owners, and the drawn images themselves.
import { Hono, type Context } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, Forbidden, isObject, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export const ICON_CATALOG: Json = {
  sceneIcons: [
    { name: "Work", icons: ["doc.text", "folder", "briefcase", "terminal", "chart.bar", "calendar"] },
    { name: "Things", icons: ["bell", "bell.fill", "star", "star.fill", "globe", "leaf", "flame", "cube"] },
  ],
  iconKeywords: { "doc.text": ["text document", "notes"], "bell.fill": ["alarm"], globe: ["world", "web"] },
  drawnIcons: [],
  tintColors: [
    { name: "Blue", hex: "3b82f6" },
    { name: "Green", hex: "22c55e" },
    { name: "Orange", hex: "f97316" },
  ],
};

const STATUSES = new Set(["staged", "valid", "rejected"]);
const REVIEWERS = new Set(["owner", "admin"]);
const DRAWERS = new Set(["owner", "admin", "member"]);

type Drawing = {
  id: string;
  worldId: string;
  url: string;
  subject: string;
  words: string[];
  status: string;
  drawnBy: string | null;
  drawnAt: string;
  usedBy: number;
  svg: string;
};

// A plain shape that differs per drawing, enough to tell two drawings apart at 16 pixels.
function plainSvg(seed: number): string {
  const r = 5 + (seed % 5);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="${r}"/><rect x="3" y="19" width="18" height="2"/></svg>`;
}

const splitWords = (text: string) =>
  text
    .toLowerCase()
    .split(",")
    .map((w) => w.trim())
    .filter(Boolean);

export class IconArea {
  searches: Json[] = [];
  catalog: Json = structuredClone(ICON_CATALOG);
  drawings: Drawing[] = [];
  drawEnabled = true;
  private made = 0;

  reset(): void {
    this.searches = [];
    this.catalog = structuredClone(ICON_CATALOG);
    this.drawings = [];
    this.drawEnabled = true;
    this.made = 0;
  }

  /** The public catalog: the curated set plus every drawing a reviewer accepted. */
  publicCatalog(): Json {
    const accepted = this.drawings.filter((d) => d.status === "valid").map((d) => ({ id: d.id, url: d.url, words: d.words }));
    const own: unknown[] = Array.isArray(this.catalog.drawnIcons) ? (this.catalog.drawnIcons as unknown[]) : [];
    return { ...this.catalog, drawnIcons: [...own, ...accepted] };
  }

  add(worldId: string, origin: string, fields: { subject: string; words?: string[]; drawnBy?: string | null; svg?: string; status?: string }): Drawing {
    this.made += 1;
    const id = this.made.toString(16).padStart(16, "0");
    const drawing: Drawing = {
      id,
      worldId,
      url: `${origin}/icons/drawn/${id}.svg`,
      subject: fields.subject,
      words: fields.words ?? fields.subject.toLowerCase().split(/\s+/).filter(Boolean),
      status: fields.status && STATUSES.has(fields.status) ? fields.status : "staged",
      drawnBy: fields.drawnBy ?? null,
      drawnAt: new Date().toISOString(),
      usedBy: 0,
      svg: fields.svg ?? plainSvg(this.made),
    };
    this.drawings.push(drawing);
    return drawing;
  }

  /** Test control: replace the catalog, switch drawing off, or add a drawing (its svg as given) to a world. */
  control(spec: Json, origin: string): Json {
    if (isObject(spec.catalog)) this.catalog = structuredClone(spec.catalog);
    if (typeof spec.drawEnabled === "boolean") this.drawEnabled = spec.drawEnabled;
    if (isObject(spec.drawing)) {
      const d = spec.drawing;
      if (typeof spec.world !== "string" || typeof d.subject !== "string") throw new BadRequest("world and drawing.subject are required");
      const made = this.add(spec.world, origin, {
        subject: d.subject,
        words: Array.isArray(d.words) ? d.words.filter((w): w is string => typeof w === "string") : undefined,
        drawnBy: typeof d.drawnBy === "string" ? d.drawnBy : null,
        svg: typeof d.svg === "string" ? d.svg : undefined,
        status: typeof d.status === "string" ? d.status : undefined,
      });
      if (typeof d.usedBy === "number") made.usedBy = d.usedBy;
      return { id: made.id, url: made.url };
    }
    return { ok: true };
  }
}

const shown = ({ svg: _svg, worldId: _world, ...d }: Drawing): Json => d;

/** The catalog is public (asked without a token); the rest needs a signed-in user. */
export function mountIcons(area: IconArea, store: () => Store): Hono<Env> {
  const app = new Hono<Env>();
  const origin = (c: Context) => new URL(c.req.url).origin;
  const role = (c: Context<Env>, sceneId: unknown) => {
    if (typeof sceneId !== "string" || !sceneId) throw new BadRequest("sceneId is required");
    const worldId = store().worldOf(c.get("userId"), sceneId);
    return { worldId, role: store().role(c.get("userId"), worldId) ?? "" };
  };
  const reviewer = (c: Context<Env>, sceneId: unknown) => {
    const { worldId, role: r } = role(c, sceneId);
    if (!REVIEWERS.has(r)) throw new Forbidden("Only the world's owners review drawn icons.");
    return worldId;
  };

  app.get("/icons", (c) => c.json(area.publicCatalog()));
  app.post("/icons/searches", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.query !== "string") throw new BadRequest("query is required");
    area.searches.push(body);
    return c.json({ ok: true });
  });
  app.get("/icons/draw", (c) => {
    const { role: r } = role(c, c.req.query("sceneId"));
    return c.json({ enabled: area.drawEnabled && DRAWERS.has(r) });
  });
  app.post("/icons/draw", async (c) => {
    const body = await jsonBody(c);
    const { worldId, role: r } = role(c, body.sceneId);
    if (!area.drawEnabled || !DRAWERS.has(r)) throw new Forbidden("Drawing is not available in this world.");
    const query = typeof body.query === "string" ? body.query.trim() : "";
    if (query.length < 2) throw new BadRequest("Say what to draw in at least two letters.");
    const by = store().user(c.get("userId"))?.name ?? null;
    const icons = [0, 1].map(() => area.add(worldId, origin(c), { subject: query, drawnBy: by }));
    return c.json({ icons: icons.map((d) => ({ id: d.id, url: d.url, words: d.words })) });
  });
  app.get("/icons/drawn", (c) => {
    const worldId = reviewer(c, c.req.query("sceneId"));
    return c.json({ drawings: area.drawings.filter((d) => d.worldId === worldId).map(shown) });
  });
  app.post("/icons/drawn/:id/review", async (c) => {
    const body = await jsonBody(c);
    const worldId = reviewer(c, body.sceneId);
    const drawing = area.drawings.find((d) => d.id === c.req.param("id") && d.worldId === worldId);
    if (!drawing) throw new NotFound("drawing not found");
    if (typeof body.status !== "string" || !STATUSES.has(body.status)) throw new BadRequest("status must be staged, valid or rejected");
    if (typeof body.words !== "string") throw new BadRequest("words must be a text");
    const words = splitWords(body.words);
    if (body.status === "valid" && !words.length) throw new BadRequest("A valid drawing needs words to be found by.");
    drawing.status = body.status;
    drawing.words = words;
    return c.json(shown(drawing));
  });
  return app;
}

/**
 * The drawn images, at the address the client recognises. They are user content: served so that
 * a browser opening one directly runs nothing in it and never guesses another type.
 */
export function mountDrawnIconFiles<E extends Env>(app: Hono<E>, area: IconArea): void {
  app.get("/icons/drawn/:file", (c) => {
    const match = /^([0-9a-f]{16})\.svg$/.exec(c.req.param("file"));
    const drawing = match ? area.drawings.find((d) => d.id === match[1]) : undefined;
    if (!drawing) return c.json({ error: "not found" }, 404);
    return c.body(drawing.svg, 200, {
      "Content-Type": "image/svg+xml",
      "Content-Security-Policy": "sandbox; default-src 'none'; style-src 'unsafe-inline'",
      "X-Content-Type-Options": "nosniff",
      "Cache-Control": "no-store",
    });
  });
}
