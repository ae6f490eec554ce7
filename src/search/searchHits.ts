import type { Job } from "../jobs/jobStatus";
import { isPlainRecord, jobTab } from "../lib/records";
import { listCachedSceneIds, readCachedScene } from "../lib/sceneCache";
import { currentUserId } from "../lib/server";
import { hideSystemCells } from "../lib/systemCells";
import type { Cell, FullScene } from "../lib/types";
import { cellColor } from "../shell/colors";
import type { SearchPlace } from "./searchPlaces";

export type HitKind = "scene" | "asset" | "job" | "message";
export const HIT_KINDS: readonly HitKind[] = ["scene", "asset", "job", "message"];

export type HitMatch = { snippet?: string; count?: number; more?: boolean };
export type HitNavigate = {
  worldSlug: string | null;
  sceneSlug: string | null;
  param?: { name: "asset" | "job"; value: string };
  sceneId?: string;
  worldId?: string;
};
export type HitHeld = { sceneId: string; scene?: FullScene | null; asset?: Cell; job?: Job };

export type SearchHit = {
  id: string;
  kind: HitKind;
  title: string;
  subtitle?: string;
  icon_name?: string;
  tint?: string;
  created_at?: string;
  archived?: boolean;
  match?: HitMatch;
  navigate?: HitNavigate;
  held?: HitHeld;
  world_name?: string;
  scene_name?: string;
};

export const PER_KIND = 5;
export const MATCHED_CELLS_MAX = 8;
export const RECENT_MAX = 6;
export const RELATED_MAX = 6;

