// The in-memory workspace: users, scenes with their cells, jobs, members and layers, arrivals, and
// one change log per scene. Everything a route answers comes from here; routes only parse and check.
import { randomBytes } from "node:crypto";
import { ChangeLog } from "./changeLog.ts";
import type { Arrival, Cell, Job, Json, Layer, Membership, Role, Scene, SceneDelta, User } from "./records.ts";
import { cellRecord, demoSeed, type Seed } from "./seed.ts";

interface SceneState {
  scene: Scene;
  cells: Map<string, Cell>;
  jobs: Job[];
  members: Membership[];
  layers: Layer[];
  log: ChangeLog;
}

export class NotFound extends Error {}
export class BadRequest extends Error {}
export class Forbidden extends Error {}
/** A refusal whose body carries more than the error text, for the client to act on. */
export class Refusal extends Error {
  constructor(
    message: string,
    readonly extra: Json,
  ) {
    super(message);
  }
}
export class Conflict extends Error {}

export interface SceneChange {
  upsert?: Json[];
  remove?: string[];
  scene?: Json;
}

type SceneListener = (sceneId: string) => void;
type MembershipListener = (userId: string) => void;

const SCENE_PATCH_KEYS: Record<string, keyof Scene> = {
  name: "name",
  description: "description",
  iconName: "icon_name",
  icon_name: "icon_name",
  iconUrl: "icon_url",
  icon_url: "icon_url",
  tint: "tint",
  isVisibleToOrg: "is_visible_to_org",
  is_visible_to_org: "is_visible_to_org",
  pinned: "pinned",
  notifyOnComplete: "notify_on_complete",
  notify_on_complete: "notify_on_complete",
  settings: "settings",
  slug: "slug",
  isArchived: "is_archived",
  is_archived: "is_archived",
  needs_you: "needs_you",
  running: "running",
};

const CLOSED_JOB = new Set(["completed", "failed", "cancelled", "done", "succeeded"]);

/** Marked done by a person, else finished by its status; "Reopen" marks a finished job not done. */
const NOTE_TYPES = new Set(["tovrel/note", "tovrel/notes", "note"]);

// Tiles draw a note from its document view, while editors write `fields.content`: every write
// refreshes the view so the tile never shows stale or missing text. A note shown as some other
// view (a web page, say) keeps it.
function withNoteText(cell: Cell): Cell {
  const content = isObject(cell.fields) ? cell.fields.content : undefined;
  if (!NOTE_TYPES.has(cell.type) || typeof content !== "string") return cell;
  const view = isObject(cell.widget_data) ? cell.widget_data : {};
  if (view.type !== undefined && view.type !== "document") return cell;
  return { ...cell, widget_data: { ...view, type: "document", content } };
}

export function jobIsDone(job: Job): boolean {
  return job.is_done ?? CLOSED_JOB.has(job.status);
}

/** Which list a job belongs to by who started it. */
export function jobArea(job: Job): "runs" | "activity" | "work" {
  if (job.origin === "schedule") return "runs";
  if (job.origin === "mcp" || job.origin === "system") return "activity";
  return "work";
}

export function jobVisibleTo(userId: string, job: Job): boolean {
  return !job.layer_id || job.user_id === userId;
}

export function newId(prefix: string): string {
  return prefix + randomBytes(9).toString("base64url").replace(/[^A-Za-z0-9]/g, "x");
}

export function slugify(name: string): string {
  const slug = name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 60);
  return slug || "scene";
}

export class Store {
  private readonly users = new Map<string, User>();
  private readonly scenes = new Map<string, SceneState>();
  private arrivalList: Arrival[];
  private readonly epoch = randomBytes(3).toString("hex");
  private readonly sceneListeners = new Set<SceneListener>();
  private readonly membershipListeners = new Set<MembershipListener>();

  constructor(seed: Seed = demoSeed()) {
    for (const user of seed.users) this.users.set(user.id, { ...user });
    for (const entry of seed.scenes) {
      this.scenes.set(entry.scene.id, {
        scene: structuredClone(entry.scene),
        cells: new Map(entry.cells.map((cell) => [cell.id, withNoteText(structuredClone(cell))])),
        jobs: structuredClone(entry.jobs),
        members: structuredClone(entry.members),
        layers: structuredClone(entry.layers),
        log: new ChangeLog(this.epoch),
      });
    }
    this.arrivalList = structuredClone(seed.arrivals);
  }

  onSceneChange(listener: SceneListener): () => void {
    this.sceneListeners.add(listener);
    return () => this.sceneListeners.delete(listener);
  }

