// @vitest-environment node
import { describe, expect, it } from "vitest";
import { DEV_USER_ID } from "./seed.ts";
import { BadRequest, NotFound, Store } from "./store.ts";

const ME = DEV_USER_ID;

describe("Store scenes and worlds", () => {
  it("lists the user's worlds with their role, and none for a guest", () => {
    const store = new Store();
    const worlds = store.worlds(ME);
    expect(worlds.map((w) => [w.id, w.user_role])).toEqual([
      ["scn_acme", "owner"],
      ["scn_studio", "owner"],
      ["scn_harbor", undefined],
    ]);
    expect(worlds.every((w) => w.parent_id === null)).toBe(true);
    expect(worlds.find((w) => w.id === "scn_harbor")).not.toHaveProperty("user_role");
  });

  it("answers a world's whole subtree, three levels deep", () => {
    const store = new Store();
    const ids = store.descendants(ME, "scn_acme", false).map((s) => [s.id, s.parent_id].join("<"));
    expect(ids).toEqual(["scn_launch<scn_acme", "scn_website<scn_launch", "scn_copy<scn_website", "scn_ops<scn_acme", "scn_hiring<scn_acme", "scn_notes<scn_acme", "scn_press<scn_acme"]);
  });

  it("refuses a fourth level and hides scenes of worlds the user is not in", () => {
    const store = new Store();
    expect(() => store.createScene(ME, { name: "Too deep", parentId: "scn_copy" })).toThrow(BadRequest);
    // Noor belongs to the copy deck only: its parents answer as missing.
    expect(() => store.fetch("usr_noor", "scn_launch")).toThrow(NotFound);
    expect(store.fetch("usr_noor", "scn_copy").kind).toBe("snapshot");
  });

  it("renames with a new slug and keeps the old one as a former slug", () => {
    const store = new Store();
    const scene = store.updateScene(ME, "scn_ops", { name: "Ops Desk" });
    expect(scene.slug).toBe("ops-desk");
    expect(scene.former_slugs).toEqual(["operations"]);
    expect(store.resolveAddress(ME, "acme/operations:Runbook")).toEqual({
      asset_id: "ast_ops_runbook",
      world_slug: "acme",
      scene_slug: "ops-desk",
    });
  });
});

describe("Store fetch and change log", () => {
  it("answers a snapshot without a head, only the changes since a known head, and a snapshot for an unknown one", () => {
    const store = new Store();
    const snapshot = store.fetch(ME, "scn_launch");
    expect(snapshot.kind).toBe("snapshot");
    expect(snapshot.assets.changed.map((c) => c.id)).toContain("ast_brief");
    expect(snapshot).toHaveProperty("jobCounts", expect.objectContaining({ open: 1, done: 1 }));
    expect(snapshot.children?.map((s) => s.id)).toEqual(["scn_website"]);

    store.change("scn_launch", { upsert: [{ id: "ast_brief", name: "New name" }], remove: ["ast_mood"] });
    const delta = store.fetch(ME, "scn_launch", snapshot.head);
    expect(delta.kind).toBe("delta");
    expect(delta.head).not.toBe(snapshot.head);
    expect(delta.assets.changed).toEqual([expect.objectContaining({ id: "ast_brief", name: "New name", type: "tovrel/note" })]);
    expect(delta.assets.removed).toEqual(["ast_mood"]);
    expect(delta).not.toHaveProperty("scene");

    expect(store.fetch(ME, "scn_launch", delta.head).assets).toEqual({ changed: [], removed: [] });
    expect(store.fetch(ME, "scn_launch", "stale.1").kind).toBe("snapshot");
    expect(store.fetch(ME, "scn_launch", new Store().head("scn_launch")).kind).toBe("snapshot");
  });

  it("carries scene fields in the delta when the scene itself changed", () => {
    const store = new Store();
    const head = store.head("scn_launch");
    store.updateScene(ME, "scn_launch", { tint: "#112233" });
    expect(store.fetch(ME, "scn_launch", head).scene).toMatchObject({ id: "scn_launch", tint: "#112233" });
  });

  it("keeps private layers to their owner, and takes a cell away when it moves into another's", () => {
    const store = new Store();
    store.change("scn_launch", { upsert: [{ id: "ast_ada_note", type: "tovrel/note", name: "Ada's", layer_slug: "private-usr_ada" }] });
    const mine = store.fetch(ME, "scn_launch");
    expect(mine.assets.changed.map((c) => c.id)).toContain("ast_mine");
    expect(mine.assets.changed.map((c) => c.id)).not.toContain("ast_ada_note");
    expect(store.fetch("usr_ada", "scn_launch").assets.changed.map((c) => c.id)).not.toContain("ast_mine");

    const adaHead = store.head("scn_launch");
    store.setLayer(ME, "scn_launch", "ast_brief", "mine");
    expect(store.fetch("usr_ada", "scn_launch", adaHead).assets).toEqual({ changed: [], removed: ["ast_brief"] });
  });

  it("moves cells between layers by destination value", () => {
    const store = new Store();
    expect(store.setLayer(ME, "scn_launch", "ast_brief", "design")).toEqual({ layer_slug: "design", layer_value: "design" });
    expect(store.setLayer(ME, "scn_launch", "ast_brief", "shared")).toEqual({ layer_slug: "shared", layer_value: "shared" });
    expect(store.setLayer(ME, "scn_launch", "ast_brief", null)).toEqual({ layer_slug: null, layer_value: null });
    expect(() => store.setLayer(ME, "scn_launch", "ast_brief", "nope")).toThrow(BadRequest);
  });

  it("tells listeners about each change", () => {
    const store = new Store();
    const seen: string[] = [];
    store.onSceneChange((id) => seen.push(id));
    store.createCell(ME, "scn_ops", { type: "tovrel/note", name: "Untitled note", metadata: { content: "" } });
    store.removeCell(ME, "scn_ops", "ast_ops_runbook");
    expect(seen).toEqual(["scn_ops", "scn_ops"]);
  });
});

