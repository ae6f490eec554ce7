// The activity area: kept versions of every cell write made through the API, reading and
// restoring them, and the timeline of what happened in a scene or a world. State lives per store,
// so a reset of the store starts the area afresh.
import { randomBytes } from "node:crypto";
import type { Context, Hono, MiddlewareHandler } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Cell, Json } from "./records.ts";
import { DEV_USER_ID } from "./seed.ts";
import { BadRequest, Conflict, isObject, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

const DAY_MS = 86_400_000;
const LAYERS = ["html", "fn", "value"] as const;
type LayerName = (typeof LAYERS)[number];

export type VersionContent = { html?: unknown; data?: unknown; fn?: unknown };

export interface StoredVersion {
  ref: string;
  commit: string;
  time: string;
  message: string;
  actor: string;
  actor_name?: string;
  job_id: string | null;
  job_title?: string;
  job_status?: string;
  job_model?: string;
  job_cost?: number;
  content: VersionContent | null;
}

/** A timeline entry as kept: the entry's fields, with `at` in milliseconds and no `day` (taken in the asker's zone). */
export type KeptEntry = Json & { id: string; atMs: number; sceneId: string };

interface AreaState {
  clock: number | null;
  delayMs: number;
  versions: Map<string, StoredVersion[]>;
  liveWriters: Map<string, { title: string }>;
  timelines: Map<string, KeptEntry[]>;
  quiet: Map<string, { atMs: number; reruns: number }[]>;
  seeded: boolean;
}

const newRef = (): string => `v_${randomBytes(6).toString("hex")}`;

/** The three layers a version keeps, read from a cell's fields (a note's text counts as its value). */
export function contentOf(fields: Json): VersionContent {
  const content: VersionContent = {};
  if (typeof fields.html === "string") content.html = fields.html;
  if (fields.data !== undefined) content.data = fields.data;
  else if (fields.content !== undefined) content.data = fields.content;
  else if (fields.rows !== undefined) content.data = { columns: fields.columns, rows: fields.rows };
  if (fields.fn !== undefined) content.fn = fields.fn;
  return content;
}

/** The fields a restore writes back for the chosen layers. */
export function fieldsFor(cell: Cell, content: VersionContent, layers: LayerName[]): Json {
  const fields: Json = {};
  if (layers.includes("html")) fields.html = content.html ?? "";
  if (layers.includes("fn")) fields.fn = content.fn ?? null;
  if (layers.includes("value")) {
    const key = cell.fields.data === undefined && typeof cell.fields.content === "string" ? "content" : "data";
    fields[key] = content.data ?? null;
  }
  return fields;
}

/** A day as YYYY-MM-DD in the given IANA zone. */
export function dayIn(ms: number, zone: string): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).format(ms);
}

const addDays = (day: string, days: number): string => new Date(Date.parse(`${day}T12:00:00Z`) + days * DAY_MS).toISOString().slice(0, 10);

function checkZone(zone: string): string {
  try {
    dayIn(0, zone);
    return zone;
  } catch {
    throw new BadRequest("unknown time zone");
  }
}

export class ActivityArea {
  private readonly states = new WeakMap<Store, AreaState>();

  readonly control: ReturnType<typeof activityControls>;

  constructor(private readonly store: () => Store) {
    this.control = activityControls(this, store);
  }

  private get state(): AreaState {
    const store = this.store();
    let state = this.states.get(store);
    if (!state) {
      state = { clock: null, delayMs: 0, versions: new Map(), liveWriters: new Map(), timelines: new Map(), quiet: new Map(), seeded: false };
      this.states.set(store, state);
      seedVersions(this, state);
    }
    return state;
  }

  now(): number {
    return this.state.clock ?? Date.now();
  }

  pinClock(at: unknown): { now: string } {
    if (at === null) this.state.clock = null;
    else {
      const ms = typeof at === "string" ? Date.parse(at) : NaN;
      if (!Number.isFinite(ms)) throw new BadRequest("at must be an ISO time or null");
      this.state.clock = ms;
    }
    return { now: new Date(this.now()).toISOString() };
  }

  setDelay(ms: unknown): void {
    if (typeof ms !== "number" || !Number.isInteger(ms) || ms < 0 || ms > 30_000) throw new BadRequest("ms must be 0 to 30000");
    this.state.delayMs = ms;
  }