  onMembershipChange(listener: MembershipListener): () => void {
    this.membershipListeners.add(listener);
    return () => this.membershipListeners.delete(listener);
  }

  notifyMemberships(userId?: string): void {
    const targets = userId ? [userId] : [...this.users.keys()];
    for (const id of targets) for (const listener of this.membershipListeners) listener(id);
  }

  user(id: string): User | undefined {
    return this.users.get(id);
  }

  setLanguage(userId: string, language: unknown): User {
    const user = this.users.get(userId);
    if (!user) throw new NotFound("no such user");
    if (typeof language === "string" && language) user.language = language;
    else delete user.language;
    return { ...user };
  }

  // --- access ---

  private state(id: string): SceneState {
    const state = this.scenes.get(id);
    if (!state) throw new NotFound("scene not found");
    return state;
  }

  private chain(id: string): SceneState[] {
    const chain: SceneState[] = [];
    for (let at = this.scenes.get(id); at && chain.length < 32; at = at.scene.parent_id ? this.scenes.get(at.scene.parent_id) : undefined)
      chain.push(at);
    return chain;
  }

  private roleIn(userId: string, sceneId: string): Role | null {
    for (const state of this.chain(sceneId)) {
      const member = state.members.find((m) => m.userId === userId);
      if (member) return member.role;
    }
    return null;
  }

  // A scene the user may not see answers as missing, so ids of other people's scenes leak nothing.
  private visible(userId: string, sceneId: string): SceneState {
    const state = this.state(sceneId);
    if (!this.roleIn(userId, sceneId)) throw new NotFound("scene not found");
    return state;
  }

  checkVisible(userId: string, sceneId: string): void {
    this.visible(userId, sceneId);
  }

  creatorOf(sceneId: string): string | null {
    return this.scenes.get(sceneId)?.scene.created_by ?? null;
  }

  /** The world (root scene) a visible scene belongs to. */
  worldOf(userId: string, sceneId: string): string {
    this.visible(userId, sceneId);
    const chain = this.chain(sceneId);
    return chain[chain.length - 1].scene.id;
  }

  canSee(userId: string, sceneId: string): boolean {
    return this.scenes.has(sceneId) && this.roleIn(userId, sceneId) !== null;
  }

  sceneView(userId: string, sceneId: string): Json {
    const { scene } = this.visible(userId, sceneId);
    const role = this.roleIn(userId, sceneId);
    const view: Json = { ...structuredClone(scene), mine: scene.created_by === userId };
    if (role && role !== "guest") view.user_role = role;
    return view;
  }

  // --- worlds and scenes ---

  worlds(userId: string): Json[] {
    const roots = [...this.scenes.values()].filter((s) => s.scene.parent_id === null);
    return roots.flatMap((s) => {
      if (this.roleIn(userId, s.scene.id)) return [this.sceneView(userId, s.scene.id)];
      // A guest of one scene sees the world it sits in, but holds no role there.
      const guestHere = [...this.scenes.values()].some(
        (other) => other.scene.root_scene_id === s.scene.id && other.members.some((m) => m.userId === userId),
      );
      return guestHere ? [{ ...structuredClone(s.scene), mine: false }] : [];
    });
  }

  descendants(userId: string, sceneId: string, includeArchived: boolean): Json[] {
    // A world's guest of one scene walks the world too, but sees only the scenes they are in.
    const guestWorld = !this.roleIn(userId, sceneId) && this.worlds(userId).some((w) => w.id === sceneId);
    if (!guestWorld) this.visible(userId, sceneId);
    const out: Json[] = [];
    const walk = (parent: string, depth: number) => {
      if (depth > 16) return;
      for (const state of this.scenes.values()) {
        if (state.scene.parent_id !== parent) continue;
        if (state.scene.is_archived && !includeArchived) continue;
        if (this.roleIn(userId, state.scene.id)) out.push(this.sceneView(userId, state.scene.id));
        walk(state.scene.id, depth + 1);
      }
    };
    walk(sceneId, 0);
    return out;
  }

  private directChildren(userId: string, sceneId: string): Json[] {
    return [...this.scenes.values()]
      .filter((s) => s.scene.parent_id === sceneId && !s.scene.is_archived)
      .sort((a, b) => a.scene.sort_order - b.scene.sort_order)
      .map((s) => this.sceneView(userId, s.scene.id));
  }

