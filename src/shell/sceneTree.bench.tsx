import { bench, describe } from "vitest";
import { renderToString } from "react-dom/server";
import type { Scene } from "../lib/types";
import { SceneTree, type SceneTreeProps } from "./SceneTree";
import { sidebarSections } from "../lib/sceneTree";

const W = "w";

// A world of n scenes: a tenth top-level, each with children and grandchildren, some in Recent.
function world(n: number): Scene[] {
  const scenes: Scene[] = [];
  for (let i = 0; i < n; i++) {
    const level = i % 10 === 0 ? 0 : i % 3 === 0 ? 2 : 1;
    const top = `s${i - (i % 10)}`;
    const parent = level === 0 ? W : level === 1 ? top : `s${i - 1}`;
    scenes.push({
      id: `s${i}`,
      name: `Scene ${i}`,
      parent_id: parent,
      root_scene_id: W,
      sort_order: i,
      pinned: i % 17 !== 0,
      mine: true,
      icon_name: i % 2 ? "folder" : "doc.text",
      tint: i % 5 ? "#5e5ce6" : null,
      needs_you: i % 23 === 0 ? { kind: "approval", title: "Approve" } : null,
      last_activity_at: new Date(1_700_000_000_000 + i * 1000).toISOString(),
    });
  }
  return scenes;
}

const noop = () => undefined;
const props = (scenes: Scene[], open: ReadonlySet<string>): SceneTreeProps => ({
  scenes,
  selectedSceneId: null,
  drafting: false,
  home: false,
  onHome: noop,
  error: null,
  onNew: noop,
  onOpen: noop,
  worldId: W,
  open,
  onToggle: noop,
  onMove: noop,
  onGroup: noop,
  onBackgroundMenu: noop,
  onMenu: noop,
  onPin: noop,
  onArchive: noop,
  guest: false,
  canArrange: true,
});

for (const n of [20, 2000]) {
  const scenes = world(n);
  const everyFolder = new Set(scenes.map((s) => s.id));
  describe(`scene tree, ${n} scenes`, () => {
    bench("render, folded", () => {
      renderToString(<SceneTree {...props(scenes, new Set())} />);
    });
    bench("render, every folder open", () => {
      renderToString(<SceneTree {...props(scenes, everyFolder)} />);
    });
    bench("sections and rows, folded then every folder open", () => {
      sidebarSections(scenes, "s5", new Set());
      sidebarSections(scenes, "s5", everyFolder);
    });
  });
}
