// A cell from the inside: the settings its type declares (asset types and per-cell field options),
// what it reads and may do there (reach), and its shape and nested levels. Tests replace any of
// these through /__test/cell-fixtures (and holds any request through /__test/hold); a reset starts
// afresh because state lives per store.
import type { Context } from "hono";
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Cell, Json } from "./records.ts";
import { cellRecord } from "./seed.ts";
import { BadRequest, Forbidden, isObject, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

type ReachOpSpec = {
  path: string;
  label: string;
  // The effect set above this cell, shown while the cell has no rule of its own.
  effect?: string;
  inherited?: string;
  when?: string;
  revision?: string | number;
  noRuns?: string;
  stale?: boolean;
};
type ReachTargetSpec = { value: string; name: string; kind: string; address?: string; broken?: boolean; refuse?: string; ops: ReachOpSpec[] };
type Rule = "off" | { runs: true; when?: string; revision?: string | number };
type ReachState = {
  targets: ReachTargetSpec[];
  reads: string[];
  rules: Record<string, Rule>;
  limits: boolean;
  editable: boolean;
  slots: Json[];
  code: Json[];
  grants: string[];
  reachedBy: Json[];
};

type AreaState = {
  assetTypes: Json[];
  fieldOptions: Map<string, Json>;
  reach: Map<string, ReachState>;
  shapes: Map<string, Json>;
  trees: Map<string, Record<string, Json>>;
};

const PAGE = 50;

export const DEFAULT_ASSET_TYPES: Json[] = [
  {
    id: "github",
    assetTypes: [
      {
        id: "repository",
        configFields: [
          { id: "head", label: "Repository", type: { kind: "header", title: "Repository" } },
          { id: "repo", label: "Repository", required: true, type: { kind: "text", placeholder: "owner/name" } },
          { id: "branch", label: "Branch", type: { kind: "select", options: [{ value: "main", label: "main" }] } },
          { id: "token", label: "Access token", type: { kind: "secret", placeholder: "ghp_…" } },
          { id: "watch", label: "Watch pull requests", type: { kind: "boolean" } },
          { id: "label", label: "Label to watch", visibleWhen: { field: "watch", value: "true" }, type: { kind: "text" } },
        ],
      },
      { id: "account", configFields: [{ id: "login", label: "Login", type: { kind: "text" } }] },
    ],
  },
];

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

function ruleOf(op: ReachOpSpec): Rule | undefined {
  if (op.inherited) return undefined;
  if (op.effect === "off") return "off";
  if (op.effect !== "runs") return undefined;
  return { runs: true, ...(op.when ? { when: op.when } : {}), ...(op.revision !== undefined ? { revision: op.revision } : {}) };
}

function reachFrom(spec: Json): ReachState {
  const targets = list<ReachTargetSpec>(spec.targets).map((t) => ({ ...t, ops: list<ReachOpSpec>(t.ops) }));
  const reads = Array.isArray(spec.reads) ? list<string>(spec.reads) : targets.filter((t) => !t.refuse).map((t) => t.value);
  const rules: Record<string, Rule> = {};
  for (const target of targets)
    for (const op of target.ops) {
      const rule = ruleOf(op);
      if (rule) rules[`${target.value}/${op.path}`] = rule;
    }
  return {
    targets,
    reads,
    rules,
    limits: spec.limits === true,
    editable: spec.editable !== false,
    slots: list(spec.slots),
    code: list(spec.code),
    grants: list(spec.grants),
    reachedBy: list(spec.reachedBy),
  };
}

/** The view the client draws: the read targets with each operation's effect worked out from the rules. */
export function reachView(state: ReachState): Json {
  const byId = new Map(state.targets.map((t) => [t.value, t]));
  const reads = state.reads.flatMap((id) => {
    const target = byId.get(id);
    if (!target) return [];
    const { refuse: _refuse, ...shown } = target;
    return [
      {
        ...shown,
        broken: target.broken === true,
        ops: target.ops.map((op) => {
          const rule = state.rules[`${id}/${op.path}`];
          const own = rule !== undefined;
          const effect = rule === "off" ? "off" : rule ? "runs" : op.inherited ? (op.effect ?? "asks") : "asks";
          return {
            path: op.path,
            label: op.label,
            effect,
            ...(rule && rule !== "off" && rule.when ? { when: rule.when } : {}),
            ...(op.revision !== undefined ? { revision: op.revision } : {}),
            ...(!own && op.inherited ? { inherited: op.inherited } : {}),
            ...(op.noRuns ? { noRuns: op.noRuns } : {}),
            stale: op.stale === true,
          };
        }),
      },
    ];
  });
  const offers = state.targets
    .filter((t) => !state.reads.includes(t.value))
    .map((t) => ({ value: t.value, name: t.name, kind: t.kind, ...(t.refuse ? { refuse: t.refuse } : {}) }));
  return {
    reads,
    slots: state.slots,
    code: state.code,
    grants: state.grants,
    reachedBy: state.reachedBy,
    limits: state.limits,
    editable: state.editable,
    offers,
  };
}

/** Applies a PUT body, or refuses it without changing anything. */
export function applyReach(state: ReachState, body: Json): ReachState {
  if (!state.editable) throw new Forbidden("You can't change what this cell reads.");
  const reads = body.reads;
  if (!Array.isArray(reads) || !reads.every((id) => typeof id === "string")) throw new BadRequest("reads must be a list of ids");
  const byId = new Map(state.targets.map((t) => [t.value, t]));
  for (const id of reads) {
    const target = byId.get(id);
    if (!target || (!state.reads.includes(id) && target.refuse)) throw new BadRequest(`${target?.name ?? id} isn't offered to this cell.`);
  }
  if (!isObject(body.ops)) throw new BadRequest("ops must be an object");
  const rules: Record<string, Rule> = {};
  for (const [key, rule] of Object.entries(body.ops)) {
    const cut = key.indexOf("/");
    const target = byId.get(key.slice(0, cut));
    const op = target?.ops.find((entry) => entry.path === key.slice(cut + 1));
    if (cut < 0 || !target || !op || !(reads).includes(target.value)) throw new BadRequest(`unknown operation ${key}`);
    if (rule === "off") rules[key] = "off";
    else if (isObject(rule) && rule.runs === true) {
      if (op.noRuns) throw new BadRequest(op.noRuns);
      const when = typeof rule.when === "string" ? rule.when.trim() : "";
      rules[key] = { runs: true, ...(when ? { when } : {}), ...(op.revision !== undefined ? { revision: op.revision } : {}) };
    } else throw new BadRequest(`a rule is "off" or { runs: true }: ${key}`);
  }
  return { ...state, reads: [...(reads)], rules };
}

function defaultShape(cell: Cell): Json {
  const [provider, kind] = cell.type.split("/");
  const fields = isObject(cell.fields) ? cell.fields : {};
  return {
    type: { label: kind ?? cell.type, provider_label: provider === "tovrel" ? (kind ?? cell.type) : provider },
    status: { state: "static" },
    layer: { label: cell.layer_slug ? "Only some" : "Everyone here", detail: "Who can see this cell in the scene." },
    fields: Object.entries(fields)
      .filter(([, value]) => typeof value !== "object" || value === null)
      .map(([key, value]) => ({ key, label: key, value, masked: /token|secret|password/i.test(key) })),
    parts: [],
    tools: [],
    steps: [],
    provenance: { source: { kind: "person" }, feeds: [] },
  };
}

/** Pages a table's rows or a list's items 50 at a time from `offset`. */
export function pageOf(level: Json, offset: number): Json {
  const key = Array.isArray(level.rows) ? "rows" : Array.isArray(level.items) ? "items" : null;
  if (!key) return level;
  const all = level[key] as unknown[];
  return { ...level, [key]: all.slice(offset, offset + PAGE), total: all.length, offset };
}

export class CellInsidesArea {
  private readonly states = new WeakMap<Store, AreaState>();

  constructor(private readonly store: () => Store) {}

  private get state(): AreaState {
    const store = this.store();
    let state = this.states.get(store);
    if (!state) {
      state = { assetTypes: structuredClone(DEFAULT_ASSET_TYPES), fieldOptions: new Map(), reach: new Map(), shapes: new Map(), trees: new Map() };
      this.states.set(store, state);
    }
    return state;
  }

  assetTypes(): Json[] {
    return this.state.assetTypes;
  }

  fieldOptions(cellId: string): Json {
    return this.state.fieldOptions.get(cellId) ?? {};
  }

  reach(cellId: string): ReachState {
    return this.state.reach.get(cellId) ?? reachFrom({});
  }

  setReach(cellId: string, next: ReachState): void {
    this.state.reach.set(cellId, next);
  }

  shape(cell: Cell): Json {
    return this.state.shapes.get(cell.id) ?? defaultShape(cell);
  }

  level(cellId: string, path: string, offset: number): Json {
    const level = this.state.trees.get(cellId)?.[path];
    if (!isObject(level)) throw new NotFound("nothing at that path");
    return pageOf(level, offset);
  }

  /** Test control: replaces the fixtures named in the body and puts the given cells into scenes. */
  setFixtures(body: Json): { ok: true; cells: string[] } {
    const state = this.state;
    if (Array.isArray(body.assetTypes)) state.assetTypes = body.assetTypes as Json[];
    for (const [id, options] of Object.entries(isObject(body.fieldOptions) ? body.fieldOptions : {}))
      if (isObject(options)) state.fieldOptions.set(id, options);
    for (const [id, spec] of Object.entries(isObject(body.reach) ? body.reach : {})) if (isObject(spec)) state.reach.set(id, reachFrom(spec));
    for (const [id, shape] of Object.entries(isObject(body.shapes) ? body.shapes : {})) if (isObject(shape)) state.shapes.set(id, shape);
    for (const [id, levels] of Object.entries(isObject(body.trees) ? body.trees : {}))
      if (isObject(levels)) state.trees.set(id, levels as Record<string, Json>);
    const made: string[] = [];
    for (const entry of list<Json>(body.cells)) {
      if (typeof entry.sceneId !== "string" || !isObject(entry.cell) || typeof entry.cell.id !== "string") throw new BadRequest("each cell needs sceneId and cell.id");
      const now = new Date().toISOString();
      this.store().change(entry.sceneId, { upsert: [{ ...cellRecord(entry.cell.id, now), ...entry.cell }] });
      made.push(entry.cell.id);
    }
    return { ok: true, cells: made };
  }
}

export function mountCellInsides(area: CellInsidesArea, store: () => Store): Hono<Env> {
  const app = new Hono<Env>();
  const user = (c: Context<Env>) => c.get("userId");
  const visibleCell = (c: Context<Env>, id: string): Cell => {
    const cell = store().findCell(user(c), id);
    if (!cell) throw new NotFound("cell not found");
    return cell;
  };

  app.get("/asset-types", (c) => c.json(area.assetTypes()));
  app.get("/scenes/:id/assets/:cellId/field-options", (c) => {
    store().cell(user(c), c.req.param("id"), c.req.param("cellId"));
    return c.json({ options: area.fieldOptions(c.req.param("cellId")) });
  });
  app.get("/scenes/:id/assets/:cellId/reach", (c) => {
    store().cell(user(c), c.req.param("id"), c.req.param("cellId"));
    return c.json(reachView(area.reach(c.req.param("cellId"))));
  });
  app.put("/scenes/:id/assets/:cellId/reach", async (c) => {
    const sceneId = c.req.param("id");
    const cellId = c.req.param("cellId");
    store().cell(user(c), sceneId, cellId);
    const body = await jsonBody(c);
    const current = area.reach(cellId);
    const role = store().role(user(c), sceneId);
    const editable = current.editable && role !== "viewer" && role !== "guest";
    const next = applyReach({ ...current, editable }, body);
    area.setReach(cellId, { ...next, editable: current.editable });
    return c.json(reachView(area.reach(cellId)));
  });
  app.get("/assets/:cellId/shape", (c) => {
    const cell = visibleCell(c, c.req.param("cellId"));
    return c.json(area.shape(cell));
  });
  app.get("/assets/:cellId/tree", (c) => {
    const cellId = c.req.param("cellId");
    visibleCell(c, cellId);
    const offset = Number(c.req.query("offset") ?? "0");
    if (!Number.isInteger(offset) || offset < 0) throw new BadRequest("offset must be a whole number");
    return c.json(area.level(cellId, c.req.query("path") ?? "", offset));
  });
  return app;
}