  async delay(): Promise<void> {
    const ms = this.state.delayMs;
    if (ms > 0) await new Promise((resolve) => setTimeout(resolve, ms));
  }

  versionsOf(cellId: string): StoredVersion[] {
    return this.state.versions.get(cellId) ?? [];
  }

  liveWriter(cellId: string): { title: string } | null {
    return this.state.liveWriters.get(cellId) ?? null;
  }

  /** Keeps a version of what a cell holds now, and tells the timeline. */
  keep(cell: Cell, sceneId: string, actor: { id: string | null; name: string }, message: string, made: boolean, job?: Json): StoredVersion {
    const list = this.state.versions.get(cell.id) ?? [];
    const before = list[0]?.ref;
    const ref = newRef();
    const version: StoredVersion = {
      ref,
      commit: ref,
      time: new Date(this.now()).toISOString(),
      message,
      actor: actor.id ?? "system",
      actor_name: actor.id ? actor.name : undefined,
      job_id: typeof job?.id === "string" ? job.id : null,
      job_title: typeof job?.title === "string" ? job.title : undefined,
      job_status: typeof job?.status === "string" ? job.status : undefined,
      content: contentOf(cell.fields),
    };
    list.unshift(version);
    this.state.versions.set(cell.id, list);
    this.addEntry(sceneId, {
      lane: "news",
      weight: 5,
      who: { personId: actor.id, name: actor.name, via: job ? "job" : "hand" },
      did: made ? "wrote" : "edited",
      times: 0,
      cells: [{ id: cell.id, name: cell.name, made, ...(before && !made ? { from: before } : {}), to: ref }],
      ...(job ? { job } : {}),
    });
    return version;
  }

  replaceVersions(cellId: string, versions: StoredVersion[], liveWriter: { title: string } | null): void {
    this.state.versions.set(cellId, versions);
    if (liveWriter) this.state.liveWriters.set(cellId, liveWriter);
    else this.state.liveWriters.delete(cellId);
  }

  addEntry(sceneId: string, entry: Json, atMs: number = this.now()): KeptEntry {
    this.ensureSeeded();
    const kept: KeptEntry = { ...entry, id: typeof entry.id === "string" ? entry.id : `ent_${randomBytes(5).toString("hex")}`, atMs, sceneId };
    const list = this.state.timelines.get(sceneId) ?? [];
    list.push(kept);
    this.state.timelines.set(sceneId, list);
    return kept;
  }

  replaceTimeline(sceneId: string, entries: KeptEntry[], quiet: { atMs: number; reruns: number }[]): void {
    this.ensureSeeded();
    this.state.timelines.set(sceneId, entries);
    this.state.quiet.set(sceneId, quiet);
  }

  private ensureSeeded(): void {
    const state = this.state;
    if (state.seeded) return;
    state.seeded = true;
    seedTimeline(this, state.timelines, state.quiet);
  }

  entriesOf(sceneIds: string[]): { entries: KeptEntry[]; quiet: { atMs: number; reruns: number }[] } {
    this.ensureSeeded();
    return {
      entries: sceneIds.flatMap((id) => this.state.timelines.get(id) ?? []),
      quiet: sceneIds.flatMap((id) => this.state.quiet.get(id) ?? []),
    };
  }
}

function parseLayers(value: unknown): LayerName[] {
  if (!Array.isArray(value) || value.length === 0 || !value.every((layer) => (LAYERS as readonly unknown[]).includes(layer)))
    throw new BadRequest('layers must be a non-empty list of "html", "fn" and "value"');
  return [...new Set(value as LayerName[])];
}

function limitOf(value: string | undefined): number {
  if (value === undefined || value === "") return 50;
  if (!/^\d+$/.test(value) || Number(value) < 1) throw new BadRequest("limit must be a positive whole number");
  return Math.min(200, Number(value));
}

const versionRow = ({ content, ...rest }: StoredVersion): Json => ({ ...rest, has_content: content !== null });

