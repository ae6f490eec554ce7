import { describe, expect, it } from "vitest";
import type { Cell, SceneDelta } from "../lib/types";
import { mergeSceneDelta, type SceneSnapshot } from "./mergeSceneDelta";

const cell = (id: string, name = id): Cell => ({ id, type: "tovrel/note", name });
const delta = (parts: Partial<SceneDelta> = {}): SceneDelta => ({ head: "h2", assets: { changed: [], removed: [] }, ...parts });

const snapshot: SceneSnapshot = {
  id: "scn_a",
  name: "Launch",
  assets: [cell("a"), cell("b"), cell("c")],
  members: [{ id: "m1" }],
  state_hash: "h1",
};

describe("mergeSceneDelta", () => {
  it.each<[string, SceneSnapshot | null, SceneDelta, Partial<SceneSnapshot>]>([
    ["a delta without changes keeps the cells and moves the head", snapshot, delta(), { assets: snapshot.assets, state_hash: "h2" }],
    ["a snapshot without cells leaves none", snapshot, delta({ kind: "snapshot" }), { assets: [], name: "Launch" }],
    [
      "a known cell keeps its place, a new one is appended, a removed one goes",
      snapshot,
      delta({ assets: { changed: [cell("d"), cell("b", "B2")], removed: ["a"] } }),
      { assets: [cell("b", "B2"), cell("c"), cell("d")] },
    ],
    [
      "a cell both changed and removed in one delta ends removed, known or new",
      snapshot,
      delta({ assets: { changed: [cell("b", "B2"), cell("d")], removed: ["b", "d"] } }),
      { assets: [cell("a"), cell("c")] },
    ],
    [
      "a snapshot replaces the cells whole",
      snapshot,
      delta({ kind: "snapshot", assets: { changed: [cell("z"), cell("b")], removed: [] } }),
      { assets: [cell("z"), cell("b")] },
    ],
    ["nothing known starts empty", null, delta({ assets: { changed: [cell("a")], removed: ["x"] } }), { assets: [cell("a")], state_hash: "h2" }],
    [
      "scene fields overwrite, the parts given are replaced and children become scenes",
      snapshot,
      delta({ scene: { name: "Renamed", tint: "red" }, jobs: [{ id: "j" }], jobCounts: { open: 2 }, children: [{ id: "scn_c" }] }),
      { name: "Renamed", tint: "red", members: [{ id: "m1" }], jobs: [{ id: "j" }], jobCounts: { open: 2 }, scenes: [{ id: "scn_c" }] as never },
    ],
  ])("%s", (_name, before, change, expected) => {
    const frozen = JSON.stringify([before, change]);
    expect(mergeSceneDelta(before, change)).toMatchObject(expected);
    expect(JSON.stringify([before, change])).toBe(frozen);
  });
});
