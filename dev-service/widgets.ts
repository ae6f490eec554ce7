// A cell's widget: the small live view a card under a turn shows, built from the cell as it is
// now. Tests can put other data in its place, or hold the answer a while.
import type { Hono } from "hono";
import type { Cell, Json } from "./records.ts";
import { BadRequest, isObject, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };
type Override = { data?: Json | null; delayMs: number };

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The widget of a cell by its type; a cell's own widget extras (toolbars) ride along. */
export function widgetOf(cell: Cell): Json {
  const fields = isObject(cell.fields) ? cell.fields : {};
  const extras = isObject(cell.widget_data) ? cell.widget_data : {};
  const kind = cell.type.split("/")[1] ?? cell.type;
  switch (kind) {
    case "note":
      return { ...extras, type: "document", title: cell.name, content: typeof fields.content === "string" ? fields.content : "" };
    case "table": {
      const rows = Array.isArray(fields.rows) ? fields.rows : [];
      return { ...extras, type: "table", columns: Array.isArray(fields.columns) ? fields.columns : [], rows, total_rows: rows.length };
    }
    case "calendar":
      return { ...extras, type: "calendar", events: Array.isArray(fields.events) ? fields.events : [] };
    case "web":
      return { ...extras, type: "web", url: cell.external_url ?? (typeof fields.url === "string" ? fields.url : "") };
    default:
      return { ...extras, type: "key_value", title: cell.name, pairs: Object.entries(fields).map(([key, value]) => ({ key, value })) };
  }
}

export class WidgetArea {
  private overrides = new Map<string, Override>();

  reset(): void {
    this.overrides.clear();
  }

  /** Test control: `widget_data` in place of the cell's own (null answers no widget), `delayMs` before answering. */
  script(body: Json): { ok: true } {
    if (typeof body.assetId !== "string" || !body.assetId) throw new BadRequest("assetId is required");
    const delayMs = body.delayMs === undefined ? 0 : body.delayMs;
    if (typeof delayMs !== "number" || !Number.isFinite(delayMs) || delayMs < 0) throw new BadRequest("delayMs must be a number of milliseconds");
    const data = body.widget_data;
    if (data !== undefined && data !== null && !isObject(data)) throw new BadRequest("widget_data must be an object");
    this.overrides.set(body.assetId, { ...(data !== undefined ? { data } : {}), delayMs });
    return { ok: true };
  }

  override(id: string): Override | undefined {
    return this.overrides.get(id);
  }
}

export function mountWidgets(app: Hono<Env>, area: WidgetArea, store: () => Store): void {
  app.get("/api/assets/:id/widget", async (c) => {
    const id = c.req.param("id");
    const cell = store().findCell(c.get("userId"), id);
    if (!cell) return c.json({ error: "cell not found" }, 404);
    const override = area.override(id);
    if (override?.delayMs) await wait(override.delayMs);
    const data = override && "data" in override ? override.data : widgetOf(cell);
    return c.json({ widget_data: data ?? null });
  });
}