/** The timeline of a scene (or a world: its whole subtree) for one asker. */
export function timelineAnswer(area: ActivityArea, store: Store, userId: string, query: { scene?: string; tz?: string; cell?: string; before?: string; persons: string[]; days?: string }): Json {
  const sceneId = query.scene ?? "";
  if (!sceneId) throw new BadRequest("scene is required");
  const zone = checkZone(query.tz || "UTC");
  const view = store.sceneView(userId, sceneId);
  const world = view.parent_id === null;
  const sceneIds = [sceneId, ...store.descendants(userId, sceneId, true).map((scene) => String(scene.id))];
  const names = new Map(sceneIds.map((id) => [id, ((name) => (typeof name === "string" ? name : ""))(store.sceneView(userId, id).name)]));
  const days = query.days && /^\d+$/.test(query.days) ? Math.max(1, Math.min(31, Number(query.days))) : 14;

  let to = dayIn(area.now(), zone);
  let span = days;
  if (query.before !== undefined) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(query.before)) throw new BadRequest("before is not a cursor of this timeline");
    to = addDays(query.before, -1);
    span = 7;
  }
  const from = addDays(to, -(span - 1));

  const { entries, quiet } = area.entriesOf(sceneIds);
  const touches = (entry: KeptEntry, cellId: string) =>
    [entry.cells, entry.reads].some((list) => Array.isArray(list) && list.some((cell) => isObject(cell) && cell.id === cellId)) ||
    (Array.isArray(entry.ripples) && entry.ripples.some((ripple) => isObject(ripple) && isObject(ripple.cell) && ripple.cell.id === cellId));
  const chosen = entries.filter((entry) => {
    if (query.cell && !touches(entry, query.cell)) return false;
    if (query.persons.length > 0) {
      const who = isObject(entry.who) ? entry.who.personId : null;
      if (typeof who !== "string" || !query.persons.includes(who)) return false;
    }
    return true;
  });
  const dayOf = (entry: KeptEntry) => dayIn(entry.atMs, zone);
  const inSpan = chosen.filter((entry) => dayOf(entry) >= from && dayOf(entry) <= to);
  const older = chosen.some((entry) => dayOf(entry) < from);

  const people = new Map<string, Json>();
  const out = inSpan.map(({ atMs, sceneId: at, ...entry }) => {
    const who = isObject(entry.who) ? entry.who : null;
    if (who && typeof who.personId === "string" && !people.has(who.personId)) {
      const user = store.user(who.personId);
      people.set(who.personId, { id: who.personId, name: user?.name ?? who.name ?? "", avatar: "" });
    }
    return { ...entry, day: dayOf({ ...entry, atMs, sceneId: at }), at: new Date(atMs).toISOString(), scene: { id: at, name: names.get(at) ?? "" } };
  });
  const quietDays = new Map<string, number>();
  if (!query.cell && query.persons.length === 0)
    for (const q of quiet) {
      const day = dayIn(q.atMs, zone);
      if (day >= from && day <= to) quietDays.set(day, (quietDays.get(day) ?? 0) + q.reruns);
    }
  return {
    scope: { kind: world ? "world" : "scene" },
    from,
    to,
    entries: out,
    people: [...people.values()],
    quiet: [...quietDays].map(([day, reruns]) => ({ day, reruns })),
    next: older ? from : null,
  };
}

