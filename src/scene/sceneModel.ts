// The scene page's derived lists and the local half of its edits: pure functions over a snapshot,
// so the page can change what it shows first and the service call can follow.
import { defaultAnchorName, sameAnchor, type Anchor } from "../conversationModel/anchors";
import { CELL_SIZES, cellSizeOf, type CellSize } from "../cells/cellSize";
import { initialTileOrder } from "../cells/tileOrder";
import { isOpenJob, type Job } from "../lib/jobStatus";
import { ancestorsOf, childrenOf } from "../lib/sceneTree";
import type { Cell, Scene } from "../lib/types";
import type { SceneSnapshot } from "./mergeSceneDelta";

export const HIDDEN_CELL_TYPES = new Set(["tovrel/runner", "tovrel/builder", "tovrel/onboarding", "tovrel/schedule"]);
export const SCHEDULE_TYPE = "tovrel/schedule";

export type SceneJob = Job;

export function isWorldPage(sceneId: string, worldId: string | null | undefined): boolean {
  return !!worldId && worldId === sceneId;
}

/** The scene's children as its Scenes section lists them; on the world page only pinned ones. */
export function childScenesOf(worldScenes: readonly Scene[] | null | undefined, sceneId: string, worldPage: boolean): Scene[] {
  const children = childrenOf(worldScenes ?? [], sceneId);
  return worldPage ? children.filter((scene) => scene.pinned !== false) : children;
}

