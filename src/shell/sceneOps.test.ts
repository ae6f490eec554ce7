import { describe, expect, it, vi } from "vitest";
import type { NestResult } from "../lib/api/scenes";
import type { Scene } from "../lib/types";
import {
  cleanMenu,
  createSceneOps,
  groupOrder,
  mergeChangedScene,
  optimisticReorder,
  rowMenu,
  SEPARATOR,
  titleFromMessage,
  ungroupOrder,
  type AudienceAsk,
  type MenuEntry,
  type ScenesService,
} from "./sceneOps";

const W = "w";
const world: Scene = { id: W, name: "Acme", slug: "acme", parent_id: null, user_role: "member" };
const s = (id: string, parent: string, extra: Partial<Scene> = {}): Scene => ({
  id,
  name: id.toUpperCase(),
  slug: id,
  parent_id: parent,
  root_scene_id: W,
  ...extra,
});

describe("titleFromMessage", () => {
  it.each([
    ["\n  \nPlan the offsite\nmore", "Plan the offsite"],
    ["x".repeat(60), "x".repeat(60)],
    ["x".repeat(80), `${"x".repeat(57)}…`],
    [`${"ab ".repeat(19)}cdef`, `${"ab ".repeat(19).trimEnd()}…`],
    ["", "Untitled"],
    [" \n\t\n", "Untitled"],
  ])("%j is named %j", (message, title) => {
    expect(titleFromMessage(message)).toBe(title);
  });
});

describe("list changes", () => {
  const list = [s("a", W, { sort_order: 3 }), s("b", W, { sort_order: 5 }), s("c", "a", { sort_order: 0 }), s("d", "b", { sort_order: 1 })];
  const shape = (scenes: Scene[]) => scenes.map((x) => `${x.id}:${x.parent_id}:${x.sort_order}${x.pinned ? "p" : ""}`);

  it.each([
    ["without an order the moved come first", ["d", "c"], W, undefined, ["a:w:3", "b:w:5", "c:w:-1p", "d:w:-2p"]],
    ["moved into b go below b's own children", ["c"], "b", undefined, ["a:w:3", "b:w:5", "c:b:-1p", "d:b:1"]],
    ["an order places moved and staying children", ["c"], W, ["b", "c", "a"], ["a:w:2", "b:w:0", "c:w:1p", "d:b:1"]],
  ])("optimistic reorder: %s", (_name, moved, parent, order, expected) => {
    expect(shape(optimisticReorder(list, moved, parent, order))).toEqual(expected);
  });

  it("merges a changed scene, moving it to the front only when its activity is newer", () => {
    const old = [s("a", W, { last_activity_at: "2026-01-01T00:00:00Z" }), s("b", W, { last_activity_at: "2026-01-02T00:00:00Z" })];
    const newer = mergeChangedScene(old, { ...old[1], name: "Renamed", last_activity_at: "2026-02-01T00:00:00Z" });
    expect(newer.map((x) => x.id)).toEqual(["b", "a"]);
    const older = mergeChangedScene(old, { ...old[1], name: "Renamed", last_activity_at: "2025-01-01T00:00:00Z" });
    expect(older.map((x) => `${x.id}:${x.name}:${x.last_activity_at}`)).toEqual([
      "a:A:2026-01-01T00:00:00Z",
      "b:Renamed:2026-01-02T00:00:00Z",
    ]);
    expect(mergeChangedScene(old, s("zz", W))).toEqual(old);
  });

  it("places a group where the first chosen scene stood, and a group's children right after it", () => {
    const tops = [s("a", W, { sort_order: 0 }), s("b", W, { sort_order: 1 }), s("c", W, { sort_order: 2, pinned: false })];
    expect(groupOrder(tops, W, "g", "b")).toEqual(["a", "g", "b"]);
    expect(groupOrder(tops, W, "g", "c")).toEqual(["g", "a", "b"]);
    expect(ungroupOrder(tops, W, "a", ["x", "y"])).toEqual(["a", "x", "y", "b"]);
    expect(ungroupOrder(tops, W, "zz", ["x"])).toEqual(["x", "a", "b"]);
  });
});