export const hitKey = (hit: Pick<SearchHit, "kind" | "id">): string => `${hit.kind}:${hit.id}`;

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const TINT = /^[0-9a-fA-F]{6}$/;
const tintOf = (value: unknown): string | undefined => {
  const raw = text(value)?.replace(/^#/, "");
  return raw && TINT.test(raw) ? raw : undefined;
};

// Another person's private layer is theirs: a snapshot cached before a move must not show it here.
function privateToSomeoneElse(cell: Cell): boolean {
  const layer = cell.layer_slug;
  if (typeof layer !== "string" || !layer.startsWith("private-")) return false;
  const me = currentUserId();
  return me === null || layer !== `private-${me}`;
}

/** The index of everything the client already holds: each place's scene, its cells and work jobs. */
export function localHits(places: readonly SearchPlace[], readSnapshot: (sceneId: string) => FullScene | null = readSnapshotOf): SearchHit[] {
  const hits: SearchHit[] = [];
  for (const place of places) {
    const scene = place.scene;
    const snapshot = place.full ?? readSnapshot(scene.id);
    const cells = snapshot && Array.isArray(snapshot.assets) ? snapshot.assets.filter((cell) => isPlainRecord(cell) && typeof cell.id === "string") : [];
    const shown = hideSystemCells(cells.filter((cell) => !privateToSomeoneElse(cell)));
    let subtitle: string | undefined;
    if (place.sceneSlug === null) subtitle = "World";
    else if (snapshot) subtitle = `${shown.length} cell${shown.length === 1 ? "" : "s"}`;
    const navigate = { worldSlug: place.worldSlug, sceneSlug: place.sceneSlug, sceneId: scene.id };
    hits.push({
      id: scene.id,
      kind: "scene",
      title: text(scene.name) ?? "",
      subtitle,
      icon_name: text(scene.icon_name) ?? undefined,
      tint: tintOf(scene.tint),
      archived: scene.is_archived === true ? true : undefined,
      world_name: place.sceneSlug === null ? undefined : (place.worldName ?? undefined),
      navigate,
      held: { sceneId: scene.id, scene: snapshot },
    });
    if (!snapshot) continue;
    const where = { world_name: place.worldName ?? undefined, scene_name: text(scene.name) };
    for (const cell of cells) {
      if (cell.type === "tovrel/scene" || privateToSomeoneElse(cell)) continue;
      hits.push({
        id: cell.id,
        kind: "asset",
        title: text(cell.name) ?? "",
        subtitle: text(cell.type),
        icon_name: text(cell.icon) ?? undefined,
        tint: cellColor(cell).slice(1),
        ...where,
        navigate: { ...navigate, param: { name: "asset", value: cell.id } },
        held: { sceneId: scene.id, asset: cell },
      });
    }
    const jobs = Array.isArray(snapshot.jobs) ? (snapshot.jobs) : [];
    for (const job of jobs) {
      if (!isPlainRecord(job) || typeof job.id !== "string") continue;
      const record = job as Job;
      if (jobTab(text(record.origin)) !== "work") continue;
      hits.push({
        id: record.id,
        kind: "job",
        title: text(record.title) || "(untitled job)",
        subtitle: text(record.status),
        created_at: text(record.created_at),
        ...where,
        navigate: { ...navigate, param: { name: "job", value: record.id } },
        held: { sceneId: scene.id, job: record },
      });
    }
  }
  return hits;
}

function readSnapshotOf(sceneId: string): FullScene | null {
  const cached = readCachedScene<FullScene>(sceneId);
  return isPlainRecord(cached) ? cached : null;
}

const lower = (value: string | null | undefined): string => (value ?? "").toLowerCase();

// Titles are lower-cased once per hit, not once per keystroke: the index outlives many queries.
const lowerTitles = new WeakMap<SearchHit, string>();
function lowerTitle(hit: SearchHit): string {
  let title = lowerTitles.get(hit);
  if (title === undefined) lowerTitles.set(hit, (title = lower(hit.title)));
  return title;
}

/** 0 exact title, 1 title starts with it, 2 a word starts with it, 3 inside the title, 4 in the description. */
export function localRank(hit: SearchHit, query: string): number | null {
  const q = query.trim().toLowerCase();
  if (q === "") return null;
  const title = lowerTitle(hit);
  if (title === q) return 0;
  if (title.startsWith(q)) return 1;
  if (title.includes(` ${q}`)) return 2;
  if (title.includes(q)) return 3;
  const description = hit.held?.asset ? hit.held.asset.description : hit.held?.scene?.description;
  if (typeof description === "string" && description.toLowerCase().includes(q)) return 4;
  return null;
}

type Ranked = { hit: SearchHit; key: string; rank: number; index: number };

const before = (a: Ranked, b: Ranked): number => a.rank - b.rank || a.hit.title.length - b.hit.title.length || a.index - b.index;

/**
 * The ranked hits, capped. Only what the caps can keep is ever ordered: each kind holds its best
 * few while the index is read once, so a keystroke costs one pass however large the workspace.
 */
export function rankLocal(hits: readonly SearchHit[], query: string): SearchHit[] {
  const best: Record<HitKind, Ranked[]> = { scene: [], asset: [], job: [], message: [] };
  hits.forEach((hit, index) => {
    const list = best[hit.kind] as Ranked[] | undefined;
    if (!list) return;
    const rank = localRank(hit, query);
    if (rank === null) return;
    const limit = hit.kind === "asset" ? MATCHED_CELLS_MAX : PER_KIND;
    const entry: Ranked = { hit, key: hitKey(hit), rank, index };
    if (list.length === limit && before(entry, list[limit - 1]) >= 0) return;
    const twin = list.findIndex((kept) => kept.key === entry.key);
    if (twin >= 0) {
      if (before(entry, list[twin]) >= 0) return;
      list.splice(twin, 1);
    }
    let at = list.length;
    while (at > 0 && before(entry, list[at - 1]) < 0) at -= 1;
    list.splice(at, 0, entry);
    if (list.length > limit) list.pop();
  });
  return capHits(HIT_KINDS.flatMap((kind) => best[kind].map((entry) => entry.hit)));
}

/** The scenes the user opened last, most recent first. */
export function recentHits(hits: readonly SearchHit[], recentIds: readonly string[] = listCachedSceneIds()): SearchHit[] {
  const scenes = new Map<string, SearchHit>();
  for (const hit of hits) if (hit.kind === "scene" && !scenes.has(hit.id)) scenes.set(hit.id, hit);
  const out: SearchHit[] = [];
  for (const id of recentIds) {
    const hit = scenes.get(id);
    if (hit) out.push(hit);
    if (out.length === RECENT_MAX) break;
  }
  return out;
}

const byKind = (hits: readonly SearchHit[], kind: HitKind) => hits.filter((hit) => hit.kind === kind);

/** One list in kind order: five of each kind, and cells that matched inside may add up to eight. */
export function capHits(hits: readonly SearchHit[]): SearchHit[] {
  const seen = new Set<string>();
  const unique = hits.filter((hit) => {
    const key = hitKey(hit);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const out: SearchHit[] = [];
  for (const kind of HIT_KINDS) {
    const ofKind = byKind(unique, kind);
    if (kind !== "asset") {
      out.push(...ofKind.slice(0, PER_KIND));
      continue;
    }
    const plain = new Set(ofKind.filter((hit) => !hit.match).slice(0, PER_KIND));
    let matched = MATCHED_CELLS_MAX - plain.size;
    out.push(...ofKind.filter((hit) => plain.has(hit) || (hit.match && matched-- > 0)));
  }
  return out;
}

const keyed = (hits: readonly SearchHit[]) => new Map(hits.map((hit) => [hitKey(hit), hit]));

function defined<T extends object>(value: T): Partial<T> {
  return Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as Partial<T>;
}

/** Local hits the service also found carry the service's fields under the local ones. */
export function mergeServerHits(local: readonly SearchHit[], service: readonly SearchHit[]): SearchHit[] {
  const fromService = keyed(service);
  const localKeys = new Set(local.map(hitKey));
  const merged = local.map((hit) => {
    const twin = fromService.get(hitKey(hit));
    if (!twin) return hit;
    return { ...twin, ...defined(hit), world_name: hit.world_name ?? twin.world_name, scene_name: hit.scene_name ?? twin.scene_name };
  });
  return capHits([...merged, ...service.filter((hit) => !localKeys.has(hitKey(hit)))]);
}

export function mergeInsideHits(hits: readonly SearchHit[], inside: readonly SearchHit[]): SearchHit[] {
  if (inside.length === 0) return [...hits];
  const twins = keyed(inside);
  const present = new Set(hits.map(hitKey));
  const merged = hits.map((hit) => {
    const twin = twins.get(hitKey(hit));
    return twin ? { ...hit, match: twin.match } : hit;
  });
  return capHits([...merged, ...inside.filter((hit) => !present.has(hitKey(hit)))]);
}

export function addRelatedHits(hits: readonly SearchHit[], related: readonly SearchHit[], local: readonly SearchHit[]): SearchHit[] {
  const present = new Set(hits.map(hitKey));
  const held = keyed(local);
  const extra = related
    .filter((hit) => !present.has(hitKey(hit)))
    .slice(0, RELATED_MAX)
    .map((hit) => {
      const twin = held.get(hitKey(hit));
      return twin?.held ? { ...hit, held: twin.held } : hit;
    });
  const all = [...hits, ...extra];
  return HIT_KINDS.flatMap((kind) => byKind(all, kind));
}

/** Whether an older answer still fits the text: every word in its title, subtitle or snippet. */
export function hitMatchesQuery(hit: SearchHit, query: string): boolean {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const haystack = [hit.title, hit.subtitle, hit.match?.snippet].map(lower);
  return words.every((word) => haystack.some((field) => field.includes(word)));
}

function matchOf(value: unknown): HitMatch | undefined {
  if (!isPlainRecord(value)) return undefined;
  const count = typeof value.count === "number" && Number.isFinite(value.count) && value.count >= 0 ? Math.floor(value.count) : undefined;
  return { snippet: text(value.snippet), count, more: value.more === true ? true : undefined };
}

function navigateOf(value: unknown): HitNavigate | undefined {
  if (!isPlainRecord(value)) return undefined;
  const slug = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
  const nav: HitNavigate = { worldSlug: slug(value.worldSlug), sceneSlug: slug(value.sceneSlug) };
  const param = value.param;
  if (isPlainRecord(param) && (param.name === "asset" || param.name === "job") && typeof param.value === "string" && param.value !== "")
    nav.param = { name: param.name, value: param.value };
  if (typeof value.sceneId === "string") nav.sceneId = value.sceneId;
  if (typeof value.worldId === "string") nav.worldId = value.worldId;
  return nav;
}

/** The service's answer as hits; anything that is not a well-formed hit is left out. */
export function toSearchHits(answer: unknown): SearchHit[] {
  if (!Array.isArray(answer)) return [];
  const hits: SearchHit[] = [];
  for (const item of answer) {
    if (!isPlainRecord(item) || typeof item.id !== "string" || item.id === "") continue;
    if (!HIT_KINDS.includes(item.kind as HitKind)) continue;
    hits.push(
      defined({
        id: item.id,
        kind: item.kind as HitKind,
        title: text(item.title) ?? "",
        subtitle: text(item.subtitle),
        icon_name: text(item.icon_name),
        tint: tintOf(item.tint),
        created_at: text(item.created_at),
        archived: item.archived === true ? true : undefined,
        match: matchOf(item.match),
        navigate: navigateOf(item.navigate),
        world_name: text(item.world_name),
        scene_name: text(item.scene_name),
      }) as SearchHit,
    );
  }
  return hits;
}
