// The icon set scenes pick from, the searches people typed in the picker, and drawing on request.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, type Store } from "./store.ts";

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

export class IconArea {
  searches: Json[] = [];
  reset(): void {
    this.searches = [];
  }
}

/** The catalog is public (asked without a token); the rest needs a signed-in user. */
export function mountIcons(area: IconArea, store: () => Store): Hono<Env> {
  const app = new Hono<Env>();
  app.get("/icons", (c) => c.json(ICON_CATALOG));
  app.post("/icons/searches", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.query !== "string") throw new BadRequest("query is required");
    area.searches.push(body);
    return c.json({ ok: true });
  });
  app.get("/icons/draw", (c) => {
    const sceneId = c.req.query("sceneId") ?? "";
    store().checkVisible(c.get("userId"), sceneId);
    return c.json({ enabled: false });
  });
  return app;
}
