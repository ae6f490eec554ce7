import { describe, expect, it } from "vitest";
import type { Scene } from "../lib/types";
import { fitColumns, worldScenesPlan } from "./SceneCards";

const scene = (id: string, hoursAgo: number, extra: Partial<Scene> = {}): Scene => ({
  id,
  name: id,
  parent_id: "w",
  last_activity_at: new Date(Date.parse("2026-03-01T12:00:00Z") - hoursAgo * 3_600_000).toISOString(),
  ...extra,
});

describe("the world page's scenes", () => {
  it.each([
    [0, 1],
    [239, 1],
    [490, 2],
    [489, 1],
    [1000, 4],
  ])("a box %i pixels wide fits %i columns", (width, columns) => {
    expect(fitColumns(width)).toBe(columns);
  });

  const six = ["a", "b", "c", "d", "e", "f"].map((id, at) => scene(id, at));

  it("six pinned scenes in two columns: three cards and room for All 6 scenes", () => {
    const plan = worldScenesPlan(six, six, 2, false);
    expect(plan.limit).toBe(4);
    expect(plan.more).toBe(true);
    expect(plan.shown.map((s) => s.id)).toEqual(["a", "b", "c"]);
  });

  it("shows every scene of the world's own list once asked to", () => {
    expect(worldScenesPlan(six, six, 2, true).shown).toHaveLength(6);
  });

  it("shows the ranked scenes alone when they are all the world's own and fit", () => {
    const three = six.slice(0, 3);
    expect(worldScenesPlan(three, three, 2, false)).toMatchObject({ more: false, shown: three });
  });

  it("ranks what needs the user, then what runs, before recent activity, and counts a deeper scene as more", () => {
    const all = [scene("old", 30, { needs_you: { kind: "approval", title: "Pay" } }), scene("run", 20, { running: { title: "Draft" } }), scene("new", 1), scene("deep", 0, { parent_id: "new" })];
    const top = all.filter((s) => s.parent_id === "w");
    const plan = worldScenesPlan(all, top, 1, false);
    expect(plan.more).toBe(true);
    expect(plan.shown.map((s) => s.id)).toEqual(["old", "run", "deep"]);
  });
});