export function mountActivity(app: Hono<Env>, area: ActivityArea, store: () => Store): void {
  const actorOf = (c: Context<Env>) => {
    const user = store().user(c.get("userId"));
    return { id: c.get("userId"), name: user?.name ?? "" };
  };

  // Every cell write through the API keeps a version; the routes themselves stay where they are.
  const keepWrite =
    (made: boolean): MiddlewareHandler<Env> =>
    async (c, next) => {
      await next();
      if (c.res.status !== 200) return;
      const sceneId = c.req.param("id") ?? "";
      let cellId = c.req.param("cellId");
      if (made) {
        const body: unknown = await c.res.clone().json().catch(() => null);
        cellId = isObject(body) && typeof body.id === "string" ? body.id : undefined;
      }
      if (!cellId) return;
      const cell = store().cell(c.get("userId"), sceneId, cellId);
      area.keep(cell, sceneId, actorOf(c), made ? "Created the cell" : changeMessage(cell), made);
    };
  app.post("/api/scenes/:id/assets", keepWrite(true));
  app.patch("/api/scenes/:id/assets/:cellId", keepWrite(false));

  const findCell = (c: Context<Env>) => {
    const found = store().findCell(c.get("userId"), c.req.param("id") ?? "");
    if (!found) throw new NotFound("cell not found");
    return found;
  };

  app.get("/api/assets/:id/versions", async (c) => {
    const cell = findCell(c);
    const limit = limitOf(c.req.query("limit"));
    await area.delay();
    return c.json({ versions: area.versionsOf(cell.id).slice(0, limit).map(versionRow), live_writer: area.liveWriter(cell.id) });
  });

  app.get("/api/assets/:id/versions/:ref", async (c) => {
    const cell = findCell(c);
    const version = area.versionsOf(cell.id).find((v) => v.ref === c.req.param("ref"));
    await area.delay();
    if (!version || !version.content) return c.json({ error: "That version is not kept" }, 404);
    return c.json({ ref: version.ref, time: version.time, message: version.message, fields: version.content });
  });

  app.post("/api/assets/:id/restore", async (c) => {
    const body = await jsonBody(c);
    const layers = parseLayers(body.layers);
    const cell = findCell(c);
    const version = area.versionsOf(cell.id).find((v) => v.ref === body.ref);
    if (typeof body.ref !== "string" || !version) throw new NotFound("unknown version");
    if (!version.content) throw new Conflict("that version's content is no longer kept");
    const updated = store().updateCell(c.get("userId"), cell.sceneId, cell.id, { fields: fieldsFor(cell, version.content, layers) });
    const kept = area.keep(updated, cell.sceneId, actorOf(c), `Restored the ${layers.map((l) => LAYER_WORDS[l]).join(" and ")} of an earlier version`, false);
    return c.json({ ok: true, ref: kept.ref });
  });

  app.get("/api/timeline", async (c) => {
    const url = new URL(c.req.url);
    const answer = timelineAnswer(area, store(), c.get("userId"), {
      scene: c.req.query("scene"),
      tz: c.req.query("tz"),
      cell: c.req.query("cell"),
      before: c.req.query("before"),
      days: c.req.query("days"),
      persons: url.searchParams.getAll("person"),
    });
    await area.delay();
    return c.json(answer);
  });
}

const LAYER_WORDS: Record<LayerName, string> = { html: "view", fn: "formula", value: "value" };

function changeMessage(cell: Cell): string {
  if (cell.fields.fn !== undefined) return "Changed the formula";
  if (typeof cell.fields.html === "string") return "Redrew the view";
  return "Changed the data";
}

// --- seed ---

const ADA = { personId: "usr_ada", name: "Ada Park" };
const DEV = { personId: DEV_USER_ID, name: "Dev User" };
const SYSTEM = { personId: null, name: "Tovrel" };

/** The note "Copy check" keeps two versions, so the seeded edit of it can be opened and undone. */
function seedVersions(area: ActivityArea, state: AreaState): void {
  const now = area.now();
  const at = (hoursAgo: number) => new Date(now - hoursAgo * 3_600_000).toISOString();
  state.versions.set("ast_copy_check", [
    {
      ref: "v_copy_2",
      commit: "v_copy_2",
      time: at(2),
      message: "Changed the data",
      actor: "usr_ada",
      actor_name: "Ada Park",
      job_id: null,
      content: { data: "Check the hero copy.\nCheck the pricing copy.\nCheck the footer copy." },
    },
    {
      ref: "v_copy_1",
      commit: "v_copy_1",
      time: at(30),
      message: "Created the cell",
      actor: DEV_USER_ID,
      actor_name: "Dev User",
      job_id: null,
      content: { data: "Check the hero copy.\nCheck the footer copy." },
    },
  ]);
}

