import type { Job } from "../lib/jobStatus";
import { markdownLine } from "../lib/markdownLine";
import { isPlainRecord, jobTab } from "../lib/records";
import { listCachedSceneIds, readCachedScene } from "../lib/sceneCache";
import { currentUserId } from "../lib/server";
import { hideSystemCells } from "../cells/systemCells";
import type { Cell, FullScene } from "../lib/types";
import { cellColor } from "../ui/colors";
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
  prepare(hits);
  return hits;
}

function readSnapshotOf(sceneId: string): FullScene | null {
  const cached = readCachedScene<FullScene>(sceneId);
  return isPlainRecord(cached) ? cached : null;
}

const lower = (value: string | null | undefined): string => (value ?? "").toLowerCase();

const descriptionOf = (hit: SearchHit): unknown => (hit.held?.asset ? hit.held.asset.description : hit.held?.scene?.description);

/**
 * The rank of a lower-cased title and description for a trimmed, lower-cased query: 0 exact title,
 * 1 title starts with it, 2 a word starts with it, 3 inside the title, 4 in the description.
 */
function rankOf(title: string, description: string, q: string): number {
  const at = title.indexOf(q);
  if (at === 0) return title.length === q.length ? 0 : 1;
  // Every " q" lies at or after the first q's space, so the search can start there.
  if (at > 0) return title.startsWith(" ", at - 1) || title.includes(` ${q}`, at) ? 2 : 3;
  return description.includes(q) ? 4 : -1;
}

export function localRank(hit: SearchHit, query: string): number | null {
  const q = query.trim().toLowerCase();
  if (q === "") return null;
  const description = descriptionOf(hit);
  const rank = rankOf(lower(hit.title), typeof description === "string" ? description.toLowerCase() : "", q);
  return rank < 0 ? null : rank;
}

/**
 * An index as ranking reads it: titles and descriptions lower-cased once and joined into one text
 * each, since one search through a long text is many times cheaper than one call per hit.
 */
type Prepared = {
  titles: string;
  descriptions: string;
  // Where each hit's title and description start in the joined texts; one more entry ends the last.
  titleAt: Int32Array;
  descriptionAt: Int32Array;
  kinds: Int8Array;
  lengths: Int32Array;
};

// Between two hits: a query holds none once trimmed of control characters, so no match spans two hits.
const SEPARATOR = "\u0000";

// Kept per index: the index outlives many keystrokes, and a new one comes with new places.
const prepared = new WeakMap<readonly SearchHit[], Prepared>();

function joined(parts: readonly string[]): { text: string; at: Int32Array } {
  const at = new Int32Array(parts.length + 1);
  let offset = 0;
  parts.forEach((part, i) => {
    at[i] = offset;
    offset += part.length + SEPARATOR.length;
  });
  at[parts.length] = offset;
  return { text: [...parts, ""].join(SEPARATOR), at };
}

function prepare(hits: readonly SearchHit[]): Prepared {
  const ready = prepared.get(hits);
  if (ready && ready.kinds.length === hits.length) return ready;
  const titles = joined(hits.map((hit) => lower(hit.title)));
  const descriptions = joined(
    hits.map((hit) => {
      const description = descriptionOf(hit);
      return typeof description === "string" ? description.toLowerCase() : "";
    }),
  );
  const made: Prepared = {
    titles: titles.text,
    descriptions: descriptions.text,
    titleAt: titles.at,
    descriptionAt: descriptions.at,
    kinds: Int8Array.from(hits, (hit) => HIT_KINDS.indexOf(hit.kind)),
    lengths: Int32Array.from(hits, (hit) => hit.title.length),
  };
  prepared.set(hits, made);
  return made;
}

// Walks a joined text's matches in order, naming the hit each lies in; the next search starts at
// the following hit, since only whether a hit holds the text matters.
function eachHitHolding(text: string, starts: Int32Array, q: string, visit: (hit: number, at: number) => void): void {
  let hit = 0;
  for (let at = text.indexOf(q); at >= 0; at = text.indexOf(q, starts[hit + 1])) {
    while (starts[hit + 1] <= at) hit += 1;
    visit(hit, at);
  }
}

// Each hit's rank for the query, or -1: the joined texts are searched once per rule, best rule first.
function ranksOf(index: Prepared, q: string): Int8Array {
  const { titles, titleAt, descriptions, descriptionAt } = index;
  const ranks = new Int8Array(index.kinds.length).fill(-1);
  if (q.includes(SEPARATOR)) {
    for (let i = 0; i < ranks.length; i++)
      ranks[i] = rankOf(titles.slice(titleAt[i], titleAt[i + 1] - 1), descriptions.slice(descriptionAt[i], descriptionAt[i + 1] - 1), q);
    return ranks;
  }
  // In the title: exact or at its start, else inside; a hit's first match decides.
  eachHitHolding(titles, titleAt, q, (hit, at) => {
    ranks[hit] = at > titleAt[hit] ? 3 : titleAt[hit + 1] - 1 - at === q.length ? 0 : 1;
  });
  // A word of the title starts with it.
  eachHitHolding(titles, titleAt, ` ${q}`, (hit) => {
    if (ranks[hit] === 3) ranks[hit] = 2;
  });
  eachHitHolding(descriptions, descriptionAt, q, (hit) => {
    if (ranks[hit] < 0) ranks[hit] = 4;
  });
  return ranks;
}

/**
 * The ranked hits, capped. Only what the caps can keep is ever ordered: each kind holds its best
 * few while the ranks are read once, so a keystroke costs one pass however large the workspace.
 */
export function rankLocal(hits: readonly SearchHit[], query: string): SearchHit[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const index = prepare(hits);
  const { kinds, lengths } = index;
  const ranks = ranksOf(index, q);
  // Per kind, the positions of the best hits so far, best first.
  const best: number[][] = HIT_KINDS.map(() => []);
  const before = (a: number, b: number) => (ranks[a] !== ranks[b] ? ranks[a] < ranks[b] : lengths[a] !== lengths[b] ? lengths[a] < lengths[b] : a < b);
  for (let i = 0; i < ranks.length; i++) {
    if (ranks[i] < 0 || kinds[i] < 0) continue;
    const list = best[kinds[i]];
    const limit = HIT_KINDS[kinds[i]] === "asset" ? MATCHED_CELLS_MAX : PER_KIND;
    if (list.length === limit && !before(i, list[limit - 1])) continue;
    // One list holds one kind, so a twin is a kept hit with the same id.
    const id = hits[i].id;
    const twin = list.findIndex((kept) => hits[kept].id === id);
    if (twin >= 0) {
      if (!before(i, list[twin])) continue;
      list.splice(twin, 1);
    }
    let to = list.length;
    while (to > 0 && before(i, list[to - 1])) to -= 1;
    list.splice(to, 0, i);
    if (list.length > limit) list.pop();
  }
  return capHits(best.flatMap((list) => list.map((i) => hits[i])));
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
  // The local index can be the whole workspace: only the few related hits are looked up in it.
  const extra = related
    .filter((hit) => !present.has(hitKey(hit)))
    .slice(0, RELATED_MAX)
    .map((hit) => {
      const twin = local.find((mine) => mine.id === hit.id && mine.kind === hit.kind);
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
    // The service cuts its snippet out of the text as written; a row shows it without the marks.
  const snippet = text(value.snippet);
  return { snippet: snippet === undefined ? undefined : markdownLine(snippet), count, more: value.more === true ? true : undefined };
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
