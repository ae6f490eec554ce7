// Arranging a world's scenes: moving within and across worlds, copying, share links, deleting,
// and the icon suggestion for a new world or scene.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Store } from "./store.ts";

type Env = { Variables: { userId: string } };

// Words in a name and the icon they suggest; the first match wins.
const ICON_WORDS: [RegExp, string][] = [
  [/\b(lab|research|science)/i, "flask"],
  [/\b(studio|design|art)/i, "paintbrush.pointed"],
  [/\b(shop|store|market)/i, "cart"],
  [/\b(school|class|course)/i, "graduationcap.fill"],
  [/\b(home|house|family)/i, "house"],
  [/\b(travel|trip)/i, "airplane"],
  [/\b(music|band)/i, "music.note"],
  [/\b(garden|farm|green)/i, "leaf"],
  [/\b(money|finance|budget)/i, "banknote"],
];
const SUGGESTED_TINTS = ["#34c759", "#0a84ff", "#bf5af2", "#ff9f0a", "#ff453a", "#30c7c4", "#5e5ce6"];

export function suggestIcon(name: string, type: string): { icon: string; tint: string } {
  const found = ICON_WORDS.find(([pattern]) => pattern.test(name));
  let h = 0;
  for (const char of name.toLowerCase()) h = (h * 31 + char.charCodeAt(0)) >>> 0;
  return { icon: found ? found[1] : type === "organization" ? "building.2" : "folder", tint: SUGGESTED_TINTS[h % SUGGESTED_TINTS.length] };
}

export function sceneArrangement(store: () => Store) {
  const area = new Hono<Env>();
  area.post("/scenes/:id/move", async (c) => c.json(store().moveScene(c.get("userId"), c.req.param("id"), await jsonBody(c))));
  area.post("/scenes/:id/copy", async (c) => c.json(store().copyScene(c.get("userId"), c.req.param("id"), await jsonBody(c))));
  area.get("/scenes/:id/share", (c) => c.json(store().shareLink(c.get("userId"), c.req.param("id"), new URL(c.req.url).origin)));
  area.delete("/scenes/:id", (c) => {
    store().deleteScene(c.get("userId"), c.req.param("id"));
    return c.json({ ok: true });
  });
  area.post("/suggest-icon", async (c) => {
    const body = await jsonBody(c);
    const name = typeof body.name === "string" ? body.name.trim() : "";
    return c.json(name ? suggestIcon(name, typeof body.type === "string" ? body.type : "") : {});
  });
  return area;
}
