// Where a scene may go: the rows of the move and copy picker, with the reason a row is blocked.
import type { Scene } from "../lib/types";
import { MARKS, personMark, type PersonMark } from "../ui/personMark";
import { ancestorsOf, childrenOf, MAX_LEVELS, roomBelow, sceneTreeRows, subtreeHeight, subtreeIds } from "../lib/sceneTree";

export type Place = {
  key: string;
  worldId: string;
  parentId: string;
  name: string;
  icon: string;
  depth: number;
  path: string;
  blocked: string | null;
  folds?: boolean;
  note?: "loading" | "error";
};

export type WorldScenesState = { status: "loading" } | { status: "error" } | { status: "ready"; scenes: Scene[] };

export const ACCOUNT_POLICIES = [
  { value: "copy", title: "Copy to the world", line: "The scene keeps working with the same accounts there" },
  { value: "disconnect", title: "Disconnect", line: "The scene arrives without them; connect accounts again there" },
] as const;

export type AccountPolicy = (typeof ACCOUNT_POLICIES)[number]["value"];

export const IT_IS_HERE = "It's here";
export const HOLDS_SCENES = "It holds scenes: move them out first";

const WORLD_ICON = "building.2";

export function levelsInside(scenes: readonly Scene[], id: string): number {
  return subtreeHeight(scenes, id);
}

export function holdsScenes(scenes: readonly Scene[], id: string): boolean {
  return childrenOf(scenes, id).length > 0;
}

function noRoomReason(levels: number): string {
  if (levels === 0) return `Scenes nest ${MAX_LEVELS} deep at most`;
  return `No room for it and the ${levels === 1 ? "level" : `${levels} levels`} inside it`;
}

/**
 * The places in one world: its top (only at base depth 0, where the world has no row of its own)
 * and every scene outside the moving scene's own subtree, depth first.
 */
export function placesInWorld(
  scene: Scene,
  world: Scene,
  worldScenes: readonly Scene[],
  baseDepth: number,
  levels: number,
  holds: boolean,
): Place[] {
  const own = new Set(subtreeIds(worldScenes, scene.id));
  const candidates = worldScenes.filter((s) => !s.is_archived && s.id !== world.id && !own.has(s.id));
  const places: Place[] = [];
  if (baseDepth === 0)
    places.push({
      key: `top:${world.id}`,
      worldId: world.id,
      parentId: world.id,
      name: `Top of ${world.name}`,
      icon: world.icon_name || WORLD_ICON,
      depth: 0,
      path: "",
      blocked: scene.parent_id === world.id ? IT_IS_HERE : null,
    });
  for (const row of sceneTreeRows(candidates, "all")) {
    const target = row.scene;
    const names = ancestorsOf(candidates, target.id).map((s) => s.name);
    let blocked: string | null = null;
    if (target.id === scene.parent_id) blocked = IT_IS_HERE;
    else if (holds) blocked = HOLDS_SCENES;
    else if (1 + levels > roomBelow(worldScenes, target.id, world.id)) blocked = noRoomReason(levels);
    places.push({
      key: `${world.id}:${target.id}`,
      worldId: world.id,
      parentId: target.id,
      name: target.name,
      icon: target.icon_name || "cube",
      depth: baseDepth + row.depth,
      path: (baseDepth > 0 ? [world.name, ...names] : names).join(" › "),
      blocked,
    });
  }
  return places;
}

/** The other worlds' rows; in move mode an open (or searched) world is followed by its places. */
export function movePlaces({
  scene,
  mode,
  world,
  worlds,
  holds,
  levels,
  open,
  searching,
  loaded,
}: {
  scene: Scene;
  mode: "move" | "copy";
  world: Scene | null;
  worlds: readonly Scene[];
  holds: boolean;
  levels: number;
  open: ReadonlySet<string>;
  searching: boolean;
  loaded: ReadonlyMap<string, WorldScenesState>;
}): Place[] {
  const places: Place[] = [];
  for (const other of worlds) {
    if (other.id === world?.id || other.is_archived) continue;
    const row: Place = {
      key: `world:${other.id}`,
      worldId: other.id,
      parentId: other.id,
      name: other.name,
      icon: other.icon_name || WORLD_ICON,
      depth: 0,
      path: "",
      blocked: mode === "move" && holds ? HOLDS_SCENES : null,
    };
    if (mode === "copy") {
      places.push(row);
      continue;
    }
    const unfolded = open.has(other.id);
    places.push({ ...row, folds: unfolded });
    if (!unfolded && !searching) continue;
    const state = loaded.get(other.id);
    if (state?.status === "ready") places.push(...placesInWorld(scene, other, state.scenes, 1, levels, holds));
    else
      places.push({
        key: `note:${other.id}`,
        worldId: other.id,
        parentId: other.id,
        name: other.name,
        icon: WORLD_ICON,
        depth: 1,
        path: "",
        blocked: null,
        note: state?.status === "error" ? "error" : "loading",
      });
  }
  return places;
}

/** With a query: the rows (never notes) whose name holds it, flat. */
export function filterPlaces(places: readonly Place[], query: string): Place[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [...places];
  return places.filter((p) => !p.note && p.name.toLowerCase().includes(needle)).map((p) => ({ ...p, depth: 0 }));
}

/** The disc colour of a person: a hue walked from the characters of the id. */
/** The mark of a person gaining or losing access: initials of the name (else the e-mail) on a colour seeded by the id. */
export function movePersonMark(person: { id: string; name?: string | null; email?: string | null }): PersonMark {
  return personMark(MARKS.move, person.id, person.name?.trim() || person.email || "");
}
