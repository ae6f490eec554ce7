// The scene-tree model: pure functions over a world's list of scenes. Every walk is capped, so
// bad data (a cycle, a missing parent) can neither hang the page nor hide a scene's own row.
import type { Scene } from "./types";

export const MAX_LEVELS = 3;
const WALK_LIMIT = 16;

export type TreeRow = { scene: Scene; depth: number; inside: number; open: boolean };
export type OpenSet = ReadonlySet<string> | "all";

const order = (scene: Scene) => scene.sort_order ?? 0;
const bySortOrder = (a: Scene, b: Scene) => order(a) - order(b);

export function childrenOf(scenes: readonly Scene[], parentId: string): Scene[] {
  return scenes.filter((s) => s.parent_id === parentId && !s.is_archived).sort(bySortOrder);
}

export function ancestorsOf(scenes: readonly Scene[], id: string): Scene[] {
  const byId = new Map(scenes.map((s) => [s.id, s]));
  const chain: Scene[] = [];
  const seen = new Set([id]);
  for (let at = byId.get(id)?.parent_id; at && chain.length < WALK_LIMIT && !seen.has(at); ) {
    const parent = byId.get(at);
    if (!parent) break;
    seen.add(at);
    chain.unshift(parent);
    at = parent.parent_id;
  }
  return chain;
}

/** Children by parent id, in `sort_order`; a scene whose parent is not listed sits at the top. */
function buildTree(scenes: readonly Scene[]): { top: Scene[]; kids: Map<string, Scene[]> } {
  const ids = new Set(scenes.map((s) => s.id));
  const top: Scene[] = [];
  const kids = new Map<string, Scene[]>();
  for (const scene of [...scenes].sort(bySortOrder)) {
    if (scene.parent_id && ids.has(scene.parent_id) && scene.parent_id !== scene.id) {
      const list = kids.get(scene.parent_id) ?? [];
      list.push(scene);
      kids.set(scene.parent_id, list);
    } else top.push(scene);
  }
  return { top, kids };
}

export function subtreeIds(scenes: readonly Scene[], id: string): string[] {
  const { kids } = buildTree(scenes);
  const out = [id];
  const seen = new Set(out);
  const walk = (parent: string, depth: number) => {
    if (depth >= WALK_LIMIT) return;
    for (const child of kids.get(parent) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      out.push(child.id);
      walk(child.id, depth + 1);
    }
  };
  walk(id, 0);
  return out;
}

export function roomBelow(scenes: readonly Scene[], id: string, worldId: string): number {
  if (id === worldId) return MAX_LEVELS;
  return MAX_LEVELS - (ancestorsOf(scenes, id).length + 1);
}

export function subtreeHeight(scenes: readonly Scene[], id: string): number {
  const height = (parent: string, depth: number): number => {
    if (depth >= WALK_LIMIT) return 0;
    let most = 0;
    for (const child of childrenOf(scenes, parent)) most = Math.max(most, 1 + height(child.id, depth + 1));
    return most;
  };
  return height(id, 0);
}

export function sceneTreeRows(scenes: readonly Scene[], open: OpenSet): TreeRow[] {
  const { top, kids } = buildTree(scenes);
  const inside = (id: string, depth: number): number => {
    if (depth >= WALK_LIMIT) return 0;
    return (kids.get(id) ?? []).reduce((sum, child) => sum + 1 + inside(child.id, depth + 1), 0);
  };
  const rows: TreeRow[] = [];
  const walk = (list: Scene[], depth: number) => {
    if (depth >= WALK_LIMIT) return;
    for (const scene of list) {
      const children = kids.get(scene.id) ?? [];
      const unfolded = children.length > 0 && (open === "all" || open.has(scene.id));
      rows.push({ scene, depth, inside: inside(scene.id, 0), open: unfolded });
      if (unfolded) walk(children, depth + 1);
    }
  };
  walk(top, 0);
  return rows;
}

export function activityTime(scene: Scene): number {
  const time = scene.last_activity_at ? Date.parse(scene.last_activity_at) : NaN;
  return Number.isFinite(time) ? time : 0;
}

export type SidebarSections = { recent: Scene[]; pinned: Scene[]; rows: TreeRow[]; order: Scene[] };

export function sidebarSections(scenes: readonly Scene[], selectedId: string | null, open: OpenSet): SidebarSections {
  const recent = scenes
    .filter((s) => s.pinned === false && (s.mine || s.id === selectedId))
    .sort((a, b) => activityTime(b) - activityTime(a));
  const pinned = scenes.filter((s) => s.pinned !== false);
  const rows = sceneTreeRows(pinned, open);
  return { recent, pinned, rows, order: [...recent, ...rows.map((row) => row.scene)] };
}

export const NEEDS_YOU_VERBS: Record<string, string> = {
  approval: "Approve",
  question: "Answer",
  sign_in: "Sign in",
  send: "Send",
  device: "Run",
};

export type CoverLine = { kind: "needs"; verb: string; title: string; in?: Scene } | { kind: "running"; title: string; in?: Scene };

