import { describe, expect, it } from "vitest";
import type { Cell, Scene } from "../lib/types";
import {
  childScenesOf,
  focusSelection,
  jobCountsShown,
  listedJobs,
  moveToSectionEdge,
  reorderCells,
  summaryKey,
  sceneSummary,
  toggleAnchor,
  transferTargets,
  visibleCells,
} from "./sceneModel";

const cell = (id: string, extra: Partial<Cell> = {}): Cell => ({ id, type: "tovrel/note", name: id, view_config: { widget_size: 4, widget_rows: 2 }, ...extra });
const ordered = (id: string, sort_order?: number, extra: Partial<Cell> = {}) =>
  cell(id, { view_config: { widget_size: 4, widget_rows: 2, ...(sort_order === undefined ? {} : { sort_order }) }, ...extra });
const scene = (id: string, parent_id: string | null, extra: Partial<Scene> = {}): Scene => ({ id, name: id, parent_id, ...extra });

describe("visible cells", () => {
  const child = scene("scn_child", "scn_here");
  it("hides system cells and the cards of listed child scenes, and orders by sort order, unordered last", () => {
    const cells = [
      ordered("late"),
      ordered("b", 2),
      cell("sched", { type: "tovrel/schedule" }),
      cell("runner", { type: "tovrel/runner" }),
      ordered("a", 1),
      cell("listed", { type: "tovrel/scene", external_id: "scn_child" }),
      cell("unlisted", { type: "tovrel/scene", external_id: "scn_elsewhere" }),
      ordered("tie", 1),
    ];
    expect(visibleCells(cells, [child], false).map((c) => c.id)).toEqual(["a", "tie", "b", "late", "unlisted"]);
  });

  it("shows no cells on the world page", () => {
    expect(visibleCells([cell("a")], [], true)).toEqual([]);
  });

  it("lists on the world page only the pinned children", () => {
    const scenes = [scene("w", null), scene("p", "w"), scene("u", "w", { pinned: false }), scene("x", "w", { is_archived: true })];
    expect(childScenesOf(scenes, "w", true).map((s) => s.id)).toEqual(["p"]);
    expect(childScenesOf(scenes, "w", false).map((s) => s.id)).toEqual(["p", "u"]);
  });
});

describe("reorder", () => {
  it("sends only the cells whose sort order changes, counting a missing one as -1", () => {
    const snapshot = { assets: [ordered("a", 0), ordered("b", 1), ordered("c")] };
    const { snapshot: next, updates } = reorderCells(snapshot, ["b", "a", "c"]);
    expect(updates.map((u) => [u.asset_id, u.view_config.sort_order])).toEqual([
      ["a", 1],
      ["b", 0],
      ["c", 2],
    ]);
    expect(next.assets.map((c) => c.view_config?.sort_order)).toEqual([1, 0, 2]);
    expect(snapshot.assets[0].view_config?.sort_order).toBe(0);
  });

  it("sends nothing when no order changes", () => {
    expect(reorderCells({ assets: [ordered("a", 0), ordered("b", 1)] }, ["a", "b"]).updates).toEqual([]);
  });
});

describe("moving a cell to the edge of its section", () => {
  const icon = (id: string, order: number) => cell(id, { view_config: { sort_order: order } });
  const section = [ordered("a", 0), ordered("b", 1), icon("i1", 2), icon("i2", 3)];
  it.each([
    ["b", "top", ["b", "a", "i1", "i2"]],
    ["a", "top", null],
    ["a", "bottom", ["b", "a", "i1", "i2"]],
    // an icon stays among the icons
    ["i2", "top", ["a", "b", "i2", "i1"]],
    ["i1", "top", null],
    ["i2", "bottom", null],
  ] as const)("%s to the %s", (id, edge, order) => {
    expect(moveToSectionEdge(section, id, edge)).toEqual(order);
  });
});

describe("transfer targets", () => {
  it("names each other scene by its path, skipping archived ones", () => {
    const scenes = [scene("w", null, { name: "Acme" }), scene("a", "w", { name: "Launch" }), scene("b", "a", { name: "" }), scene("x", "w", { is_archived: true })];
    expect(transferTargets(scenes, "a")).toEqual([
      { id: "w", name: "Acme" },
      { id: "b", name: "Acme › Launch › Untitled scene" },
    ]);
  });
});

describe("jobs and counts", () => {
  const jobs = listedJobs([
    { id: "j1", status: "running" },
    { id: "j2", status: "completed" },
    { id: "j3", status: "failed" },
    { id: "s1", status: "running", schedule: { cron: "0 9 * * *" } },
    null,
  ]);
  it("lists jobs without a schedule", () => {
    expect(jobs.map((j) => j.id)).toEqual(["j1", "j2", "j3"]);
  });
  it("counts the listed jobs when the scene carries no counts", () => {
    expect(jobCountsShown(undefined, jobs)).toEqual({ open: 1, done: 2, blocked: 0, activity: 0 });
  });
  it("takes the scene's counts where it has them", () => {
    expect(jobCountsShown({ open: 7, blocked: 2 }, jobs)).toEqual({ open: 7, done: 0, blocked: 2, activity: 0 });
  });
});

describe("selection", () => {
  it("appends with the next letter and renames the rest after a removal", () => {
    let selection = toggleAnchor([], { asset_id: "a" });
    selection = toggleAnchor(selection, { asset_id: "b", anchor: "row[1]" });
    selection = toggleAnchor(selection, { asset_id: "c", name: "Mine" });
    expect(selection.map((e) => e.name)).toEqual(["A", "B", "Mine"]);
    const unnamed = [{ asset_id: "a" }, { asset_id: "b", anchor: "row[1]" }, { asset_id: "c" }];
    expect(toggleAnchor(unnamed, { asset_id: "a", anchor: "" }).map((e) => [e.asset_id, e.name])).toEqual([
      ["b", "A"],
      ["c", "B"],
    ]);
  });

  it("points at the open cell's anchored entries, else at the cell", () => {
    const selection = [
      { asset_id: "a", anchor: "row[1]", name: "A" },
      { asset_id: "b", name: "B" },
    ];
    expect(focusSelection(selection, "a")).toEqual([selection[0]]);
    expect(focusSelection(selection, "b")).toEqual([{ asset_id: "b", name: "A" }]);
    expect(focusSelection(selection, null)).toEqual([]);
  });
});

describe("scene summary", () => {
  it("is sent once the snapshot has a name, and again only when what the shell shows changes", () => {
    expect(sceneSummary("s", { assets: [] }, undefined)).toBeNull();
    const base = sceneSummary("s", { assets: [], name: "Plan", last_activity_at: "t1", state_hash: "h1" }, undefined);
    const sameButHead = sceneSummary("s", { assets: [cell("x")], name: "Plan", last_activity_at: "t1", state_hash: "h2" }, undefined);
    expect(summaryKey(sameButHead)).toBe(summaryKey(base));
    expect(summaryKey(sceneSummary("s", { assets: [], name: "Plan", last_activity_at: "t1" }, null))).not.toBe(summaryKey(base));
    expect(summaryKey(sceneSummary("s", { assets: [], name: "Plan", last_activity_at: "t1" }, { kind: "approval", title: "Send" }))).not.toBe(
      summaryKey(sceneSummary("s", { assets: [], name: "Plan", last_activity_at: "t1" }, { kind: "approval", title: "Pay" })),
    );
  });
});
