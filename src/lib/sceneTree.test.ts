import { describe, expect, it } from "vitest";
import type { Scene } from "./types";
import {
  ancestorsOf,
  childrenOf,
  coverLine,
  dropAllowed,
  dropOrder,
  dropParent,
  dropZone,
  needsYouCount,
  needsYouCounts,
  roomBelow,
  sceneCoverLine,
  sceneTreeRows,
  sidebarSections,
  subtreeHeight,
  subtreeIds,
  topDropAllowed,
  worldPageScenes,
} from "./sceneTree";

const W = "w";
const s = (id: string, parent: string | null, extra: Partial<Scene> = {}): Scene => ({
  id,
  name: id.toUpperCase(),
  parent_id: parent,
  root_scene_id: W,
  ...extra,
});

// w ── b(0) ── a(1) ─ a1 ─ a1x      c(2)   gone(3, archived)
//                 └ a2(recent)      orphan (parent not listed)
const world: Scene[] = [
  s("a", W, { sort_order: 1 }),
  s("a1", "a", { sort_order: 0 }),
  s("a1x", "a1", { sort_order: 0, needs_you: { kind: "approval", title: "Deploy" } }),
  s("a2", "a", { sort_order: 1, pinned: false, mine: true, last_activity_at: "2026-01-02T00:00:00Z" }),
  s("b", W, { sort_order: 0, running: { title: "Indexing" } }),
  s("c", W, { sort_order: 2 }),
  s("gone", W, { sort_order: 3, is_archived: true }),
  s("orphan", "missing", { sort_order: 4 }),
];
const cycle: Scene[] = [s("x", "y"), s("y", "x"), s("z", "x")];
const ids = (list: { id: string }[]) => list.map((x) => x.id);