  private uniqueSlug(name: string, rootId: string | null, skipId?: string): string {
    const base = slugify(name);
    const taken = new Set(
      [...this.scenes.values()]
        .filter((s) => s.scene.id !== skipId && (rootId === null ? s.scene.parent_id === null : s.scene.root_scene_id === rootId))
        .flatMap((s) => [s.scene.slug, ...s.scene.former_slugs]),
    );
    let slug = base;
    for (let n = 2; taken.has(slug); n++) slug = `${base}-${n}`;
    return slug;
  }

  createScene(userId: string, body: Json): Json {
    const name = typeof body.name === "string" ? body.name.trim() : "";
    if (!name) throw new BadRequest("name is required");
    const parentId = typeof body.parentId === "string" ? body.parentId : typeof body.parent_id === "string" ? body.parent_id : null;
    let rootId: string;
    if (parentId) {
      const parent = this.visible(userId, parentId);
      if (this.chain(parentId).length >= 3) throw new BadRequest("scenes nest at most three levels deep");
      rootId = parent.scene.root_scene_id;
    } else rootId = "";
    const id = newId("scn_");
    const now = new Date().toISOString();
    const scene: Scene = {
      id,
      name,
      slug: this.uniqueSlug(name, parentId ? rootId : null),
      former_slugs: [],
      description: typeof body.description === "string" ? body.description : "",
      parent_id: parentId,
      root_scene_id: parentId ? rootId : id,
      sort_order: this.scenes.size,
      pinned: true,
      is_archived: false,
      created_by: userId,
      guest_count: 0,
      is_visible_to_org: true,
      last_activity_at: now,
      updated_at: now,
      icon_name: typeof body.iconName === "string" ? body.iconName : null,
      icon_url: typeof body.iconUrl === "string" ? body.iconUrl : null,
      tint: typeof body.tint === "string" ? body.tint : null,
      needs_you: null,
      running: null,
      notify_on_complete: false,
      settings: { requireApproval: false, privateScenes: false },
    };
    const layers: Layer[] = [
      { id: newId("lyr_"), kind: "public", slug: "shared", name: "Public", keep_when_empty: false },
      { id: newId("lyr_"), kind: "personal", slug: `private-${userId}`, name: "Private", keep_when_empty: false },
    ];
    this.scenes.set(id, {
      scene,
      cells: new Map(),
      jobs: [],
      members: parentId ? [] : [{ userId, role: "owner" }],
      layers,
      log: new ChangeLog(this.epoch),
    });
    if (!parentId) this.notifyMemberships(userId);
    return this.sceneView(userId, id);
  }

  updateScene(userId: string, sceneId: string, patch: Json): Json {
    const state = this.visible(userId, sceneId);
    // Whoever makes a scene private keeps it: they join its own list with the role they had.
    const role = this.roleIn(userId, sceneId);
    if ((patch.isVisibleToOrg === false || patch.is_visible_to_org === false) && role && role !== "guest" && !state.members.some((m) => m.userId === userId))
      state.members.push({ userId, role });
    this.change(sceneId, { scene: patch });
    return this.sceneView(userId, sceneId);
  }

  // --- cells and the change log ---

  // Counts and lists leave out the private jobs of other people; the count of those is all they see.
  private jobCounts(userId: string, jobs: Job[]): Json {
    const seen = jobs.filter((j) => jobVisibleTo(userId, j));
    const work = seen.filter((j) => !j.schedule && !j.is_archived && jobArea(j) === "work");
    const open = work.filter((j) => !jobIsDone(j)).length;
    return {
      open,
      done: work.length - open,
      blocked: work.filter((j) => j.blocked_on).length,
      runs: seen.filter((j) => j.origin === "schedule" && !j.is_archived).length,
      activity: seen.filter((j) => jobArea(j) === "activity" && !j.is_archived).length,
      archived: seen.filter((j) => j.is_archived).length,
      privateHidden: jobs.length - seen.length,
    };
  }

  private jobsFor(userId: string, state: SceneState): Job[] {
    return state.jobs.filter((j) => jobVisibleTo(userId, j)).map((j) => structuredClone(j));
  }

  // --- jobs: the records; the jobs and schedules areas keep the rules ---

  /** The scene's own list of jobs, live: areas change it and then call `jobsChanged`. */
  sceneJobs(sceneId: string): Job[] {
    return this.state(sceneId).jobs;
  }

  /** The job and its scene, when the user may see both. */
  findJob(userId: string, jobId: string): { sceneId: string; job: Job } | null {
    for (const state of this.scenes.values()) {
      const job = state.jobs.find((j) => j.id === jobId);
      if (job) return this.canSee(userId, state.scene.id) && jobVisibleTo(userId, job) ? { sceneId: state.scene.id, job } : null;
    }
    return null;
  }