describe("menus", () => {
  const labels = (entries: MenuEntry[]) => entries.map((e) => ("type" in e ? "—" : `${e.label}${e.disabled ? " (off)" : ""}${e.danger ? " (danger)" : ""}`));
  const noop = () => {};
  const act = { pin: noop, newInside: noop, move: noop, group: noop, ungroup: noop, settings: noop, share: noop, archive: noop };
  const tree = [s("top", W), s("kid", "top"), s("leaf", W), s("recent", W, { pinned: false }), s("deep", "kid"), s("p1", W), s("p2", W), s("p3", W)];
  const find = (id: string) => tree.find((x) => x.id === id)!;

  it("cleans separators that lead, double or trail", () => {
    const item = { label: "x", onSelect: noop };
    expect(cleanMenu([SEPARATOR, null, item, SEPARATOR, false, SEPARATOR, item, SEPARATOR])).toEqual([item, SEPARATOR, item]);
  });

  it.each([
    // its two levels below leave no room to wrap it in a group
    ["a top-level scene with children", "top", [], ["New scene inside", "Move to…", "Ungroup", "—", "Settings", "Share", "Copy to…", "—", "Archive (off)"]],
    ["a top-level leaf", "leaf", [], ["Unpin", "—", "New scene inside", "Move to…", "Group", "—", "Settings", "Share", "Copy to…", "—", "Archive (danger)"]],
    ["a recent scene", "recent", [], ["Pin to Acme", "—", "New scene inside", "Move to…", "Group", "—", "Settings", "Share", "Copy to…", "—", "Archive (danger)"]],
    ["a third-level scene", "deep", [], ["Move to…", "—", "Settings", "Share", "Copy to…", "—", "Archive (danger)"]],
    ["one of three picked", "p2", ["p1", "p2", "p3"], ["Unpin", "—", "New scene inside", "Move to…", "Group 3 scenes", "—", "Settings", "Share", "Copy to…", "—", "Archive (danger)"]],
    ["an unpicked scene beside picks", "leaf", ["p1", "p2"], ["Unpin", "—", "New scene inside", "Move to…", "Group", "—", "Settings", "Share", "Copy to…", "—", "Archive (danger)"]],
  ])("row menu of %s", (_name, id, picked, expected) => {
    expect(labels(rowMenu(tree, world, find(id), { scenes: picked.map(find), clear: noop }, act))).toEqual(expected);
  });

  it("offers no arranging to a viewer", () => {
    const viewer = { ...world, user_role: "viewer" as const };
    expect(labels(rowMenu(tree, viewer, find("leaf"), { scenes: [], clear: noop }, act))).toEqual([
      "Unpin", "—", "Settings", "Share", "Copy to…", "—", "Archive (danger)",
    ]);
  });
});

function harness(scenes: Scene[], service: Partial<ScenesService> = {}) {
  let list = scenes;
  const toasts: string[] = [];
  const asks: (AudienceAsk | null)[] = [];
  const navigations: unknown[] = [];
  const pending = new Map<string, unknown>();
  const full: ScenesService = {
    create: vi.fn((fields: Record<string, unknown>) =>
      Promise.resolve(s(`new${Object.keys(fields).length}`, fields.parentId as string, { name: fields.name as string })),
    ),
    update: vi.fn((id: string) => Promise.resolve(s(id, W))),
    children: vi.fn(() => Promise.resolve(scenes)),
    nest: vi.fn(() => Promise.resolve<NestResult>({ scene: {} })),
    shareLink: vi.fn(() => Promise.resolve({ url: "https://share/x" })),
    ...service,
  };
  const ops = createSceneOps({
    service: full,
    world: () => world,
    scenes: () => list,
    setScenes: (update) => (list = update(list)),
    selectedId: () => "open",
    userId: "u1",
    identity: () => ({}),
    draftPrivate: () => false,
    toast: (text) => toasts.push(text),
    navigate: (...args) => navigations.push(args),
    rememberPendingJob: (id, job) => pending.set(id, job),
    askAudience: (ask) => asks.push(ask),
    copyText: async () => {},
    now: () => "2026-06-01T00:00:00Z",
  });
  return { ops, service: full, list: () => list, toasts, asks, navigations, pending };
}