function coverOf(candidates: Scene[], self: Scene): CoverLine | null {
  const where = (s: Scene) => (s.id === self.id ? {} : { in: s });
  const needing = candidates.find((s) => s.needs_you);
  if (needing?.needs_you) {
    const verb = NEEDS_YOU_VERBS[needing.needs_you.kind] ?? "Open";
    return { kind: "needs", verb, title: needing.needs_you.title ?? "", ...where(needing) };
  }
  const running = candidates.find((s) => s.running);
  if (running?.running) return { kind: "running", title: running.running.title ?? "", ...where(running) };
  return null;
}

export function coverLine(scenes: readonly Scene[], scene: Scene): CoverLine | null {
  const ids = subtreeIds(scenes, scene.id);
  const inSubtree = new Set(ids.slice(1));
  const listed = scenes.some((s) => s.id === scene.id);
  const candidates = [...(listed ? [scene] : []), ...scenes.filter((s) => inSubtree.has(s.id))];
  return coverOf(candidates, scene);
}

export function sceneCoverLine(scene: Scene): CoverLine | null {
  return coverOf([scene], scene);
}

/** `needsYouCount` of every scene at once, for drawing a whole tree. */
export function needsYouCounts(scenes: readonly Scene[]): Map<string, number> {
  const { kids } = buildTree(scenes);
  const counts = new Map<string, number>();
  const count = (scene: Scene, depth: number): number => {
    const known = counts.get(scene.id);
    if (known !== undefined) return known;
    counts.set(scene.id, 0); // a cycle counts nothing twice
    let total = scene.needs_you ? 1 : 0;
    if (depth < WALK_LIMIT) for (const child of kids.get(scene.id) ?? []) total += count(child, depth + 1);
    counts.set(scene.id, total);
    return total;
  };
  for (const scene of scenes) count(scene, 0);
  return counts;
}

export function needsYouCount(scenes: readonly Scene[], id: string): number {
  const ids = new Set(subtreeIds(scenes, id));
  return scenes.filter((s) => ids.has(s.id) && s.needs_you).length;
}

export function worldPageScenes(scenes: readonly Scene[], n: number): Scene[] {
  const time = (s: Scene) => activityTime(s) || (s.updated_at ? Date.parse(s.updated_at) || 0 : 0);
  const group = (s: Scene) => (s.needs_you ? 0 : s.running ? 1 : 2);
  return scenes
    .filter((s) => !s.is_archived && (s.pinned !== false || s.mine))
    .sort((a, b) => group(a) - group(b) || time(b) - time(a))
    .slice(0, n);
}

// --- dragging scenes in the tree ---

export type DropZone = "before" | "after" | "into";
export const TOP_TARGET = "__top__";

/** The zone under the pointer: top and bottom bands of 28 %; an unfolded folder's bottom is "into". */
export function dropZone(offsetY: number, height: number, unfoldedFolder: boolean): DropZone {
  const at = height > 0 ? offsetY / height : 0.5;
  if (at < 0.28) return "before";
  if (at > 0.72) return unfoldedFolder ? "into" : "after";
  return "into";
}

const ofWorld = (scene: Scene, worldId: string) => !scene.root_scene_id || scene.root_scene_id === worldId;

export function dropParent(scenes: readonly Scene[], row: Scene, zone: DropZone, worldId: string): string {
  if (zone === "into") return row.id;
  return row.parent_id && scenes.some((s) => s.id === row.parent_id) ? row.parent_id : worldId;
}

/** Whether the dragged scenes may land in `parentId` without passing the depth limit. */
export function fitsUnder(scenes: readonly Scene[], dragged: readonly Scene[], parentId: string, worldId: string): boolean {
  const room = roomBelow(scenes, parentId, worldId);
  return dragged.every((s) => 1 + subtreeHeight(scenes, s.id) <= room);
}

export function dropAllowed(
  scenes: readonly Scene[],
  dragged: readonly Scene[],
  row: Scene,
  zone: DropZone,
  worldId: string,
): boolean {
  if (dragged.length === 0) return false;
  if (dragged.some((s) => subtreeIds(scenes, s.id).includes(row.id))) return false;
  if (zone === "into") {
    if (!ofWorld(row, worldId)) return false;
    if (dragged.every((s) => s.parent_id === row.id && s.pinned !== false)) return false;
  }
  return fitsUnder(scenes, dragged, dropParent(scenes, row, zone, worldId), worldId);
}

export function topDropAllowed(scenes: readonly Scene[], dragged: readonly Scene[], worldId: string): boolean {
  if (dragged.length === 0) return false;
  const topLevel = (s: Scene) => s.pinned !== false && (!s.parent_id || s.parent_id === worldId || !scenes.some((p) => p.id === s.parent_id));
  return !dragged.every(topLevel);
}

/** The order sent with a move, or none when the service is to place a single scene itself. */
export function dropOrder(
  scenes: readonly Scene[],
  draggedIds: readonly string[],
  parentId: string,
  zone: DropZone,
  rowId: string | null,
): string[] | undefined {
  const others = childrenOf(scenes, parentId)
    .filter((s) => s.pinned !== false && !draggedIds.includes(s.id))
    .map((s) => s.id);
  if (zone === "into") return draggedIds.length >= 2 ? [...draggedIds, ...others] : undefined;
  const at = rowId === null ? -1 : others.indexOf(rowId);
  const index = at === -1 ? others.length : zone === "before" ? at : at + 1;
  return [...others.slice(0, index), ...draggedIds, ...others.slice(index)];
}