  /** Records that the scene's jobs changed, so fetches and the scene stream carry the new list. */
  jobsChanged(sceneId: string): string {
    const state = this.state(sceneId);
    state.scene.last_activity_at = new Date().toISOString();
    const head = state.log.record({ changed: [], removed: [], scene: true });
    for (const listener of this.sceneListeners) listener(sceneId);
    return head;
  }

  private snapshotDelta(userId: string, state: SceneState): SceneDelta {
    return {
      kind: "snapshot",
      head: state.log.head,
      assets: { changed: this.cellsFor(userId, state), removed: [] },
      scene: this.sceneView(userId, state.scene.id),
      members: this.members(userId, state.scene.id, true),
      jobs: this.jobsFor(userId, state),
      jobCounts: this.jobCounts(userId, state.jobs),
      children: this.directChildren(userId, state.scene.id),
    };
  }

  // Other people's private layers are theirs alone.
  private cellsFor(userId: string, state: SceneState): Cell[] {
    return [...state.cells.values()]
      .filter((cell) => !cell.layer_slug?.startsWith("private-") || cell.layer_slug === `private-${userId}`)
      .map((cell) => structuredClone(cell));
  }

  head(sceneId: string): string {
    return this.state(sceneId).log.head;
  }

  // The changes since `since`, or a snapshot when there is no `since` or the log does not know it.
  fetch(userId: string, sceneId: string, since?: string | null): SceneDelta {
    const state = this.visible(userId, sceneId);
    const changes = since ? state.log.since(since) : null;
    if (!changes) return this.snapshotDelta(userId, state);
    const visibleIds = new Set(this.cellsFor(userId, state).map((cell) => cell.id));
    const delta: SceneDelta = {
      kind: "delta",
      head: state.log.head,
      assets: {
        changed: changes.changed.filter((id) => visibleIds.has(id)).map((id) => structuredClone(state.cells.get(id)!)),
        // A cell moved into someone else's private layer disappears for this user.
        removed: [...changes.removed, ...changes.changed.filter((id) => state.cells.has(id) && !visibleIds.has(id))],
      },
    };
    if (changes.scene) {
      delta.scene = this.sceneView(userId, sceneId);
      delta.jobs = this.jobsFor(userId, state);
      delta.jobCounts = this.jobCounts(userId, state.jobs);
    }
    return delta;
  }

  full(userId: string, sceneId: string): Json {
    const delta = this.fetch(userId, sceneId);
    return {
      ...delta.scene,
      assets: delta.assets.changed,
      members: delta.members,
      jobs: delta.jobs,
      jobCounts: delta.jobCounts,
      scenes: delta.children,
      state_hash: delta.head,
    };
  }

  // Applies one change to a scene and records it: `upsert` merges onto a known cell or adds a new
  // one, `remove` deletes cells, `scene` overwrites scene fields. Answers the new head.
  change(sceneId: string, change: SceneChange): string {
    const state = this.state(sceneId);
    const now = new Date().toISOString();
    const changed: string[] = [];
    const removed: string[] = [];
    for (const patch of change.upsert ?? []) {
      const id = typeof patch.id === "string" && patch.id ? patch.id : newId("ast_");
      const before = state.cells.get(id);
      const next: Cell = { ...(before ?? cellRecord(id, now)), ...patch, id, updated_at: now };
      if ("fields" in patch) next.content_updated_at = now;
      state.cells.set(id, withNoteText(next));
      changed.push(id);
    }
    for (const id of change.remove ?? []) if (state.cells.delete(id)) removed.push(id);
    let sceneChanged = false;
    if (change.scene) sceneChanged = this.patchScene(state, change.scene, now);
    state.scene.last_activity_at = now;
    const head = state.log.record({ changed, removed, scene: sceneChanged });
    for (const listener of this.sceneListeners) listener(sceneId);
    return head;
  }