/** Three weeks of the Acme world, every lane and field, relative to the service clock. */
function seedTimeline(area: ActivityArea, timelines: Map<string, KeptEntry[]>, quiet: Map<string, { atMs: number; reruns: number }[]>): void {
  const now = area.now();
  const at = (daysAgo: number, hour: number) => {
    const day = new Date(now - daysAgo * DAY_MS);
    day.setUTCHours(hour, 0, 0, 0);
    return Math.min(day.getTime(), now - 60_000);
  };
  const add = (sceneId: string, daysAgo: number, hour: number, entry: Json) => {
    const list = timelines.get(sceneId) ?? [];
    list.push({ ...entry, id: `seed_${sceneId}_${list.length}`, atMs: at(daysAgo, hour), sceneId });
    timelines.set(sceneId, list);
  };
  const copy = { id: "ast_copy_check", name: "Copy check" };
  const milestones = { id: "ast_milestones", name: "Milestones" };
  const checklist = { id: "ast_checklist", name: "Launch checklist" };

  add("scn_launch", 0, 9, { lane: "news", weight: 9, who: { ...ADA, via: "hand" }, did: "edited", times: 2, cells: [{ ...copy, from: "v_copy_1", to: "v_copy_2" }], detail: { kind: "lines", added: ["Check the pricing copy."], more: 0 } });
  add("scn_launch", 0, 8, { lane: "news", weight: 6, who: { ...DEV, via: "job" }, job: { id: "job_launch_copy", title: "Tighten the launch copy", prompt: "Make the hero shorter", runs: 1 }, cells: [{ ...checklist, made: true }, milestones], reads: [copy, milestones, checklist], services: ["Mail"], credits: 2.4, ripples: [{ cell: milestones, now: "2 rows", runs: 3 }] });
  add("scn_launch", 0, 7, { lane: "automation", weight: 1, who: { ...SYSTEM, via: "schedule" }, job: { id: "job_digest", title: "Weekly digest", runs: 2 }, cells: [milestones], reads: [milestones] });
  add("scn_ops", 0, 6, { lane: "automation", weight: 1, who: { ...SYSTEM, via: "data" }, rows: 1234, cells: [{ id: "ast_schedule_job_ops_report", name: "Queue report" }] });
  add("scn_launch", 0, 5, { lane: "setup", weight: 1, who: { ...DEV, via: "hand" }, did: "moved", cells: [checklist] });
  add("scn_launch", 0, 4, { lane: "quiet", weight: 0, who: { ...ADA, via: "hand" }, did: "edited", times: 2, cells: [copy] });
  add("scn_website", 1, 15, { lane: "news", weight: 4, who: { ...ADA, via: "view" }, did: "wrote", cells: [copy], detail: { kind: "text", text: "A new footer line" } });
  add("scn_launch", 1, 14, { lane: "news", weight: 3, who: { ...DEV, via: "mcp" }, job: { id: "job_outside", title: "Sort the milestones" }, cells: [milestones], detail: { rows: [{ label: "Due", from: "Mon", to: "Tue" }] } });
  add("scn_ops", 2, 10, { lane: "news", weight: 2, who: { ...ADA, via: "schedule" }, job: { id: "job_ops_report", title: "Queue report", runs: 3, programs: [{ title: "Collect", runs: 3 }, { title: "Send", runs: 3 }] }, cells: [{ id: "ast_schedule_job_ops_report", name: "Queue report" }] });
  for (let i = 0; i < 5; i += 1)
    add("scn_launch", 3, 9 + i, { lane: "news", weight: i, who: { ...(i % 2 ? ADA : DEV), via: "hand" }, did: ["edited", "shared", "removed", "archived", "edited", "wrote"][i], cells: [i % 2 ? milestones : checklist] });
  add("scn_launch", 5, 11, { lane: "automation", weight: 1, who: { ...SYSTEM, via: "schedule" }, job: { id: "job_digest", title: "Weekly digest" }, cells: [] });
  for (let week = 1; week <= 2; week += 1)
    for (let i = 0; i < 4 + week * 3; i += 1)
      add(i % 2 ? "scn_website" : "scn_launch", 7 * week + (i % 5), 10 + (i % 6), {
        lane: "news",
        weight: i,
        who: { ...(i % 3 ? ADA : DEV), via: "hand" },
        did: "edited",
        cells: [i % 2 ? copy : milestones],
        credits: week === 1 ? 0.5 : 0,
      });
  add("scn_launch", 9, 12, { lane: "automation", weight: 1, who: { ...SYSTEM, via: "data" }, rows: 40, cells: [milestones] });
  add("scn_launch", 20, 12, { lane: "news", weight: 1, who: { ...ADA, via: "hand" }, did: "edited", cells: [copy] });
  quiet.set("scn_launch", [
    { atMs: at(0, 3), reruns: 4 },
    { atMs: at(2, 3), reruns: 1 },
  ]);
}

// --- test controls' bodies, checked here where the records are known ---