function sortOrderOf(cell: Cell): number | null {
  const value = cell.view_config?.sort_order;
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export function visibleCells(cells: readonly Cell[], childScenes: readonly Scene[], worldPage: boolean): Cell[] {
  if (worldPage) return [];
  const listed = new Set(childScenes.map((scene) => scene.id));
  return cells
    .map((cell, index) => ({ cell, index }))
    .filter(({ cell }) => !HIDDEN_CELL_TYPES.has(cell.type) && !(cell.type === "tovrel/scene" && !!cell.external_id && listed.has(cell.external_id)))
    .sort((a, b) => {
      const x = sortOrderOf(a.cell);
      const y = sortOrderOf(b.cell);
      if (x !== null && y !== null && x !== y) return x - y;
      if (x !== null && y === null) return -1;
      if (x === null && y !== null) return 1;
      return a.index - b.index;
    })
    .map(({ cell }) => cell);
}

/** The job records of a scene's list, whatever else the list holds. */
export function jobRecords(jobs: readonly unknown[] | null | undefined): SceneJob[] {
  return (jobs ?? []).filter((job): job is SceneJob => !!job && typeof job === "object" && typeof (job as SceneJob).id === "string");
}

export const listedJobs = (jobs: readonly unknown[] | null | undefined): SceneJob[] => jobRecords(jobs).filter((job) => !job.schedule);

export const scheduleCells = (cells: readonly Cell[]): Cell[] => cells.filter((cell) => cell.type === SCHEDULE_TYPE);

/** Replaces the cells named by `change`, leaving the rest and the snapshot itself untouched. */
export function updateCells(snapshot: SceneSnapshot, ids: ReadonlySet<string> | string, change: (cell: Cell) => Cell): SceneSnapshot {
  const named = typeof ids === "string" ? new Set([ids]) : ids;
  return { ...snapshot, assets: snapshot.assets.map((cell) => (named.has(cell.id) ? change(cell) : cell)) };
}

export function withoutCell(snapshot: SceneSnapshot, id: string): SceneSnapshot {
  return { ...snapshot, assets: snapshot.assets.filter((cell) => cell.id !== id) };
}

export type ReorderUpdate = { asset_id: string; view_config: Record<string, unknown> };

/**
 * Every cell named gets its index as sort order; only those whose order really changes are sent
 * (a cell without one counts as -1), so a drop that changes nothing sends nothing.
 */
export function reorderCells(snapshot: SceneSnapshot, ids: readonly string[]): { snapshot: SceneSnapshot; updates: ReorderUpdate[] } {
  const index = new Map(ids.map((id, at) => [id, at]));
  const updates: ReorderUpdate[] = [];
  const assets = snapshot.assets.map((cell) => {
    const at = index.get(cell.id);
    if (at === undefined) return cell;
    // A cell that keeps its place stays the same object, so its tile is not drawn again.
    if ((sortOrderOf(cell) ?? -1) === at) return cell;
    const view_config = { ...cell.view_config, sort_order: at };
    updates.push({ asset_id: cell.id, view_config });
    return { ...cell, view_config };
  });
  return { snapshot: { ...snapshot, assets }, updates };
}

export function resizedViewConfig(cell: Cell, size: CellSize): Record<string, unknown> {
  const { cols, rows } = CELL_SIZES[size];
  return { ...cell.view_config, widget_size: cols, widget_rows: rows };
}

/** The slug a cell shows at once after a move to a layer value, before the service answers. */
export function slugForLayerValue(value: string | null): string | null {
  return value === "mine" ? "private-mine" : value;
}

export function withShareUrl(cell: Cell, url: string | null): Cell {
  const data = { ...cell.widget_data };
  if (url === null) delete data.share_url;
  else data.share_url = url;
  return { ...cell, widget_data: data };
}

/** The id order after moving a cell to the top or bottom of its section; null when nothing changes. */
export function moveToSectionEdge(cells: readonly Cell[], id: string, edge: "top" | "bottom"): string[] | null {
  const { current, icons } = sectionOrder(cells);
  if (!current.includes(id)) return null;
  const rest = current.filter((other) => other !== id);
  const moved = edge === "top" ? [id, ...rest] : [...rest, id];
  const regrouped = [...moved.filter((cellId) => !icons.has(cellId)), ...moved.filter((cellId) => icons.has(cellId))];
  return regrouped.every((cellId, at) => cellId === current[at]) ? null : regrouped;
}

// Every tile's menu asks for both edges each time the scene draws, so a section's order is worked
// out once per list of cells rather than once per tile (on 500 tiles, half a second per drop).
const sectionOrders = new WeakMap<readonly Cell[], { current: string[]; icons: Set<string> }>();

function sectionOrder(cells: readonly Cell[]): { current: string[]; icons: Set<string> } {
  let known = sectionOrders.get(cells);
  if (!known) {
    known = { current: initialTileOrder([...cells]), icons: new Set(cells.filter((cell) => cellSizeOf(cell) === "icon").map((cell) => cell.id)) };
    sectionOrders.set(cells, known);
  }
  return known;
}

export type TransferTarget = { id: string; name: string };

export function transferTargets(scenes: readonly Scene[], sceneId: string): TransferTarget[] {
  return scenes
    .filter((scene) => scene.id !== sceneId && !scene.is_archived)
    .map((scene) => ({
      id: scene.id,
      name: [...ancestorsOf(scenes, scene.id).slice(-16), scene].map((s) => s.name || "Untitled scene").join(" › "),
    }));
}

// --- the selection of cells and anchors that a message refers to ---

export { defaultAnchorName, sameAnchor, type Anchor };

export function toggleAnchor(selection: readonly Anchor[], entry: Anchor): Anchor[] {
  if (selection.some((other) => sameAnchor(other, entry))) {
    const rest = selection.filter((other) => !sameAnchor(other, entry));
    return rest.map((other, at) => (other.name ? other : { ...other, name: defaultAnchorName(at) }));
  }
  return [...selection, { ...entry, name: entry.name ?? defaultAnchorName(selection.length) }];
}

export function namedAnchors(selection: readonly Anchor[]): Anchor[] | undefined {
  if (selection.length === 0) return undefined;
  return selection.map((entry, at) => (entry.name ? entry : { ...entry, name: defaultAnchorName(at) }));
}

/** What a message sent while a cell is open points at: its anchored entries, else the cell itself. */
export function focusSelection(selection: readonly Anchor[], openCellId: string | null): Anchor[] {
  if (!openCellId) return [];
  const anchored = selection.filter((entry) => entry.asset_id === openCellId && entry.anchor);
  return anchored.length > 0 ? anchored : [{ asset_id: openCellId, name: "A" }];
}

// --- what the shell is told ---

export type SceneSummary = {
  id: string;
  name?: string;
  icon_name?: string | null;
  tint?: string | null;
  is_visible_to_org?: boolean;
  last_activity_at?: string | null;
  needs_you?: Scene["needs_you"];
  mine?: true;
  slug?: string;
  former_slugs?: string[];
};

export function sceneSummary(sceneId: string, snapshot: SceneSnapshot | null, needsYou: Scene["needs_you"] | undefined): SceneSummary | null {
  if (!snapshot || typeof snapshot.name !== "string") return null;
  const summary: SceneSummary = {
    id: sceneId,
    name: snapshot.name,
    icon_name: snapshot.icon_name ?? null,
    tint: snapshot.tint ?? null,
    is_visible_to_org: snapshot.is_visible_to_org,
    last_activity_at: snapshot.last_activity_at ?? null,
  };
  if (needsYou !== undefined) summary.needs_you = needsYou;
  return summary;
}

/** Changes only when something the shell shows changes. */
export function summaryKey(summary: SceneSummary | null): string {
  if (!summary) return "";
  const needs = summary.needs_you === undefined ? "?" : summary.needs_you === null ? "-" : `${summary.needs_you.kind}:${summary.needs_you.title}`;
  return JSON.stringify([summary.name, summary.icon_name, summary.tint, summary.is_visible_to_org, summary.last_activity_at, needs]);
}

export type JobCountsShown = { open: number; done: number; blocked: number; activity: number };

export function jobCountsShown(counts: SceneSnapshot["jobCounts"], jobs: readonly SceneJob[]): JobCountsShown {
  const open = counts?.open ?? jobs.filter(isOpenJob).length;
  return {
    open,
    // The counts may cover more jobs than the snapshot lists; done never goes below none.
    done: counts?.done ?? Math.max(0, jobs.length - open),
    blocked: counts?.blocked ?? 0,
    activity: counts?.activity ?? 0,
  };
}