const refusal = (body: unknown) => new Error(JSON.stringify(body));

describe("scene operations", () => {
  it("starts a scene from a first message in Recent and hands the message on", async () => {
    const h = harness([]);
    await h.ops.startFromMessage({ message: "\nPlan the offsite", file_urls: ["f"], agent_id: "ag" });
    expect(h.service.create).toHaveBeenCalledWith({ name: "Plan the offsite", parentId: W, pinned: false, autoName: true });
    const created = h.list()[0];
    expect(created).toMatchObject({ pinned: false, mine: true, created_by: "u1", last_activity_at: "2026-06-01T00:00:00Z" });
    expect(h.pending.get(created.id)).toEqual({ message: "\nPlan the offsite", file_urls: ["f"], agent_id: "ag" });
    expect(h.navigations[0]).toEqual([created.slug, { new: null, job: null, asset: null, search: null, q: null, find: null }]);
  });

  it("a search start is private, ignores the identity and toasts its failure", async () => {
    const h = harness([], { create: vi.fn(() => Promise.reject(new Error("boom"))) });
    await h.ops.startFromSearch("find it");
    expect(h.service.create).toHaveBeenCalledWith({ name: "find it", parentId: W, pinned: false, autoName: true, isVisibleToOrg: false });
    expect(h.toasts).toEqual(["Couldn't start the job"]);
  });

  it("pins from Recent to the front; a refusal says so and reloads", async () => {
    const scenes = [s("a", W), s("r", W, { pinned: false, mine: false })];
    const ok = harness(scenes);
    await ok.ops.pin(scenes[1], true);
    expect(ok.list()[0]).toMatchObject({ id: "r", pinned: true, mine: false });
    expect(ok.toasts).toEqual(["Pinned to Acme"]);
    expect(ok.service.update).toHaveBeenCalledWith("r", { settings: { pinned: true } });

    const refused = harness(scenes, { update: vi.fn(() => Promise.reject(new Error("500 x"))) });
    await refused.ops.pin(scenes[0], false);
    expect(refused.toasts).toEqual(["Unpinned, now in Recent", "Couldn't unpin scene"]);
    expect(refused.service.children).toHaveBeenCalled();
    expect(refused.list()).toEqual(scenes);
  });

  it.each([
    ["with the service's words", refusal({ error: "Not yours" }), "Not yours"],
    ["without", new Error("502 Bad Gateway"), "Couldn't archive scene"],
  ])("archiving the open scene leaves it; a failure %s", async (_name, failure, text) => {
    const scenes = [s("open", W), s("b", W)];
    const h = harness(scenes, { update: vi.fn(() => Promise.reject(failure)) });
    await h.ops.archive(scenes[0]);
    expect(h.navigations[0]).toEqual([null, { new: null, activity: null, job: null, asset: null }]);
    expect(h.toasts).toEqual([text]);
    expect(h.list()).toEqual(scenes);
  });

  it("asks who can see it when the service wants confirmation, and confirming sends confirm", async () => {
    const audience = { gains: [], losses: [{ id: "p", name: "Pat" }] };
    const nest = vi.fn((_id: string, _parent: string, confirm: boolean) => Promise.resolve<NestResult>(confirm ? { scene: {} } : { audience }));
    const scenes = [s("a", W), s("b", W)];
    const h = harness(scenes, { nest });
    await h.ops.nest(scenes[0], "b");
    expect(h.asks).toEqual([{ scene: scenes[0], parentId: "b", order: undefined, audience }]);
    await h.ops.confirmNest(h.asks[0]!);
    expect(nest).toHaveBeenLastCalledWith("a", "b", true, undefined);
    expect(h.asks[1]).toBeNull();
    expect(h.toasts).toEqual(["Moved into B"]);
  });

  it("moving several names those that stayed put", async () => {
    const scenes = [s("a", W), s("b", W), s("t", W)];
    const nest = vi.fn((id: string) => Promise.resolve<NestResult>(id === "b" ? { audience: { gains: [], losses: [] } } : { scene: {} }));
    const h = harness(scenes, { nest });
    await h.ops.move([scenes[0], scenes[1]], "t", ["a", "b"]);
    expect(nest.mock.calls.map((c) => c[0])).toEqual(["a", "b"]);
    expect(h.toasts).toEqual(["B stayed put: move it alone to see why"]);

    const all = harness(scenes);
    await all.ops.move([scenes[0], scenes[1]], W);
    expect(all.toasts).toEqual(["Moved 2 scenes into the top of Acme"]);
  });

  it("groups two scenes and opens the group", async () => {
    const scenes = [s("a", W, { sort_order: 0 }), s("b", W, { sort_order: 1 })];
    const h = harness(scenes, { create: vi.fn(() => Promise.resolve(s("g", W, { name: "New group" }))) });
    await h.ops.group(scenes);
    expect(h.service.create).toHaveBeenCalledWith({ name: "New group", parentId: W, pinned: true });
    expect(vi.mocked(h.service.nest).mock.calls).toEqual([
      ["g", W, false, ["g", "a", "b"]],
      ["a", "g", false, ["a", "b"]],
      ["b", "g", false, ["a", "b"]],
    ]);
    expect(h.toasts).toEqual(["Grouped 2 scenes"]);
    expect(h.navigations).toEqual([["g", { new: null, activity: null }]]);
  });

  it("leaves no group behind when every scene needs a confirmation", async () => {
    const scenes = [s("a", W), s("b", W)];
    const h = harness(scenes, {
      create: vi.fn(() => Promise.resolve(s("g", W))),
      nest: vi.fn((id: string) => Promise.resolve<NestResult>(id === "g" ? { scene: {} } : { audience: { gains: [], losses: [] } })),
    });
    await h.ops.group(scenes);
    expect(h.service.update).toHaveBeenCalledWith("g", { isArchived: true });
    expect(h.toasts).toEqual(["Not grouped: moving A, B changes who can see it. Drag it in to see who."]);
    expect(h.navigations).toEqual([]);
  });

  it("refuses a group at the third level without creating anything, and ignores a second grouping meanwhile", async () => {
    const scenes = [s("t", W), s("m", "t"), s("x", "m"), s("y", "m")];
    const h = harness(scenes);
    await h.ops.group([scenes[2], scenes[3]]);
    expect(h.toasts).toEqual(["No room for a group there: scenes nest 3 levels deep at most"]);
    expect(h.service.create).not.toHaveBeenCalled();

    let release!: (scene: Scene) => void;
    const solo = s("solo", W);
    const slow = harness([solo], { create: vi.fn(() => new Promise<Scene>((resolve) => (release = resolve))) });
    const first = slow.ops.group([solo]);
    await slow.ops.group([solo]);
    expect(slow.service.create).toHaveBeenCalledTimes(1);
    release(s("g", W));
    await first;
  });

  it("applies only the latest of overlapping reloads", async () => {
    const answers: ((list: Scene[]) => void)[] = [];
    const h = harness([], { children: vi.fn(() => new Promise<Scene[]>((resolve) => answers.push(resolve))) });
    const first = h.ops.reload();
    const second = h.ops.reload();
    answers[1]([s("new", W)]);
    answers[0]([s("old", W)]);
    await Promise.all([first, second]);
    expect(h.list().map((x) => x.id)).toEqual(["new"]);
  });

  it("after a move to another world drops the scene and opens it there", async () => {
    const target: Scene = { id: "w2", name: "Beta", slug: "beta", parent_id: null };
    const h = harness([s("a", W)], { children: vi.fn(() => Promise.resolve([s("a", "w2", { slug: "a-2" })])) });
    await h.ops.moveDone("a", target, "move");
    expect(h.list()).toEqual([]);
    expect(h.toasts).toEqual(["Moved to Beta"]);
    expect(h.navigations).toEqual([["a-2", { new: null, activity: null, job: null, asset: null }, "beta"]]);
  });
});