describe("tree walks", () => {
  it.each([
    ["childrenOf the world, archived left out, by sort_order", () => ids(childrenOf(world, W)), ["b", "a", "c"]],
    ["childrenOf a", () => ids(childrenOf(world, "a")), ["a1", "a2"]],
    ["ancestorsOf a third-level scene, outermost first", () => ids(ancestorsOf(world, "a1x")), ["a", "a1"]],
    ["ancestorsOf a scene whose parent is missing", () => ids(ancestorsOf(world, "orphan")), []],
    ["ancestorsOf inside a cycle ends", () => ids(ancestorsOf(cycle, "z")), ["y", "x"]],
    ["subtreeIds of a", () => subtreeIds(world, "a"), ["a", "a1", "a1x", "a2"]],
    ["subtreeIds of a leaf", () => subtreeIds(world, "c"), ["c"]],
    ["subtreeIds inside a cycle ends", () => subtreeIds(cycle, "x").sort(), ["x", "y", "z"]],
    ["roomBelow the world", () => roomBelow(world, W, W), 3],
    ["roomBelow a top-level scene", () => roomBelow(world, "a", W), 2],
    ["roomBelow the second level", () => roomBelow(world, "a1", W), 1],
    ["roomBelow the third level", () => roomBelow(world, "a1x", W), 0],
    ["roomBelow an orphan counts it top-level", () => roomBelow(world, "orphan", W), 2],
    ["subtreeHeight of a", () => subtreeHeight(world, "a"), 2],
    ["subtreeHeight of a leaf", () => subtreeHeight(world, "c"), 0],
    ["subtreeHeight inside a cycle is capped", () => subtreeHeight(cycle, "x") <= 16, true],
    ["needsYouCount of a", () => needsYouCount(world, "a"), 1],
    ["needsYouCount of b", () => needsYouCount(world, "b"), 0],
    ["needsYouCounts agrees with needsYouCount", () => [...needsYouCounts(world)].every(([id, n]) => n === needsYouCount(world, id)), true],
    ["needsYouCounts ends on a cycle", () => needsYouCounts([...cycle, s("q", "x", { needs_you: { kind: "send", title: "" } })]).get("q"), 1],
  ])("%s", (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe("sceneTreeRows", () => {
  const row = (r: { scene: Scene; depth: number; inside: number; open: boolean }) => `${r.scene.id}@${r.depth}:${r.inside}${r.open ? "+" : ""}`;

  it.each([
    ["all folded", new Set<string>(), ["b@0:0", "a@0:3", "c@0:0", "gone@0:0", "orphan@0:0"]],
    ["a unfolded", new Set(["a"]), ["b@0:0", "a@0:3+", "a1@1:1", "a2@1:0", "c@0:0", "gone@0:0", "orphan@0:0"]],
    ["a1 unfolded under a folded a", new Set(["a1"]), ["b@0:0", "a@0:3", "c@0:0", "gone@0:0", "orphan@0:0"]],
    ["everything", "all" as const, ["b@0:0", "a@0:3+", "a1@1:1+", "a1x@2:0", "a2@1:0", "c@0:0", "gone@0:0", "orphan@0:0"]],
  ])("%s", (_name, open, expected) => {
    expect(sceneTreeRows(world, open).map(row)).toEqual(expected);
  });

  it("ends on a cycle, showing what has a root", () => {
    expect(sceneTreeRows([...cycle, s("r", W)], "all").map(row)).toEqual(["r@0:0"]);
  });
});

describe("sidebarSections", () => {
  const recent = (n: number, extra: Partial<Scene> = {}) =>
    Array.from({ length: n }, (_, i) => s(`r${i}`, W, { pinned: false, mine: true, last_activity_at: `2026-01-0${i + 1}T00:00:00Z`, ...extra }));

  it("lists own unpinned scenes newest first, hides other people's unless selected", () => {
    const scenes = [
      ...recent(3),
      s("theirs", W, { pinned: false, mine: false }),
      s("bad-date", W, { pinned: false, mine: true, last_activity_at: "soon" }),
      s("p", W, { sort_order: 0 }),
    ];
    const plain = sidebarSections(scenes, null, new Set());
    expect(ids(plain.recent)).toEqual(["r2", "r1", "r0", "bad-date"]);
    expect(ids(plain.pinned)).toEqual(["p"]);
    expect(ids(plain.order)).toEqual(["r2", "r1", "r0", "bad-date", "p"]);
    expect(ids(sidebarSections(scenes, "theirs", new Set()).recent)).toContain("theirs");
  });

  it("builds the pinned tree from pinned scenes only", () => {
    const sections = sidebarSections(world, null, "all");
    expect(ids(sections.recent)).toEqual(["a2"]);
    expect(sections.rows.map((r) => r.scene.id)).not.toContain("a2");
    expect(ids(sections.order).slice(0, 2)).toEqual(["a2", "b"]);
  });
});

describe("cover lines and the world page", () => {
  it("finds the first scene of the subtree that needs the user, else one that runs", () => {
    expect(coverLine(world, world[0])).toEqual({ kind: "needs", verb: "Approve", title: "Deploy", in: world[2] });
    expect(coverLine(world, world[4])).toEqual({ kind: "running", title: "Indexing" });
    expect(coverLine(world, world[5])).toBeNull();
    expect(sceneCoverLine(world[0])).toBeNull();
    expect(sceneCoverLine(s("q", W, { needs_you: { kind: "odd", title: "" } }))).toEqual({ kind: "needs", verb: "Open", title: "" });
  });

  it("orders the world page: needing the user, then running, then the rest, newest first", () => {
    const page = [
      s("old", W, { last_activity_at: "2026-01-01T00:00:00Z" }),
      s("new", W, { last_activity_at: "2026-03-01T00:00:00Z" }),
      s("run", W, { running: { title: "x" }, last_activity_at: "2025-01-01T00:00:00Z" }),
      s("need", W, { needs_you: { kind: "send", title: "x" }, last_activity_at: "2024-01-01T00:00:00Z" }),
      s("byUpdate", W, { updated_at: "2026-02-01T00:00:00Z" }),
      s("theirs", W, { pinned: false }),
      s("archived", W, { is_archived: true }),
    ];
    expect(ids(worldPageScenes(page, 10))).toEqual(["need", "run", "new", "byUpdate", "old"]);
    expect(ids(worldPageScenes(page, 2))).toEqual(["need", "run"]);
  });
});

describe("dropping scenes", () => {
  it.each([
    [0.27, false, "before"],
    [0.5, false, "into"],
    [0.73, false, "after"],
    [0.73, true, "into"],
    [0.1, true, "before"],
  ])("at %s of the row (unfolded folder %s) the zone is %s", (at, unfolded, zone) => {
    expect(dropZone(at * 40, 40, unfolded)).toBe(zone);
  });

  const by = (id: string) => [...world, deep, other].find((x) => x.id === id)!;
  // a scene with children and grandchildren, and one shown from another world
  const deep = s("deep", W, { sort_order: 5 });
  const withDeep = [...world, deep, s("deep1", "deep"), s("deep2", "deep1")];
  const other = s("other", "elsewhere", { root_scene_id: "w2" });

  it.each([
    ["a scene into a top-level scene", world, ["c"], "b", "into", true],
    ["a two-level subtree into a top-level scene (1 + 2 > 2)", withDeep, ["deep"], "b", "into", false],
    ["a two-level subtree before a top-level row", withDeep, ["deep"], "b", "before", true],
    ["a folder onto its own child", world, ["a"], "a1", "into", false],
    ["a folder before its own grandchild", world, ["a"], "a1x", "before", false],
    ["a scene onto itself", world, ["c"], "c", "after", false],
    ["into a scene of another world", world, ["c"], "other", "into", false],
    ["into the parent it already has", world, ["a1"], "a", "into", false],
    ["into a third-level scene", world, ["c"], "a1x", "into", false],
    ["after a third-level scene", world, ["c"], "a1x", "after", true],
    ["nothing dragged", world, [], "b", "into", false],
  ])("%s: %s", (_name, scenes, dragged, row, zone, allowed) => {
    const list = scenes;
    const find = (id: string) => list.find((x) => x.id === id) ?? by(id);
    expect(dropAllowed(list, (dragged).map(find), find(row), zone as "into", W)).toBe(allowed);
  });

  it("takes the row's parent for before and after, the world when that parent is not listed", () => {
    expect(dropParent(world, by("a1"), "after", W)).toBe("a");
    expect(dropParent(world, by("orphan"), "before", W)).toBe(W);
    expect(dropParent(world, by("b"), "into", W)).toBe("b");
  });

  it.each([
    ["before a row", ["c"], W, "before", "a", ["b", "c", "a"]],
    ["after a row", ["c"], W, "after", "b", ["b", "c", "a"]],
    ["after the last row", ["a1"], W, "after", "c", ["b", "a", "c", "a1"]],
    ["into with one scene: the service places it", ["c"], "a", "into", "a", undefined],
    ["into with two scenes: they go first", ["c", "b"], "a", "into", "a", ["c", "b", "a1"]],
  ])("order %s", (_name, dragged, parent, zone, row, order) => {
    expect(dropOrder(world, dragged, parent, zone as "into", row)).toEqual(order);
  });

  it("the top label takes anything but scenes already pinned at the top", () => {
    expect(topDropAllowed(world, [by("b"), by("c")], W)).toBe(false);
    expect(topDropAllowed(world, [by("b"), by("a1")], W)).toBe(true);
    expect(topDropAllowed(world, [s("r", W, { pinned: false })], W)).toBe(true);
  });
});