function timeOf(area: ActivityArea, spec: Json): number {
  if (typeof spec.at === "string" && Number.isFinite(Date.parse(spec.at))) return Date.parse(spec.at);
  const daysAgo = typeof spec.daysAgo === "number" ? spec.daysAgo : 0;
  const hoursAgo = typeof spec.hoursAgo === "number" ? spec.hoursAgo : 0;
  if (typeof spec.hour === "number") {
    const day = new Date(area.now() - daysAgo * DAY_MS);
    day.setUTCHours(spec.hour, 0, 0, 0);
    return day.getTime();
  }
  return area.now() - daysAgo * DAY_MS - hoursAgo * 3_600_000;
}

export function activityControls(area: ActivityArea, store: () => Store) {
  const ownerCell = (cellId: unknown) => {
    const found = typeof cellId === "string" ? store().findCell(DEV_USER_ID, cellId) : null;
    if (!found) throw new NotFound("no such cell");
    return found;
  };
  return {
    replaceVersions(body: Json): { refs: string[] } {
      const cell = ownerCell(body.cellId);
      if (!Array.isArray(body.versions) || !body.versions.every(isObject)) throw new BadRequest("versions must be a list of objects");
      const versions = (body.versions).map((spec): StoredVersion => {
        const ref = typeof spec.ref === "string" ? spec.ref : newRef();
        return {
          ref,
          commit: typeof spec.commit === "string" ? spec.commit : ref,
          time: new Date(timeOf(area, spec)).toISOString(),
          message: typeof spec.message === "string" ? spec.message : "Changed the data",
          actor: typeof spec.actor === "string" ? spec.actor : DEV_USER_ID,
          actor_name: typeof spec.actor_name === "string" ? spec.actor_name : undefined,
          job_id: typeof spec.job_id === "string" ? spec.job_id : null,
          job_title: typeof spec.job_title === "string" ? spec.job_title : undefined,
          job_status: typeof spec.job_status === "string" ? spec.job_status : undefined,
          job_model: typeof spec.job_model === "string" ? spec.job_model : undefined,
          job_cost: typeof spec.job_cost === "number" ? spec.job_cost : undefined,
          content: spec.content === null ? null : isObject(spec.content) ? (spec.content as VersionContent) : contentOf(cell.fields),
        };
      });
      area.replaceVersions(cell.id, versions, isObject(body.liveWriter) && typeof body.liveWriter.title === "string" ? { title: body.liveWriter.title } : null);
      return { refs: versions.map((v) => v.ref) };
    },
    writeAs(body: Json): { ref: string } {
      const cell = ownerCell(body.cellId);
      if (!isObject(body.fields)) throw new BadRequest("fields must be an object");
      const actor = isObject(body.actor) && typeof body.actor.id === "string" ? { id: body.actor.id, name: typeof body.actor.name === "string" ? body.actor.name : "" } : { id: null, name: "Tovrel" };
      const updated = store().updateCell(DEV_USER_ID, cell.sceneId, cell.id, { fields: body.fields });
      const message = typeof body.message === "string" ? body.message : changeMessage(updated);
      return { ref: area.keep(updated, cell.sceneId, actor, message, false, isObject(body.job) ? body.job : undefined).ref };
    },
    replaceTimeline(body: Json): { ok: true } {
      if (typeof body.sceneId !== "string") throw new BadRequest("sceneId is required");
      if (!Array.isArray(body.entries) || !body.entries.every(isObject)) throw new BadRequest("entries must be a list of objects");
      const sceneId = body.sceneId;
      const entries = (body.entries).map((spec, index): KeptEntry => {
        const { at: _at, daysAgo: _days, hoursAgo: _hours, hour: _hour, ...entry } = spec;
        return { ...entry, id: typeof spec.id === "string" ? spec.id : `t_${index}`, atMs: timeOf(area, spec), sceneId: typeof spec.sceneId === "string" ? spec.sceneId : sceneId };
      });
      const quiet = (Array.isArray(body.quiet) ? body.quiet.filter(isObject) : []).map((q) => ({ atMs: timeOf(area, q), reruns: typeof q.reruns === "number" ? q.reruns : 0 }));
      area.replaceTimeline(sceneId, entries, quiet);
      return { ok: true };
    },
  };
}
