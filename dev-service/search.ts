// The search area: plain search by title words, "inside" search over cell content and job
// messages, related items, and the session reports the client sends when a search ends. Every
// search sees only what the user's own GET /full shows. Tests may script an answer per search.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, isObject, jobArea, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export const SEARCH_KINDS = ["search", "inside", "related"] as const;
export type SearchKind = (typeof SEARCH_KINDS)[number];

const SYSTEM_TYPES = new Set(["tovrel/runner", "tovrel/builder", "tovrel/onboarding", "tovrel/schedule", "tovrel/account", "tovrel/scene"]);
const SNIPPET_RADIUS = 40;
const MAX_COUNTED = 9;

/** A transcript's messages as plain text, for the inside search. */
export type MessageReader = (userId: string, jobId: string) => { id: string; role: string; text: string; createdAt: string }[];

interface Scripted {
  kind: SearchKind;
  q: string | null;
  hits: Json[];
  times: number | null;
}

export class SearchArea {
  sessions: Json[] = [];
  private scripts: Scripted[] = [];

  reset(): void {
    this.sessions = [];
    this.scripts = [];
  }

  /** `kind` (default "search"), optional `q` (any text when absent), `hits`, optional `times`. */
  script(body: Json): { ok: true } {
    const kind = (body.kind ?? "search") as SearchKind;
    if (!SEARCH_KINDS.includes(kind)) throw new BadRequest("kind is search, inside or related");
    if (!Array.isArray(body.hits) || !body.hits.every(isObject)) throw new BadRequest("hits must be a list of objects");
    if (body.q !== undefined && typeof body.q !== "string") throw new BadRequest("q must be a text");
    const times = body.times === undefined ? null : Number(body.times);
    if (times !== null && !(Number.isInteger(times) && times > 0)) throw new BadRequest("times must be a positive whole number");
    this.scripts.push({ kind, q: typeof body.q === "string" ? body.q : null, hits: body.hits, times });
    return { ok: true };
  }

  scripted(kind: SearchKind, q: string): Json[] | null {
    const script = this.scripts.find((s) => s.kind === kind && (s.q === null || s.q === q) && (s.times === null || s.times > 0));
    if (!script) return null;
    if (script.times !== null) script.times -= 1;
    return script.hits;
  }
}

type Place = { scene: Json; world: Json; full: Json };

function lower(value: unknown): string {
  return typeof value === "string" ? value.toLowerCase() : "";
}

function words(q: string): string[] {
  return q.toLowerCase().split(/\s+/).filter(Boolean);
}

/** Every scene the user can open, with its world and the same payload GET /full answers. */
function places(store: Store, userId: string): Place[] {
  const out: Place[] = [];
  for (const world of store.worlds(userId)) {
    const id = String(world.id);
    out.push({ scene: world, world, full: store.full(userId, id) });
    for (const scene of store.descendants(userId, id, true)) out.push({ scene, world, full: store.full(userId, String(scene.id)) });
  }
  return out;
}

function navigate(place: Place, param?: { name: string; value: string }): Json {
  const isWorld = place.scene.id === place.world.id;
  return {
    worldSlug: place.world.slug,
    sceneSlug: isWorld ? null : (place.scene.slug),
    sceneId: place.scene.id,
    worldId: place.world.id,
    ...(param ? { param } : {}),
  };
}