describe("Store note text", () => {
  const view = (store: Store, cellId: string) => store.cell(ME, "scn_launch", cellId).widget_data;

  it("gives seeded notes their text as a document, and follows edits of the text", () => {
    const store = new Store();
    expect(view(store, "ast_copy_check")).toEqual({ type: "document", content: "Check the hero copy.\nCheck the pricing copy.\nCheck the footer copy." });
    store.updateCell(ME, "scn_launch", "ast_copy_check", { fields: { content: "# Done\n\nAll checked." } });
    expect(view(store, "ast_copy_check")).toEqual({ type: "document", content: "# Done\n\nAll checked." });
  });

  it("keeps what else the view holds, such as a share link", () => {
    const store = new Store();
    store.change("scn_launch", { upsert: [{ id: "ast_brief", widget_data: { share_url: "https://x.test/s/1" } }] });
    store.updateCell(ME, "scn_launch", "ast_brief", { fields: { content: "New" } });
    expect(view(store, "ast_brief")).toEqual({ share_url: "https://x.test/s/1", type: "document", content: "New" });
  });

  it.each([
    ["a note made with text", { type: "tovrel/note", name: "N", metadata: { content: "Hello" } }, { type: "document", content: "Hello" }],
    ["a note made empty", { type: "tovrel/note", name: "N", metadata: { content: "" } }, { type: "document", content: "" }],
    ["a note made without text", { type: "tovrel/note", name: "N" }, null],
    ["a table", { type: "tovrel/table", name: "T", metadata: { content: "x" } }, null],
  ])("%s", (_, body, expected) => {
    const store = new Store();
    const made = store.createCell(ME, "scn_launch", body);
    expect(made.widget_data).toEqual(expected);
  });

  it("leaves a note shown as a web page alone", () => {
    const store = new Store();
    const web = { type: "web", url: "https://example.test/" };
    store.change("scn_launch", { upsert: [{ id: "ast_brief", widget_data: web }] });
    store.updateCell(ME, "scn_launch", "ast_brief", { fields: { content: "Changed" } });
    expect(view(store, "ast_brief")).toEqual(web);
  });
});

describe("Store members, arrivals and addresses", () => {
  it("lists a scene's own members, or with the inherited ones", () => {
    const store = new Store();
    expect(store.members(ME, "scn_copy", false).map((m) => m.user_id)).toEqual(["usr_noor"]);
    expect(store.members(ME, "scn_copy", true).map((m) => m.user_id)).toEqual(["usr_noor", ME, "usr_ada"]);
  });

  it("drops arrivals marked seen by scene or world id", () => {
    const store = new Store();
    expect(store.arrivals(ME)).toEqual([expect.objectContaining({ scene_id: "scn_board", world_id: "scn_harbor", scene_slug: "shared-board" })]);
    store.markSeen(ME, "scn_harbor");
    expect(store.arrivals(ME)).toEqual([]);
  });

  it.each([
    ["ast_brief", { asset_id: "ast_brief", world_slug: "acme", scene_slug: "launch-plan" }],
    ["scn_copy", { asset_id: "", world_slug: "acme", scene_slug: "copy-deck" }],
    ["scn_acme/", { asset_id: "", world_slug: "acme", scene_slug: "" }],
    ["acme/launch-plan:launch brief", { asset_id: "ast_brief", world_slug: "acme", scene_slug: "launch-plan" }],
    ["acme/launch-plan/ast_milestones?x=1", { asset_id: "ast_milestones", world_slug: "acme", scene_slug: "launch-plan" }],
    ["ast_nothing", null],
    ["acme/launch-plan:No such cell", null],
    ["elsewhere/x:Launch brief", null],
    ["ast_mine_of_ada", null],
  ])("resolves %s", (ref, expected) => {
    const store = new Store();
    expect(store.resolveAddress(ME, ref)).toEqual(expected);
  });
});
