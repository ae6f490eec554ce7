import { describe, expect, it } from "vitest";
import type { Scene } from "../lib/types";
import {
  filterPlaces,
  HOLDS_SCENES,
  holdsScenes,
  IT_IS_HERE,
  levelsInside,
  movePlaces,
  movePersonMark,
  placesInWorld,
  type Place,
  type WorldScenesState,
} from "./movePlaces";

const world: Scene = { id: "w1", name: "Acme", parent_id: null };
const other: Scene = { id: "w2", name: "Studio", parent_id: null };
const archivedWorld: Scene = { id: "w3", name: "Old", parent_id: null, is_archived: true };

// w1: a (b (c)), d, e (f (g (h))) where h is third level; x is archived.
const s = (id: string, parent: string, order = 0, extra: Partial<Scene> = {}): Scene => ({ id, name: id.toUpperCase(), parent_id: parent, sort_order: order, ...extra });
const scenes: Scene[] = [
  s("a", "w1", 0),
  s("b", "a"),
  s("c", "b"),
  s("d", "w1", 1),
  s("e", "w1", 2),
  s("f", "e"),
  s("g", "f"),
  s("x", "w1", 3, { is_archived: true }),
];
const byId = (id: string) => scenes.find((scene) => scene.id === id)!;

function inWorld(moving: string): Place[] {
  const scene = byId(moving);
  return placesInWorld(scene, world, scenes, 0, levelsInside(scenes, moving), false);
}
const reasonOf = (places: Place[], key: string) => places.find((p) => p.key === key)?.blocked;

describe("placesInWorld", () => {
  it.each([
    // levels inside the moving scene: 0, 1 and 2
    ["d", 0, "w1:b", null],
    ["d", 0, "w1:c", "Scenes nest 3 deep at most"],
    ["b", 1, "w1:d", null],
    ["b", 1, "w1:f", "No room for it and the level inside it"],
    ["a", 2, "w1:d", "No room for it and the 2 levels inside it"],
    ["a", 2, "top:w1", IT_IS_HERE],
    ["c", 0, "w1:b", IT_IS_HERE],
    ["c", 0, "top:w1", null],
  ])("moving %s (%d levels inside) to %s: %s", (moving, levels, key, reason) => {
    expect(levelsInside(scenes, moving)).toBe(levels);
    expect(reasonOf(inWorld(moving), key)).toBe(reason);
  });

  it("never offers the scene, its descendants or archived scenes, and keeps tree order", () => {
    const places = inWorld("e");
    expect(places.map((p) => p.key)).toEqual(["top:w1", "w1:a", "w1:b", "w1:c", "w1:d"]);
    expect(places.map((p) => p.depth)).toEqual([0, 0, 1, 2, 0]);
    expect(places.find((p) => p.key === "w1:c")?.path).toBe("A › B");
  });

  it("at base depth 1 has no top row and paths start with the world", () => {
    const places = placesInWorld(byId("d"), world, scenes, 1, 0, false);
    expect(places[0].key).toBe("w1:a");
    expect(places[0].depth).toBe(1);
    expect(places.find((p) => p.key === "w1:b")?.path).toBe("Acme › A");
  });
});

describe("movePlaces", () => {
  const worlds = [world, other, archivedWorld];
  const studioScenes = [s("p", "w2"), s("q", "p")];
  const ready = new Map<string, WorldScenesState>([["w2", { status: "ready", scenes: studioScenes }]]);
  const args = (moving: string, extra: Partial<Parameters<typeof movePlaces>[0]> = {}) => ({
    scene: byId(moving),
    mode: "move" as const,
    world,
    worlds,
    holds: holdsScenes(scenes, moving),
    levels: levelsInside(scenes, moving),
    open: new Set<string>(),
    searching: false,
    loaded: ready,
    ...extra,
  });

  it("lists other worlds that are not archived, folded until opened", () => {
    expect(movePlaces(args("d")).map((p) => [p.key, p.folds])).toEqual([["world:w2", false]]);
    const open = movePlaces(args("d", { open: new Set(["w2"]) }));
    expect(open.map((p) => p.key)).toEqual(["world:w2", "w2:p", "w2:q"]);
    expect(open[2].path).toBe("Studio › P");
  });

  it("blocks every row of another world for a scene that holds scenes", () => {
    const places = movePlaces(args("a", { open: new Set(["w2"]) }));
    expect(places.every((p) => p.blocked === HOLDS_SCENES)).toBe(true);
    // Inside its own world the same scene may still move.
    expect(reasonOf(inWorld("a"), "w1:d")).not.toBe(HOLDS_SCENES);
  });

  it("stands a note for a world whose scenes are loading or failed", () => {
    const loading = movePlaces(args("d", { searching: true, loaded: new Map() }));
    expect(loading.map((p) => p.note)).toEqual([undefined, "loading"]);
    const failed = movePlaces(args("d", { open: new Set(["w2"]), loaded: new Map([["w2", { status: "error" }]]) }));
    expect(failed[1].note).toBe("error");
  });

  it("copy mode offers plain world rows only", () => {
    const places = movePlaces(args("a", { mode: "copy", open: new Set(["w2"]), searching: true }));
    expect(places).toHaveLength(1);
    expect(places[0]).toMatchObject({ key: "world:w2", blocked: null });
    expect(places[0].folds).toBeUndefined();
  });

  it("search lists matches flat with their paths and drops notes", () => {
    const places = [...inWorld("d"), ...movePlaces(args("d", { searching: true }))];
    const found = filterPlaces(places, "q");
    expect(found.map((p) => [p.key, p.depth, p.path])).toEqual([["w2:q", 0, "Studio › P"]]);
    expect(filterPlaces([...places, { ...places[0], key: "note:w9", note: "loading", name: "Q note" }], "Q").map((p) => p.key)).toEqual(["w2:q"]);
  });
});

describe("people in the confirmation", () => {
  it.each([
    [{ name: "Ada Lovelace" }, "AL"],
    [{ name: "  prince  " }, "P"],
    [{ email: "grace.hopper@navy.mil" }, "GH"],
    [{ name: "", email: "" }, "?"],
  ])("%j has initials %s", (person, initials) => {
    expect(movePersonMark({ id: "p", ...person }).initials).toBe(initials);
  });

  it("walks the hue over the id", () => {
    expect(movePersonMark({ id: "" }).hue).toBe(0);
    expect(movePersonMark({ id: "a" }).hue).toBe(97);
    expect(movePersonMark({ id: "ab" }).hue).toBe((97 * 31 + 98) % 360);
  });
});