  // A handle the user chose: lower-case letters, digits and "-", free in its world; the old one
  // keeps opening the scene.
  private setSlug(state: SceneState, value: unknown): void {
    const slug = typeof value === "string" ? value.trim().toLowerCase() : "";
    if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(slug)) throw new BadRequest("a handle holds only letters, digits and single dashes");
    if (slug === state.scene.slug) return;
    const root = state.scene.parent_id ? state.scene.root_scene_id : null;
    const taken = [...this.scenes.values()].some(
      (s) =>
        s.scene.id !== state.scene.id &&
        (root === null ? s.scene.parent_id === null : s.scene.root_scene_id === root && s.scene.parent_id !== null) &&
        (s.scene.slug === slug || s.scene.former_slugs.includes(slug)),
    );
    if (taken) throw new Conflict("that handle is taken in this world");
    state.scene.former_slugs = [state.scene.slug, ...state.scene.former_slugs.filter((s) => s !== slug)];
    state.scene.slug = slug;
  }

  private patchScene(state: SceneState, patch: Json, now: string): boolean {
    const scene = state.scene as unknown as Json;
    let touched = false;
    for (const [key, value] of Object.entries(patch)) {
      const field = SCENE_PATCH_KEYS[key];
      if (!field) continue;
      if (field === "name") {
        const name = typeof value === "string" ? value.trim() : "";
        if (!name) throw new BadRequest("name must not be empty");
        const root = state.scene.parent_id ? state.scene.root_scene_id : null;
        const slug = this.uniqueSlug(name, root, state.scene.id);
        if (slug !== state.scene.slug) {
          state.scene.former_slugs = [state.scene.slug, ...state.scene.former_slugs.filter((s) => s !== slug)];
          state.scene.slug = slug;
        }
      }
      if (field === "slug") {
        this.setSlug(state, value);
        touched = true;
        continue;
      }
      if (field === "settings") {
        if (!isObject(value)) throw new BadRequest("settings must be an object");
        // Settings arrive one at a time; the others stay as they are.
        state.scene.settings = { ...state.scene.settings, ...value };
        if (typeof value.pinned === "boolean") state.scene.pinned = value.pinned;
        touched = true;
        continue;
      }
      if (field === "is_archived" && typeof value !== "boolean") throw new BadRequest("isArchived must be true or false");
      scene[field] = value;
      touched = true;
    }
    if (touched) state.scene.updated_at = now;
    return touched;
  }

  cell(userId: string, sceneId: string, cellId: string): Cell {
    const state = this.visible(userId, sceneId);
    const cell = state.cells.get(cellId);
    if (!cell || !this.cellsFor(userId, state).some((c) => c.id === cellId)) throw new NotFound("cell not found");
    return structuredClone(cell);
  }

  createCell(userId: string, sceneId: string, body: Json): Cell {
    this.visible(userId, sceneId);
    let patch: Json;
    if (typeof body.from === "string") {
      const [sourceId] = body.from.split("/");
      const source = this.findCell(userId, sourceId);
      if (!source) throw new BadRequest("unknown part source");
      patch = { type: source.type, name: `${source.name} (part)`, fields: structuredClone(source.fields) };
    } else {
      const type = typeof body.type === "string" ? body.type : "";
      if (!type) throw new BadRequest("type is required");
      patch = {
        type,
        name: typeof body.name === "string" ? body.name : "",
        description: typeof body.description === "string" ? body.description : "",
        external_id: typeof body.externalId === "string" ? body.externalId : "",
        metadata: isObject(body.metadata) ? body.metadata : {},
      };
      if (isObject(body.metadata) && typeof body.metadata.content === "string") patch.fields = { content: body.metadata.content };
    }
    if (isObject(body.view_config)) patch.view_config = body.view_config;
    const id = newId("ast_");
    this.change(sceneId, { upsert: [{ ...patch, id }] });
    return this.cell(userId, sceneId, id);
  }

  updateCell(userId: string, sceneId: string, cellId: string, body: Json): Cell {
    const cell = this.cell(userId, sceneId, cellId);
    const patch: Json = { id: cellId };
    if (isObject(body.fields)) patch.fields = { ...cell.fields, ...body.fields };
    if (typeof body.name === "string") patch.name = body.name;
    if (isObject(body.view_config)) patch.view_config = body.view_config;
    this.change(sceneId, { upsert: [patch] });
    return this.cell(userId, sceneId, cellId);
  }

  reorder(userId: string, sceneId: string, updates: unknown): void {
    if (!Array.isArray(updates)) throw new BadRequest("updates must be a list");
    const patches = updates.map((update) => {
      if (!isObject(update) || typeof update.asset_id !== "string" || !isObject(update.view_config))
        throw new BadRequest("each update needs asset_id and view_config");
      this.cell(userId, sceneId, update.asset_id);
      return { id: update.asset_id, view_config: update.view_config };
    });
    this.change(sceneId, { upsert: patches });
  }

  setLayer(userId: string, sceneId: string, cellId: string, layer: unknown): { layer_slug: string | null; layer_value: string | null } {
    const state = this.visible(userId, sceneId);
    this.cell(userId, sceneId, cellId);
    let slug: string | null;
    if (layer === null || layer === undefined || layer === "" || layer === "team") slug = null;
    else if (layer === "mine") slug = `private-${userId}`;
    else if (layer === "shared") slug = "shared";
    else if (typeof layer === "string" && state.layers.some((l) => (l.kind === "custom" || l.kind === "side") && l.slug === layer))
      slug = layer;
    else throw new BadRequest("unknown layer");
    const value = typeof layer === "string" && layer ? layer : null;
    this.change(sceneId, { upsert: [{ id: cellId, layer_slug: slug, layer_value: value }] });
    return { layer_slug: slug, layer_value: value };
  }

  removeCell(userId: string, sceneId: string, cellId: string): void {
    this.cell(userId, sceneId, cellId);
    this.change(sceneId, { remove: [cellId] });
  }

  findCell(userId: string, cellId: string): (Cell & { sceneId: string }) | null {
    for (const state of this.scenes.values()) {
      const cell = state.cells.get(cellId);
      if (cell && this.roleIn(userId, state.scene.id) && this.cellsFor(userId, state).some((c) => c.id === cellId))
        return { ...structuredClone(cell), sceneId: state.scene.id };
    }
    return null;
  }

  // --- arranging scenes: move, copy, share, delete ---

  private people(chain: SceneState[]): Map<string, Json> {
    const out = new Map<string, Json>();
    for (const state of chain)
      for (const member of state.members) {
        const user = this.users.get(member.userId);
        if (user && !out.has(user.id)) out.set(user.id, { id: user.id, name: user.name, email: user.email, outside: member.role === "guest" });
      }
    return out;
  }

  private subtree(sceneId: string): SceneState[] {
    const out: SceneState[] = [this.state(sceneId)];
    for (let i = 0; i < out.length && out.length < 10_000; i++)
      for (const state of this.scenes.values()) if (state.scene.parent_id === out[i].scene.id) out.push(state);
    return out;
  }

  private height(sceneId: string): number {
    const below = (id: string, depth: number): number => {
      if (depth > 16) return 0;
      let most = 0;
      for (const state of this.scenes.values())
        if (state.scene.parent_id === id && !state.scene.is_archived) most = Math.max(most, 1 + below(state.scene.id, depth + 1));
      return most;
    };
    return below(sceneId, 0);
  }

  private mayArrange(userId: string, sceneId: string): void {
    const role = this.roleIn(userId, sceneId);
    if (role !== "owner" && role !== "admin" && role !== "member") throw new Forbidden("you may not arrange scenes here");
  }

  // Moves a scene under another parent. A move that changes who can see the scene is refused
  // with the people it would change until the caller confirms (within a world) or grants access
  // (to another world).
  moveScene(userId: string, sceneId: string, body: Json): Json {
    const state = this.visible(userId, sceneId);
    if (!state.scene.parent_id) throw new BadRequest("a world cannot be moved");
    if (typeof body.target_parent_id !== "string") throw new BadRequest("target_parent_id is required");
    const target = this.visible(userId, body.target_parent_id);
    this.mayArrange(userId, sceneId);
    this.mayArrange(userId, target.scene.id);
    const withinWorld = body.within_world === true;
    const targetRoot = target.scene.parent_id ? target.scene.root_scene_id : target.scene.id;
    if (withinWorld && targetRoot !== state.scene.root_scene_id) throw new BadRequest("the target is in another world");
    if (!withinWorld && targetRoot !== state.scene.root_scene_id && this.directChildren(userId, sceneId).length > 0)
      throw new BadRequest("It holds scenes: move them out first");
    if (this.subtree(sceneId).some((s) => s.scene.id === target.scene.id)) throw new BadRequest("a scene cannot move into itself");
    if (this.chain(target.scene.id).length + 1 + this.height(sceneId) > 4) throw new BadRequest("scenes nest at most three levels deep");
    if (body.order !== undefined && !(Array.isArray(body.order) && body.order.every((id) => typeof id === "string")))
      throw new BadRequest("order must be a list of scene ids");

    const before = this.people(this.chain(sceneId));
    const after = this.people([state, ...this.chain(target.scene.id)]);
    const gains = [...after.values()].filter((p) => !before.has(p.id as string));
    const losses = [...before.values()].filter((p) => !after.has(p.id as string));
    if (withinWorld && (gains.length || losses.length) && body.confirm !== true)
      throw new Refusal("moving it changes who can see it", { audience: { gains, losses } });
    if (!withinWorld && losses.length && body.grant_access !== true)
      throw new Refusal("some people would lose access", { would_lose_access: losses });
    if (!withinWorld && body.grant_access === true)
      for (const person of losses) target.members.push({ userId: person.id as string, role: "member" });

    if (targetRoot !== state.scene.root_scene_id)
      for (const moved of this.subtree(sceneId)) {
        moved.scene.root_scene_id = targetRoot;
        moved.scene.slug = this.uniqueSlug(moved.scene.name, targetRoot, moved.scene.id);
        moved.scene.former_slugs = [];
      }
    state.scene.parent_id = target.scene.id;
    state.scene.pinned = true;
    if (Array.isArray(body.order)) {
      const order = body.order;
      for (const child of this.scenes.values())
        if (child.scene.parent_id === target.scene.id && order.includes(child.scene.id)) child.scene.sort_order = order.indexOf(child.scene.id);
    } else state.scene.sort_order = Math.min(0, ...[...this.scenes.values()].filter((c) => c.scene.parent_id === target.scene.id).map((c) => c.scene.sort_order)) - 1;
    this.change(sceneId, { scene: {} });
    return this.sceneView(userId, sceneId);
  }

  copyScene(userId: string, sceneId: string, body: Json): Json {
    const source = this.visible(userId, sceneId);
    if (typeof body.target_world_id !== "string") throw new BadRequest("target_world_id is required");
    const world = this.visible(userId, body.target_world_id);
    if (world.scene.parent_id) throw new BadRequest("target_world_id must name a world");
    this.mayArrange(userId, world.scene.id);
    const copy = this.createScene(userId, { name: source.scene.name, parentId: world.scene.id, iconName: source.scene.icon_name, tint: source.scene.tint });
    const state = this.state(copy.id as string);
    for (const cell of source.cells.values()) {
      const id = newId("ast_");
      state.cells.set(id, { ...structuredClone(cell), id });
    }
    return this.sceneView(userId, state.scene.id);
  }

  shareLink(userId: string, sceneId: string, origin: string): { url: string } {
    this.visible(userId, sceneId);
    return { url: `${origin}/share/scene/${encodeURIComponent(sceneId)}/${newId("shr_")}` };
  }

  deleteScene(userId: string, sceneId: string): void {
    const state = this.visible(userId, sceneId);
    if (!state.scene.parent_id) throw new BadRequest("a world cannot be deleted here");
    this.mayArrange(userId, sceneId);
    for (const gone of this.subtree(sceneId)) this.scenes.delete(gone.scene.id);
  }

  // --- members and layers ---

  /** The scene's own list of layers, live, once the user may see the scene: the layers area keeps the rules. */
  sceneLayers(userId: string, sceneId: string): Layer[] {
    return this.visible(userId, sceneId).layers;
  }

  /** The user's role in the scene (inherited from above), or null. */
  role(userId: string, sceneId: string): Role | null {
    return this.roleIn(userId, sceneId);
  }

  /** The scene's own member list, live, once the user may see the scene: the people area keeps the rules. */
  memberList(userId: string, sceneId: string): Membership[] {
    return this.visible(userId, sceneId).members;
  }

  /** The own list of the world a scene belongs to, once the user may see that scene. */
  worldList(userId: string, sceneId: string): { worldId: string; members: Membership[] } {
    this.visible(userId, sceneId);
    const world = this.chain(sceneId).at(-1)!;
    return { worldId: world.scene.id, members: world.members };
  }

  /** The world a scene belongs to: the top of its chain, whoever asks. */
  worldScene(sceneId: string): Scene {
    const chain = this.chain(sceneId);
    return chain[chain.length - 1].scene;
  }

  /** Every user, for looking people up by e-mail or GitHub name. */
  allUsers(): User[] {
    return [...this.users.values()];
  }

  members(userId: string, sceneId: string, inherited: boolean): Json[] {
    this.visible(userId, sceneId);
    const chain = inherited ? this.chain(sceneId) : [this.state(sceneId)];
    const seen = new Map<string, Json>();
    for (const state of chain) {
      for (const member of state.members) {
        if (seen.has(member.userId)) continue;
        const user = this.users.get(member.userId);
        if (!user) continue;
        seen.set(member.userId, {
          id: `mem_${state.scene.id}_${user.id}`,
          user_id: user.id,
          name: user.name,
          email: user.email,
          avatar_url: null,
          github_username: user.github_username ?? null,
          role: member.role,
          status: "active",
        });
      }
    }
    return [...seen.values()];
  }

  layerChrome(userId: string, sceneId: string): Json {
    const state = this.visible(userId, sceneId);
    const layers = state.layers.map((layer) =>
      layer.kind === "personal" ? { ...layer, slug: `private-${userId}` } : { ...layer },
    );
    const destinations: Json[] = [
      // A scene is published to its link only once it has a public layer.
      ...(state.layers.some((l) => l.kind === "public") ? [{ value: "shared", kind: "public", label: "Public", detail: "Anyone with the link" }] : []),
      { value: "team", kind: "team", label: "Team", detail: "Everyone in this scene" },
      ...state.layers
        .filter((l) => l.kind === "custom" || l.kind === "side")
        .map((l) => ({ value: l.slug, kind: l.kind, label: l.name, detail: "A layer of this scene" })),
      { value: "mine", kind: "personal", label: "Private", detail: "Only you" },
    ];
    return { layers, layerDestinations: destinations };
  }

  layerAudiences(userId: string, sceneId: string): Json {
    const state = this.visible(userId, sceneId);
    const people = this.members(userId, sceneId, true);
    const face = (m: Json) => ({ id: m.id, user_id: m.user_id, name: m.name, avatar_url: null });
    const team = { people: people.length, faces: people.map(face), anyone: false, groups: [] };
    const me = people.filter((m) => m.user_id === userId);
    const layers: Record<string, Json> = {};
    for (const layer of state.layers) {
      if (layer.kind === "public") layers[layer.id] = { people: people.length, faces: [], anyone: true, groups: [] };
      else if (layer.kind === "personal") layers[layer.id] = { people: 1, faces: me.map(face), anyone: false, groups: [] };
      else layers[layer.id] = team;
    }
    const role = this.roleIn(userId, sceneId);
    return { layers, shared: team, can_edit: role === "owner" || role === "admin" };
  }

  // --- arrivals and addresses ---

  arrivals(userId: string): Json[] {
    return this.arrivalList
      .filter((a) => a.userId === userId)
      .map((a) => {
        const scene = this.scenes.get(a.scene_id)?.scene;
        const world = this.scenes.get(a.world_id)?.scene;
        const item: Json = {
          scene_id: a.scene_id,
          world_id: a.world_id,
          world_name: world?.name ?? "",
          scene_name: scene?.name ?? "",
          scene_slug: a.scene_id === a.world_id ? null : (scene?.slug ?? null),
          added_at: a.added_at,
        };
        if (a.added_by_name) item.added_by_name = a.added_by_name;
        return item;
      });
  }

  markSeen(userId: string, id: string): void {
    this.arrivalList = this.arrivalList.filter((a) => a.userId !== userId || (a.scene_id !== id && a.world_id !== id));
  }

  // Resolves an in-app reference ("ast_x", "scn_x", "world/scene:Cell name", "world/scene/x_y").
  resolveAddress(userId: string, ref: string): { asset_id: string; world_slug: string; scene_slug: string } | null {
    const path = ref.split("?")[0].replace(/^\/+/, "").replace(/\/+$/, "");
    const placeOf = (sceneId: string, assetId: string) => {
      const scene = this.scenes.get(sceneId)!.scene;
      const world = this.scenes.get(scene.root_scene_id)!.scene;
      return { asset_id: assetId, world_slug: world.slug, scene_slug: scene.parent_id ? scene.slug : "" };
    };
    if (/^ast_[A-Za-z0-9]+$/.test(path)) {
      const cell = this.findCell(userId, path);
      return cell ? placeOf(cell.sceneId, cell.id) : null;
    }
    if (/^scn_[A-Za-z0-9]+$/.test(path)) {
      return this.scenes.has(path) && this.roleIn(userId, path) ? placeOf(path, "") : null;
    }
    const named = /^([a-z0-9-]+)(?:\/([a-z0-9-]+))?(?:@[^:]*)?:(.+)$/.exec(path);
    const nested = named ? null : /^([a-z0-9-]+)(?:\/([a-z0-9-]+))?(?:@[^/]+)?\/([^/]+)$/.exec(path);
    const match = named ?? nested;
    if (!match) return null;
    const [, worldSlug, sceneSlug, item] = match;
    const world = this.worlds(userId).find((w) => w.slug === worldSlug || (w.former_slugs as string[]).includes(worldSlug));
    if (!world) return null;
    const sceneId = sceneSlug
      ? [...this.scenes.values()].find(
          (s) => s.scene.root_scene_id === world.id && s.scene.parent_id && (s.scene.slug === sceneSlug || s.scene.former_slugs.includes(sceneSlug)),
        )?.scene.id
      : (world.id as string);
    if (!sceneId || !this.roleIn(userId, sceneId)) return null;
    const wanted = item.trim().toLowerCase();
    const cell = this.cellsFor(userId, this.state(sceneId)).find((c) => c.id === item || c.name.trim().toLowerCase() === wanted);
    return cell ? placeOf(sceneId, cell.id) : null;
  }
}

export function isObject(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