const cellsOf = (place: Place): Json[] => (Array.isArray(place.full.assets) ? (place.full.assets as Json[]) : []);
const jobsOf = (place: Place): Json[] => (Array.isArray(place.full.jobs) ? (place.full.jobs as Json[]) : []);
const tintOf = (value: unknown) => (typeof value === "string" && /^#?[0-9a-fA-F]{6}$/.test(value) ? value.replace("#", "") : null);

function sceneHit(place: Place): Json {
  const isWorld = place.scene.id === place.world.id;
  const count = cellsOf(place).filter((cell) => !SYSTEM_TYPES.has(String(cell.type))).length;
  return {
    id: place.scene.id,
    kind: "scene",
    title: place.scene.name,
    subtitle: isWorld ? "World" : `${count} cell${count === 1 ? "" : "s"}`,
    icon_name: (place.scene.icon_name) ?? null,
    tint: tintOf(place.scene.tint),
    archived: place.scene.is_archived === true,
    world_name: place.world.name,
    scene_name: place.scene.name,
    navigate: navigate(place),
  };
}

function cellHit(place: Place, cell: Json): Json {
  return {
    id: cell.id,
    kind: "asset",
    title: cell.name,
    subtitle: cell.type,
    icon_name: (cell.icon) ?? null,
    tint: tintOf(cell.color),
    world_name: place.world.name,
    scene_name: place.scene.name,
    navigate: navigate(place, { name: "asset", value: cell.id as string }),
  };
}

function jobHit(place: Place, job: Json): Json {
  return {
    id: job.id,
    kind: "job",
    title: (job.title) || "(untitled job)",
    subtitle: job.status,
    created_at: job.created_at,
    world_name: place.world.name,
    scene_name: place.scene.name,
    navigate: navigate(place, { name: "job", value: job.id as string }),
  };
}

const searchableCells = (place: Place) => cellsOf(place).filter((cell) => cell.type !== "tovrel/scene");
const workJobs = (place: Place) => jobsOf(place).filter((job) => jobArea(job as never) === "work");

/** Plain search: scenes, cells and work jobs whose title holds every word of the query. */
export function plainSearch(store: Store, userId: string, q: string): Json[] {
  const wanted = words(q);
  const fits = (title: unknown) => wanted.every((word) => lower(title).includes(word));
  const hits: Json[] = [];
  for (const place of places(store, userId)) {
    if (fits(place.scene.name)) hits.push(sceneHit(place));
    for (const cell of searchableCells(place)) if (fits(cell.name)) hits.push(cellHit(place, cell));
    for (const job of workJobs(place)) if (fits(job.title)) hits.push(jobHit(place, job));
  }
  return hits;
}

/** The text of a cell that the inside search reads: note text, list items and table rows. */
function cellText(cell: Json): string {
  const pieces: string[] = [];
  const fields = isObject(cell.fields) ? cell.fields : {};
  for (const key of ["content", "text"]) if (typeof fields[key] === "string") pieces.push(fields[key]);
  const data = isObject(cell.widget_data) ? cell.widget_data : {};
  if (Array.isArray(data.items)) for (const item of data.items) if (isObject(item)) pieces.push(...["title", "detail", "content"].map((k) => item[k]).filter((v): v is string => typeof v === "string"));
  if (Array.isArray(data.rows)) for (const row of data.rows) if (Array.isArray(row)) pieces.push(row.filter((v) => typeof v === "string").join(" "));
  if (Array.isArray(fields.rows)) for (const row of fields.rows) if (Array.isArray(row)) pieces.push(row.filter((v) => typeof v === "string").join(" "));
  return pieces.join("\n");
}

/** Where the query occurs in the text: a snippet around the first occurrence and how often. */
export function findMatch(text: string, q: string): Json | null {
  const needle = q.toLowerCase();
  const hay = text.toLowerCase();
  let at = hay.indexOf(needle);
  if (needle === "" || at < 0) return null;
  const first = at;
  let count = 0;
  while (at >= 0 && count <= MAX_COUNTED) {
    count += 1;
    at = hay.indexOf(needle, at + needle.length);
  }
  const start = Math.max(0, first - SNIPPET_RADIUS);
  const end = Math.min(text.length, first + needle.length + SNIPPET_RADIUS);
  const snippet = `${start > 0 ? "…" : ""}${text.slice(start, end).replace(/\s+/g, " ")}${end < text.length ? "…" : ""}`;
  return count > MAX_COUNTED ? { snippet, count: MAX_COUNTED, more: true } : { snippet, count };
}

/** Inside search: cells whose content holds the query, and messages of the user's jobs. */
export function insideSearch(store: Store, userId: string, q: string, readMessages: MessageReader): Json[] {
  const hits: Json[] = [];
  for (const place of places(store, userId)) {
    for (const cell of searchableCells(place)) {
      const match = findMatch(cellText(cell), q);
      if (match) hits.push({ ...cellHit(place, cell), match });
    }
    for (const job of workJobs(place))
      for (const message of readMessages(userId, job.id as string)) {
        const match = findMatch(message.text, q);
        if (!match) continue;
        hits.push({
          id: message.id,
          kind: "message",
          title: message.text.split("\n")[0].slice(0, 120),
          subtitle: `${message.role === "user" ? "You" : "Agent"} in ${(job.title as string | null) || "(untitled job)"}`,
          created_at: message.createdAt,
          world_name: place.world.name,
          scene_name: place.scene.name,
          navigate: navigate(place, { name: "job", value: job.id as string }),
          match,
        });
      }
  }
  return hits;
}

/** Related items, by one fixed rule: the scenes that hold what the plain search found, not found themselves. */
export function relatedSearch(store: Store, userId: string, q: string): Json[] {
  const found = plainSearch(store, userId, q);
  const foundScenes = new Set(found.filter((hit) => hit.kind === "scene").map((hit) => hit.id));
  const holders = new Set(found.filter((hit) => hit.kind !== "scene").map((hit) => (hit.navigate as Json).sceneId));
  return places(store, userId)
    .filter((place) => holders.has(place.scene.id) && !foundScenes.has(place.scene.id))
    .map(sceneHit);
}

export function mountSearch(area: SearchArea, store: () => Store, readMessages: MessageReader): Hono<Env> {
  const app = new Hono<Env>();
  const query = (value: string | undefined) => (value ?? "").trim();
  const answer = (kind: SearchKind, run: (userId: string, q: string) => Json[]) =>
    app.get(kind === "search" ? "/search" : `/search/${kind}`, (c) => {
      const q = query(c.req.query("q"));
      if (q === "") return c.json([]);
      return c.json(area.scripted(kind, q) ?? run(c.get("userId"), q));
    });
  answer("search", (userId, q) => plainSearch(store(), userId, q));
  answer("inside", (userId, q) => insideSearch(store(), userId, q, readMessages));
  answer("related", (userId, q) => relatedSearch(store(), userId, q));
  app.post("/search/sessions", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.query !== "string" || !Array.isArray(body.shown)) throw new BadRequest("query and shown are required");
    area.sessions.push({ ...body, userId: c.get("userId") });
    return c.json({ ok: true });
  });
  return app;
}
